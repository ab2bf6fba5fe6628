#pragma once
// The user's storage usage, fetched when the settings screen asks for it.
#include "core/json.h"
#include "core/lifetime.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

class AppHttpClient;

struct SpaceUsage
{
    qint64 bytesUsed = 0;
    qint64 bytesAvailable = 0;

    SpaceUsage(std::optional<qint64> used = std::nullopt, std::optional<qint64> available = std::nullopt)
        : bytesUsed(used.value_or(0))
        , bytesAvailable(available.value_or(0))
    {
    }
    [[nodiscard]] QString usedText() const;
    [[nodiscard]] QString availableText() const;
    /// Used × 100 ÷ available, fraction dropped; 0 without an available size.
    [[nodiscard]] int usedPercentage() const;
    /// {"used", "available"}
    [[nodiscard]] Json toJson() const;
    bool operator==(const SpaceUsage &) const = default;
};

class SpaceUsageState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qint64 bytesUsed READ bytesUsed NOTIFY changed)
    Q_PROPERTY(qint64 bytesAvailable READ bytesAvailable NOTIFY changed)
    Q_PROPERTY(QString usedText READ usedText NOTIFY changed)
    Q_PROPERTY(QString availableText READ availableText NOTIFY changed)
    Q_PROPERTY(int usedPercentage READ usedPercentage NOTIFY changed)
public:
    explicit SpaceUsageState(AppHttpClient *client, QObject *parent = nullptr);

    /// GET "/user/space-usage"; keeps and returns the new usage. Errors propagate.
    QCoro::Task<SpaceUsage> sync();
    /// For QML: starts `sync`; a failure is reported through `syncFailed`.
    Q_INVOKABLE void refresh();

    [[nodiscard]] const SpaceUsage &usage() const { return _usage; }
    [[nodiscard]] qint64 bytesUsed() const { return _usage.bytesUsed; }
    [[nodiscard]] qint64 bytesAvailable() const { return _usage.bytesAvailable; }
    [[nodiscard]] QString usedText() const { return _usage.usedText(); }
    [[nodiscard]] QString availableText() const { return _usage.availableText(); }
    [[nodiscard]] int usedPercentage() const { return _usage.usedPercentage(); }

Q_SIGNALS:
    void changed();
    void syncFailed(const QString &message);

private:
    QCoro::Task<> _refresh();
    QPointer<AppHttpClient> _client;
    SpaceUsage _usage;
    Lifetime _lifetime;
};
