/*
 * Stands between the app and the desktop's notification backend, and brings push messages in by
 * the same door. The constructor starts the push permission request and the desktop check; until
 * the check ends, requests to show or cancel wait in _pending. _localReady holds the state: empty
 * while a check runs, then true or false, and a service that appears after a false starts a new
 * check. Clicks and opened push messages both arrive as JSON text, which is routed by its notifId
 * to a signal or a page.
 */
#include "notifications/notifications.h"

#include "core/console.h"
#include "core/navigator.h"
#include "notifications/freedesktop_notifications.h"
#include "notifications/notification_payload.h"
#include "notifications/notifications_log.h"

#include <QLoggingCategory>
#include <QRandomGenerator>

// The one definition behind the declaration in notifications_log.h; the D-Bus backend logs through
// it too.
Q_LOGGING_CATEGORY(lcNotifications, "abrinak.notifications")

LocalNotificationSettings LocalNotificationSettings::current()
{
    // Filled by position: the order must follow the struct's fields. All five are strings, so a
    // swapped pair would still compile.
    return {QStringLiteral("Abrinak"), QStringLiteral("ir.abrinak.desktop"),
            QStringLiteral("{5b0f3c57-1c1e-4c4e-9a57-3d1f6a0b2e41}"), QStringLiteral(ABRINAK_DESKTOP_ID),
            QStringLiteral("abrinak")};
}

std::unique_ptr<LocalNotifications> createPlatformLocalNotifications()
{
    return std::make_unique<FreedesktopNotifications>();
}

Notifications::Notifications(std::unique_ptr<LocalNotifications> local, std::unique_ptr<PushMessaging> push,
                             Navigator *navigator, LocalNotificationSettings settings, QObject *parent)
    : QObject(parent)
    , _local(std::move(local))
    , _push(std::move(push))
    , _settings(std::move(settings))
    , _navigator(navigator)
{
    // From here on _local is not null, so the other methods use it without a check.
    if (!_local)
        _local = std::make_unique<UnsupportedLocalNotifications>();
    // Connected before the check starts, so a service that appears while it runs is noticed.
    connect(_local.get(), &LocalNotifications::selected, this, &Notifications::_onSelectNotification);
    connect(_local.get(), &LocalNotifications::serviceAppeared, this, &Notifications::onServiceAppeared);
    if (_push) {
        connect(_push.get(), &PushMessaging::messageReceived, this, [this](const PushMessage &m) {
            // The message's data becomes the notification's payload, so a later click on it is
            // routed like any other.
            Json data = Json::object();
            for (auto it = m.data.cbegin(); it != m.data.cend(); ++it)
                data[toStd(it.key())] = toStd(it.value());
            notify(m.title, data, m.body.isEmpty() ? std::nullopt : std::optional<QString>(m.body));
        });
        connect(_push.get(), &PushMessaging::messageOpened, this, [this](const PushMessage &m) {
            Json data = Json::object();
            for (auto it = m.data.cbegin(); it != m.data.cend(); ++it)
                data[toStd(it.key())] = toStd(it.value());
            _onSelectNotification(QString::fromUtf8(dumpJson(data)));
        });
        _initFirebaseMessaging();
    }
    // Runs up to its first real wait inside the constructor. With the unsupported backend it even
    // ends here, before anyone can connect to localReadyChanged, so callers should read localReady
    // as well.
    _initLocalNotifications();
}

Notifications::~Notifications() = default;

QCoro::Task<> Notifications::_initFirebaseMessaging()
{
    const Lifetime::Watch alive = _lifetime.watch();
    try {
        const bool granted = co_await _push->requestPermission();
        if (alive)
            qCDebug(lcNotifications) << "push permission" << (granted ? "granted" : "not granted");
    } catch (const std::exception &e) {
        // Nobody awaits this task, so the failure is logged here and the app goes on without push
        // messages.
        qCInfo(lcNotifications) << "push messaging unavailable:" << e.what();
    }
}

QCoro::Task<> Notifications::_initLocalNotifications()
{
    const Lifetime::Watch alive = _lifetime.watch();
    bool ready = false;
    try {
        const bool supported = co_await _local->isSupported();
        if (!alive)
            co_return;
        if (supported) {
            logInitializingLocalNotifications();
            co_await _local->initialize(_settings);
            ready = true;
        }
    } catch (const std::exception &e) {
        // The awaited call may also throw after this object is gone, so the watch is asked before
        // anything is logged.
        if (!alive)
            co_return;
        logLocalNotificationsUnavailable(QString::fromUtf8(e.what()));
        ready = false;
    }
    if (!alive)
        co_return;
    // A service came up during a check that failed, so check once more. _localReady stays empty
    // and calls keep waiting; clearing the flag first means that another round needs another
    // appearance.
    if (!ready && _checkAgain) {
        _checkAgain = false;
        _initLocalNotifications();
        co_return;
    }
    _checkAgain = false;
    // Set before the waiting calls run, so a call made from inside one of them is decided at once
    // and does not join the list.
    _localReady = ready;
    // Calls made while the check ran take effect now, in the order they were made.
    auto pending = std::move(_pending);
    _pending.clear();
    for (auto &action : pending)
        action();
    // Comes last, so listeners find the waiting calls already handed to the backend.
    Q_EMIT localReadyChanged(ready);
}

void Notifications::onServiceAppeared()
{
    if (!_localReady) {
        _checkAgain = true; // the check under way may have missed it
    } else if (!*_localReady) {
        // Back to the running state, so calls made from now on wait for the new check instead of
        // being dropped.
        _localReady.reset();
        _initLocalNotifications();
    }
}

void Notifications::whenReady(std::function<void()> action)
{
    // Waits while the check runs, runs at once after a good check, and is dropped without a word
    // after a failed one.
    if (!_localReady)
        _pending.push_back(std::move(action));
    else if (*_localReady)
        action();
}

int Notifications::notify(const QString &title, const Json &payload, const std::optional<QString> &body,
                          std::optional<int> localId, NoticeKind kind)
{
    // A caller that passes its own id can replace that notification later. Otherwise a number from
    // 0 to 9999 is drawn, as the bound itself is excluded. The id is returned even when nothing
    // can be shown.
    const int id = localId.value_or(static_cast<int>(QRandomGenerator::global()->bounded(10000)));
    const QString text = QString::fromUtf8(dumpJson(payload));
    const QString bodyText = body.value_or(QString());
    // Capturing this is enough, since waiting actions live in _pending and go with the object.
    whenReady([this, id, title, bodyText, text, kind] { _local->show(id, title, bodyText, text, kind); });
    return id;
}

void Notifications::cancel(int id)
{
    // Takes the same way as notify, so a cancel made during the check still follows the
    // notification it withdraws.
    whenReady([this, id] { _local->cancel(id); });
}

void Notifications::_onSelectNotification(const QString &payload)
{
    const NotificationPayload p = NotificationPayload::fromRawJson(payload);
    // Text that is not a JSON object also ends here, as it reads as a payload without an id.
    if (!p.notifId)
        return;
    // Handled before the navigator is looked at, so an update notice works even when no page is
    // open.
    if (*p.notifId == QLatin1String(NotificationPayload::update)) {
        Q_EMIT updateRequested();
        return;
    }
    // Everything else opens a drive page, which needs the app's navigator.
    Navigator *navigator = _navigator;
    if (!navigator || navigator->stack().isEmpty())
        return;
    if (*p.notifId == QLatin1String(NotificationPayload::transfers)) {
        if (_transfersOpener)
            _transfersOpener();
        else
            navigator->push(QStringLiteral("transfers"));
    } else if (*p.notifId == QLatin1String(NotificationPayload::fileShared)) {
        // Read a second time as the wider payload, for the entry's id and the flag for several
        // entries.
        const FileSharedNotifPayload shared = FileSharedNotifPayload::fromRawJson(payload);
        const bool shown = _sharesPageShown ? _sharesPageShown()
                                            : navigator->currentRoute() == QLatin1String("shared");
        // Pushed only when the page is not showing, so repeated clicks do not stack copies of it.
        if (!shown)
            navigator->push(QStringLiteral("shared"));
        // Sent after the push, so the shares page has been asked for first; with several entries
        // there is no single one to preview.
        if (!shared.multiple)
            Q_EMIT sharedEntryRequested(shared.entryId);
    }
}
