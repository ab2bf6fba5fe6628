#pragma once
// The user's subscriptions to notifications, kept on the backend, and the two
// calls that read and change them.
#include "core/json.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <optional>

class AppHttpClient;

struct Channels
{
    std::optional<bool> email, browser, mobile;
    static Channels fromJson(const Json &j);
    [[nodiscard]] Json toJson() const;
};

struct NotificationSubscription
{
    std::optional<QString> id;
    std::optional<QString> notifId;
    std::optional<qint64> userId;
    Channels channels;
    static NotificationSubscription fromJson(const Json &j);
    [[nodiscard]] Json toJson() const;
};

/// One kind of notification a user may subscribe to.
struct Notification
{
    std::optional<QString> name;
    std::optional<QString> notifId;
    static Notification fromJson(const Json &j);
    [[nodiscard]] Json toJson() const;
};

struct GroupedNotification
{
    std::optional<QString> groupName;
    QList<Notification> notifications;
    static GroupedNotification fromJson(const Json &j);
    /// Written with its list under "notifications".
    [[nodiscard]] Json toJson() const;
};

struct NotificationSubscriptionsIndexResponse
{
    QStringList availableChannels;
    QList<GroupedNotification> subscriptions;
    /// None when the answer has no list there.
    std::optional<QList<NotificationSubscription>> userSelections;
    /// Throws std::runtime_error when the answer is not an object or a member has a wrong type.
    static NotificationSubscriptionsIndexResponse fromJson(const Json &j);
    /// Written with the grouped list under "grouped_notifications".
    [[nodiscard]] Json toJson() const;
};

/// The notification id of "a file or folder was shared with you".
inline constexpr const char *fileSharedNotifId = "A01";

class NotificationSubscriptionsApi
{
public:
    explicit NotificationSubscriptionsApi(AppHttpClient *client);
    /// The user's selections; none when the answer has no list. Throws BackendError.
    QCoro::Task<std::optional<QList<NotificationSubscription>>> getSubscriptionsFromBackend(qint64 userId);
    /// Subscribes to (or off) the shared-with-you notification's "mobile" channel.
    QCoro::Task<> updateSubscription(qint64 userId, bool value);

private:
    AppHttpClient *_client;
};
