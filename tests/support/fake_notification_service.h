#pragma once
// A small org.freedesktop.Notifications service on a test's own session bus
// (PrivateSessionBus): it records what it is asked and clicks like a daemon does.
#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class FakeNotificationService : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Shown
    {
        uint id;
        uint replacesId;
        QString appName;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
    };
    QList<Shown> shown;
    QList<uint> closed;
    QDBusConnection bus{QString()};

    /// Takes the service's name on a connection of its own to `busAddress`.
    bool start(const QString &busAddress);
    [[nodiscard]] bool started() const { return bus.isConnected(); }
    /// A click on a notification: the daemon's ActionInvoked signal (with an
    /// activation token first when one is given).
    void click(uint id, const QString &action = QStringLiteral("default"), const QString &token = {});

public Q_SLOTS:
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int expireTimeout);
    void CloseNotification(uint id) { closed.append(id); }
    QString GetServerInformation(QString &vendor, QString &version, QString &specVersion);

private:
    uint _next = 100;
};
