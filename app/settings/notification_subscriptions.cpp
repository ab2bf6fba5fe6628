/*
 * Converts the backend's subscription JSON to structs and back, and makes the calls that read and
 * change a user's selections. Reading descends from the whole answer to groups, notifications and
 * channels; a wrong type on the way throws, so one bad item fails the whole answer, while absent
 * lists are tolerated. Writing does not mirror reading: some lists go out under other keys than
 * they came in. An update builds its own small body instead of using toJson.
 */
#include "settings/notification_subscriptions.h"

#include "core/app_http_client.h"
#include "core/json_fields.h"

using namespace jsonfield;

// An unset flag is written as null rather than left out, so "unknown" stays distinct from false.
static Json boolOrNull(const std::optional<bool> &v)
{
    return v ? Json(*v) : Json(nullptr);
}

Channels Channels::fromJson(const Json &j)
{
    Channels c;
    // Anything but an object gives three unset flags instead of an error; a caller that wants
    // strictness has to check first, as NotificationSubscription::fromJson does.
    if (!j.is_object())
        return c;
    c.email = boolOrThrow(j, "email");
    c.browser = boolOrThrow(j, "browser");
    c.mobile = boolOrThrow(j, "mobile");
    return c;
}

Json Channels::toJson() const
{
    return {{"email", boolOrNull(email)}, {"browser", boolOrNull(browser)}, {"mobile", boolOrNull(mobile)}};
}

NotificationSubscription NotificationSubscription::fromJson(const Json &j)
{
    if (!j.is_object())
        throw std::runtime_error("a subscription is not an object");
    NotificationSubscription s;
    s.id = textConverting(j, "id");
    s.notifId = textOrThrow(j, "notif_id");
    s.userId = intOrThrow(j, "user_id");
    // Absent or null channels leave every flag unset, which readers must tell apart from false.
    // Any other non-object throws.
    if (const auto it = j.find("channels"); it != j.end() && !it->is_null()) {
        if (!it->is_object())
            throw typeError("channels");
        s.channels = Channels::fromJson(*it);
    }
    return s;
}

Json NotificationSubscription::toJson() const
{
    return {{"id", textOrNull(id)}, {"notif_id", textOrNull(notifId)}, {"user_id", intOrNull(userId)},
            {"channels", channels.toJson()}};
}

Notification Notification::fromJson(const Json &j)
{
    if (!j.is_object())
        throw std::runtime_error("a notification is not an object");
    return {textOrThrow(j, "name"), textOrThrow(j, "notif_id")};
}

Json Notification::toJson() const
{
    return {{"name", textOrNull(name)}, {"notif_id", textOrNull(notifId)}};
}

/// Items of a list member read with `read`; an absent member gives an empty list.
template<class T, class F>
static QList<T> listOf(const Json &j, const char *key, F read)
{
    QList<T> out;
    const auto it = j.find(key);
    if (it == j.end() || it->is_null())
        return out;
    // Only an absent or null member counts as empty; a value of another type is an error.
    if (!it->is_array())
        throw typeError(key);
    for (const Json &item : *it)
        out.append(read(item));
    return out;
}

GroupedNotification GroupedNotification::fromJson(const Json &j)
{
    if (!j.is_object())
        throw std::runtime_error("a notification group is not an object");
    GroupedNotification g;
    g.groupName = textOrThrow(j, "group_name");
    // Inside a group the key "subscriptions" holds the kinds of notification on offer, not the
    // user's choices. The same key one level up holds the groups themselves.
    g.notifications = listOf<Notification>(j, "subscriptions", Notification::fromJson);
    return g;
}

Json GroupedNotification::toJson() const
{
    Json list = Json::array();
    for (const Notification &n : notifications)
        list.push_back(n.toJson());
    return {{"group_name", textOrNull(groupName)}, {"notifications", list}};
}

NotificationSubscriptionsIndexResponse NotificationSubscriptionsIndexResponse::fromJson(const Json &j)
{
    if (!j.is_object())
        throw std::runtime_error("the subscriptions answer is not an object");
    NotificationSubscriptionsIndexResponse r;
    for (const QString &c : listOf<QString>(j, "available_channels", [](const Json &v) {
             if (!v.is_string())
                 throw typeError("available_channels");
             return toQt(v.get<std::string>());
         }))
        r.availableChannels.append(c);
    r.subscriptions = listOf<GroupedNotification>(j, "subscriptions", GroupedNotification::fromJson);
    // Tested here because listOf would turn null into an empty list and throw on other types. This
    // way both leave userSelections unset, while an empty array gives a present, empty list.
    if (const auto it = j.find("user_selections"); it != j.end() && it->is_array())
        r.userSelections = listOf<NotificationSubscription>(j, "user_selections", NotificationSubscription::fromJson);
    return r;
}

Json NotificationSubscriptionsIndexResponse::toJson() const
{
    Json channels = Json::array();
    for (const QString &c : availableChannels)
        channels.push_back(toStd(c));
    Json groups = Json::array();
    for (const GroupedNotification &g : subscriptions)
        groups.push_back(g.toJson());
    // Keeps the same difference on the way out: null for no list, [] for an empty one.
    Json selections = nullptr;
    if (userSelections) {
        selections = Json::array();
        for (const NotificationSubscription &s : *userSelections)
            selections.push_back(s.toJson());
    }
    return {{"available_channels", channels}, {"grouped_notifications", groups}, {"user_selections", selections}};
}

NotificationSubscriptionsApi::NotificationSubscriptionsApi(AppHttpClient *client)
    : _client(client)
{
}

static QString subscriptionsPath(qint64 userId)
{
    return QStringLiteral("/notifications/") + QString::number(userId) + QStringLiteral("/subscriptions");
}

QCoro::Task<std::optional<QList<NotificationSubscription>>>
NotificationSubscriptionsApi::getSubscriptionsFromBackend(qint64 userId)
{
    const Json body = co_await _client->get(subscriptionsPath(userId));
    // The whole answer is parsed although one member is returned, so a malformed group also throws
    // and the selections are lost with it.
    co_return NotificationSubscriptionsIndexResponse::fromJson(body).userSelections;
}

QCoro::Task<> NotificationSubscriptionsApi::updateSubscription(qint64 userId, bool value)
{
    // For true the body is {"selections":[{"notif_id":"A01","channels":{"mobile":true}}]}. The
    // email and browser channels are not mentioned in it.
    const Json body = {{"selections", Json::array({Json{{"notif_id", fileSharedNotifId}, {"channels", {{"mobile", value}}}}})}};
    co_await _client->put(subscriptionsPath(userId), body);
}
