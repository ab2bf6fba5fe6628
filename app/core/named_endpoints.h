#pragma once
// A process-wide registry of named inbound message endpoints, so that a worker
// of the same process can reach an object by a well-known name.
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

/// Receives messages; each one arrives later on the endpoint's thread.
class MessageEndpoint : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    /// Queues the message for delivery through `received`.
    Q_INVOKABLE void send(const QVariant &message);
Q_SIGNALS:
    void received(const QVariant &message);
};

class NamedEndpoints
{
public:
    static NamedEndpoints &instance();

    /// False when the name is taken (the caller removes the old mapping first).
    bool registerEndpointWithName(MessageEndpoint *endpoint, const QString &name);
    /// True when a mapping was removed.
    bool removeEndpointNameMapping(const QString &name);
    /// The endpoint registered under the name, or nullptr.
    [[nodiscard]] MessageEndpoint *lookupEndpointByName(const QString &name) const;

private:
    QHash<QString, QPointer<MessageEndpoint>> _endpoints;
};
