#pragma once
// The user's storage usage: fetched when the drive's frame first shows for a
// user, when the settings screen opens, and again after uploads and deletions.
#include "core/json.h"
#include "core/lifetime.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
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
    /// Starts `sync` unless the usage shown is the signed-in user's already (or
    /// is being fetched): the drive's frame asks each time it shows.
    Q_INVOKABLE void ensureLoaded();
    /// A refresh shortly after: uploads and deletions that finish together ask once.
    void refreshSoon();
    /// Waiting before a `refreshSoon` sync.
    static constexpr int refreshDelayMs = 400;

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
    [[nodiscard]] QString _currentToken() const;
    QPointer<AppHttpClient> _client;
    SpaceUsage _usage;
    /// The token of the user the shown usage was fetched for (none: not fetched).
    std::optional<QString> _loadedFor;
    bool _syncing = false;
    QTimer _soon;
    Lifetime _lifetime;
};
