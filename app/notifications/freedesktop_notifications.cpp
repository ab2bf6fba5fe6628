/*
 * Sends desktop notifications over D-Bus and turns the daemon's signals back into the app's own
 * terms. Showing and cancelling only queue an operation; drain runs the queue one call at a time,
 * so each Notify sees the daemon id that the previous answer stored. Four hashes tie app ids,
 * daemon ids, payloads and activation tokens together: doShow fills the first three, and a closed
 * notification or a lost daemon removes its entries. A click is matched to its payload by daemon
 * id and leaves as the selected signal. initialize has to run before clicks can arrive, because it
 * connects the daemon's signals.
 */
#include "notifications/freedesktop_notifications.h"
#include "notifications/notifications_log.h"

#include <QCoroDBusPendingCall>
#include <QCoroSignal>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QGuiApplication>
#include <QLoggingCategory>

namespace {
const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");
// Sent with Notify and compared again in onActionInvoked, so both ends must use this one constant.
const QString defaultAction = QStringLiteral("default");

/// The freedesktop category of a kind of notice; none for a general one.
QString categoryOf(NoticeKind kind)
{
    // There is no default label, so a compiler can warn about a new kind. A general notice ends in
    // the empty text, and doShow then leaves the category hint out.
    switch (kind) {
    case NoticeKind::transfer:
        return QStringLiteral("transfer");
    case NoticeKind::transferComplete:
        return QStringLiteral("transfer.complete");
    case NoticeKind::transferError:
        return QStringLiteral("transfer.error");
    case NoticeKind::general:
        break;
    }
    return {};
}

/// The freedesktop urgency: 0 low, 1 normal, 2 critical.
uchar urgencyOf(NoticeKind kind)
{
    switch (kind) {
    case NoticeKind::transfer:
        return 0;
    case NoticeKind::transferError:
        return 2;
    case NoticeKind::general:
    case NoticeKind::transferComplete:
        break;
    }
    return 1;
}
} // namespace

// The false answer keeps Notifications from calling initialize on this backend.
QCoro::Task<bool> UnsupportedLocalNotifications::isSupported()
{
    co_return false;
}

QCoro::Task<> UnsupportedLocalNotifications::initialize(LocalNotificationSettings)
{
    co_return;
}

// The watcher is built from the member _bus, since the parameter has been moved from by then; this
// relies on _bus being declared before _watcher.
FreedesktopNotifications::FreedesktopNotifications(QDBusConnection bus, QObject *parent)
    : LocalNotifications(parent)
    , _bus(std::move(bus))
    , _watcher(service, _bus, QDBusServiceWatcher::WatchForOwnerChange)
{
    // Connected here and not in initialize, so a daemon that appears after a failed support check
    // is still reported.
    connect(&_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, &FreedesktopNotifications::onOwnerChanged);
}

QCoro::Task<bool> FreedesktopNotifications::isSupported()
{
    if (!_bus.isConnected())
        co_return false;
    // Used as a probe: a normal reply of any content counts as support, an error reply does not.
    const QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface,
                                                             QStringLiteral("GetServerInformation"));
    const QDBusMessage reply = co_await _bus.asyncCall(call);
    co_return reply.type() == QDBusMessage::ReplyMessage;
}

QCoro::Task<> FreedesktopNotifications::initialize(LocalNotificationSettings settings)
{
    // Stored before the early return, so a repeated call still replaces the settings that later
    // notifications use.
    _settings = std::move(settings);
    // Set up again when a daemon appears later: the signals stay connected once.
    if (_signalsConnected)
        co_return;
    _signalsConnected = true;
    // These signatures are matched as text at run time, so they must stay equal to the slots
    // declared in the header; the compiler does not notice a difference.
    _bus.connect(service, path, interface, QStringLiteral("ActionInvoked"), this,
                 SLOT(onActionInvoked(uint,QString)));
    _bus.connect(service, path, interface, QStringLiteral("NotificationClosed"), this,
                 SLOT(onNotificationClosed(uint,uint)));
    _bus.connect(service, path, interface, QStringLiteral("ActivationToken"), this,
                 SLOT(onActivationToken(uint,QString)));
}

void FreedesktopNotifications::show(int id, const QString &title, const QString &body, const QString &payload,
                                    NoticeKind kind)
{
    // The texts are captured as copies, because the operation may run long after the caller's
    // strings are gone.
    enqueue([this, id, title, body, payload, kind] { return doShow(id, title, body, payload, kind); });
}

void FreedesktopNotifications::cancel(int id)
{
    // Queued behind any earlier show, so the daemon id of a notification requested just before is
    // known when doCancel looks it up.
    enqueue([this, id] { return doCancel(id); });
}

void FreedesktopNotifications::enqueue(Operation op)
{
    _queue.push_back(std::move(op));
    // A running drain picks the new operation up by itself. Otherwise the task starts at once and
    // sets _draining before its first wait, so two never run together.
    if (!_draining)
        drain();
}

QCoro::Task<> FreedesktopNotifications::drain()
{
    const Lifetime::Watch alive = _lifetime.watch();
    _draining = true;
    while (!_queue.empty()) {
        // Taken off the queue before it runs; calls made during the wait line up behind it and the
        // loop finds them.
        Operation op = std::move(_queue.front());
        _queue.pop_front();
        co_await op();
        // The queue belongs to the object, so the loop condition must not be read once the object
        // is gone.
        if (!alive)
            co_return;
    }
    // Cleared before idle goes out, so a slot that shows a notification starts a new drain instead
    // of leaving its call in a queue that nobody reads.
    _draining = false;
    Q_EMIT idle();
}

QCoro::Task<> FreedesktopNotifications::flush()
{
    // idle comes only at the end of a drain; waiting for it with nothing running would not end.
    if (_draining)
        co_await qCoro(this, &FreedesktopNotifications::idle);
}

QCoro::Task<> FreedesktopNotifications::doShow(int id, QString title, QString body, QString payload,
                                              NoticeKind kind)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    QVariantMap hints;
    // The desktop finds the program's name, icon and notification settings by its entry.
    if (!_settings.desktopEntry.isEmpty())
        hints.insert(QStringLiteral("desktop-entry"), _settings.desktopEntry);
    if (const QString category = categoryOf(kind); !category.isEmpty())
        hints.insert(QStringLiteral("category"), category);
    // The variant must hold a uchar, which Qt sends as a D-Bus byte, the type this hint has; an
    // int would go out as another type.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(urgencyOf(kind)));
    // The "default" action is what a click on the notification invokes.
    const QStringList actions{defaultAction, _settings.appName};
    // The second argument is the id to replace, 0 for a new notification, and -1 leaves the
    // display time to the daemon. If app id 7 is shown first, 0 is sent and the answer may be 42;
    // showing 7 again sends 42.
    call << _settings.appName << _daemonIds.value(id, 0u) << _settings.iconName << title << body << actions << hints
         << qint32(-1);
    const Lifetime::Watch alive = _lifetime.watch();
    const QDBusMessage reply = co_await _bus.asyncCall(call);
    if (!alive)
        co_return;
    // A failed call leaves the hashes alone, so an earlier notification under this id can still be
    // replaced or withdrawn.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        qCWarning(lcNotifications) << "Notify failed:" << reply.errorMessage();
        co_return;
    }
    const uint daemonId = reply.arguments().constFirst().toUInt();
    // Read again after the wait, as a close signal or a change of daemon may have removed the
    // entry meanwhile.
    const uint previous = _daemonIds.value(id, 0u);
    // If 42 was stored and the daemon answers 43, the entries under 42 go, or its payload would
    // stay behind.
    if (previous != 0 && previous != daemonId)
        forget(previous);
    _daemonIds.insert(id, daemonId);
    _appIds.insert(daemonId, id);
    _payloads.insert(daemonId, payload);
}

QCoro::Task<> FreedesktopNotifications::doCancel(int id)
{
    // 0 stands for not showing: never shown, already closed or refused by the daemon.
    const uint daemonId = _daemonIds.value(id, 0u);
    if (daemonId == 0)
        co_return;
    // Forgotten before the call goes out, so a click that arrives while it closes finds no
    // payload.
    forget(daemonId);
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface,
                                                       QStringLiteral("CloseNotification"));
    call << daemonId;
    const Lifetime::Watch alive = _lifetime.watch();
    const QDBusMessage reply = co_await _bus.asyncCall(call);
    if (!alive)
        co_return;
    if (reply.type() != QDBusMessage::ReplyMessage)
        qCWarning(lcNotifications) << "CloseNotification failed:" << reply.errorMessage();
}

void FreedesktopNotifications::forget(uint daemonId)
{
    // The daemon id may belong to another application, as close signals are not filtered; then
    // nothing is found and the removals below do nothing.
    const auto it = _appIds.find(daemonId);
    if (it != _appIds.end()) {
        // The app id is unlinked only while it still points at this daemon id, so a newer
        // notification keeps its link.
        if (_daemonIds.value(*it) == daemonId)
            _daemonIds.remove(*it);
        _appIds.erase(it);
    }
    _payloads.remove(daemonId);
    _activationTokens.remove(daemonId);
}

void FreedesktopNotifications::onActionInvoked(uint daemonId, const QString &actionKey)
{
    // Other applications' notifications share the signal; only ours have a payload.
    const auto it = _payloads.constFind(daemonId);
    if (actionKey != defaultAction || it == _payloads.constEnd())
        return;
    // Qt's Wayland window takes the activation token from here the next time the
    // window asks to be activated; without it the compositor may refuse to raise it.
    const QString token = _activationTokens.take(daemonId);
    // The token has left the hash by now, so it serves one click; on other platforms it is
    // dropped.
    if (!token.isEmpty() && QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
    Q_EMIT selected(*it);
}

void FreedesktopNotifications::onActivationToken(uint daemonId, const QString &token)
{
    // Sent just before ActionInvoked; only ours are kept.
    if (_payloads.contains(daemonId) && token.size() <= 4096)
        _activationTokens.insert(daemonId, token);
}

// A start has an empty old owner and only announces the service, a stop has an empty new owner and
// only clears, and a direct replacement does both, clearing first.
void FreedesktopNotifications::onOwnerChanged(const QString &, const QString &oldOwner, const QString &newOwner)
{
    // A daemon that went away took its notifications with it: their ids mean nothing
    // to the next one, so replacing or withdrawing them starts afresh.
    if (!oldOwner.isEmpty()) {
        _daemonIds.clear();
        _appIds.clear();
        _payloads.clear();
        _activationTokens.clear();
    }
    if (!newOwner.isEmpty()) {
        qCDebug(lcNotifications) << "notification service appeared";
        Q_EMIT serviceAppeared();
    }
}

void FreedesktopNotifications::onNotificationClosed(uint daemonId, uint reason)
{
    // The reason makes no difference: whatever closed it, its daemon id can no longer be replaced
    // or clicked.
    Q_UNUSED(reason)
    // A click usually closes the notification too; ActionInvoked comes first.
    forget(daemonId);
}
