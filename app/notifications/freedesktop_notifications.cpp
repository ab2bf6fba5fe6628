/*
 * Turns show and cancel requests into D-Bus calls to the desktop's notification service, and turns
 * the service's signals back into click events. Requests join a queue that one coroutine empties,
 * waiting for each answer before the next call starts. The answers fill maps linking the app's
 * ids, the desktop's ids and the payloads, and the signal handlers read and prune those same maps.
 * Clicks are reported only after initialize has subscribed to the signals.
 */
#include "notifications/freedesktop_notifications.h"
#include "notifications/notifications_log.h"

#include <QCoroDBusPendingCall>
#include <QCoroSignal>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QLoggingCategory>

namespace {
const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");
const QString defaultAction = QStringLiteral("default");
} // namespace

QCoro::Task<bool> UnsupportedLocalNotifications::isSupported()
{
    co_return false;
}

QCoro::Task<> UnsupportedLocalNotifications::initialize(LocalNotificationSettings)
{
    co_return;
}

FreedesktopNotifications::FreedesktopNotifications(QDBusConnection bus, QObject *parent)
    : LocalNotifications(parent)
    , _bus(std::move(bus))
{
}

QCoro::Task<bool> FreedesktopNotifications::isSupported()
{
    if (!_bus.isConnected())
        co_return false;
    const QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface,
                                                             QStringLiteral("GetServerInformation"));
    const QDBusMessage reply = co_await _bus.asyncCall(call);
    // An error reply, for instance when nothing owns the service name, gives false here instead of
    // throwing.
    co_return reply.type() == QDBusMessage::ReplyMessage;
}

QCoro::Task<> FreedesktopNotifications::initialize(LocalNotificationSettings settings)
{
    _settings = std::move(settings);
    // The slots are matched by these strings at run time, so a changed slot signature must be
    // changed here too.
    _bus.connect(service, path, interface, QStringLiteral("ActionInvoked"), this,
                 SLOT(onActionInvoked(uint,QString)));
    _bus.connect(service, path, interface, QStringLiteral("NotificationClosed"), this,
                 SLOT(onNotificationClosed(uint,uint)));
    co_return;
}

void FreedesktopNotifications::show(int id, const QString &title, const QString &body, const QString &payload)
{
    // Captured by value because the operation may run long after the caller's strings are gone.
    enqueue([this, id, title, body, payload] { return doShow(id, title, body, payload); });
}

void FreedesktopNotifications::cancel(int id)
{
    enqueue([this, id] { return doCancel(id); });
}

void FreedesktopNotifications::enqueue(Operation op)
{
    _queue.push_back(std::move(op));
    // A running drain picks up the new entry on a later pass; starting a second one would let two
    // calls overlap.
    if (!_draining)
        drain();
}

QCoro::Task<> FreedesktopNotifications::drain()
{
    _draining = true;
    while (!_queue.empty()) {
        Operation op = std::move(_queue.front());
        _queue.pop_front();
        co_await op();
    }
    // Cleared before the signal, so a slot of idle() that queues a new call starts a fresh drain.
    _draining = false;
    Q_EMIT idle();
}

QCoro::Task<> FreedesktopNotifications::flush()
{
    // When nothing is draining, idle() may not come again and waiting for it would hang.
    if (_draining)
        co_await qCoro(this, &FreedesktopNotifications::idle);
}

QCoro::Task<> FreedesktopNotifications::doShow(int id, QString title, QString body, QString payload)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    QVariantMap hints;
    if (!_settings.appIdentifier.isEmpty())
        hints.insert(QStringLiteral("desktop-entry"), _settings.appIdentifier);
    // The "default" action is what a click on the notification invokes.
    const QStringList actions{defaultAction, _settings.appName};
    // If the first show of app id 7 sends 0 and the desktop answers 42, the next show of 7 sends
    // 42 and replaces that notification. The final -1 leaves the expiry time to the desktop.
    call << _settings.appName << _daemonIds.value(id, 0u) << QString() << title << body << actions << hints
         << qint32(-1);
    const QDBusMessage reply = co_await _bus.asyncCall(call);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        qCWarning(lcNotifications) << "Notify failed:" << reply.errorMessage();
        co_return;
    }
    const uint daemonId = reply.arguments().constFirst().toUInt();
    const uint previous = _daemonIds.value(id, 0u);
    // The desktop may answer with a new id; dropping the old one stops late signals for it from
    // finding a payload.
    if (previous != 0 && previous != daemonId)
        forget(previous);
    _daemonIds.insert(id, daemonId);
    _appIds.insert(daemonId, id);
    _payloads.insert(daemonId, payload);
}

QCoro::Task<> FreedesktopNotifications::doCancel(int id)
{
    const uint daemonId = _daemonIds.value(id, 0u);
    // Since the queue keeps order, a cancel made right after a show still finds the id which that
    // show stored.
    if (daemonId == 0)
        co_return;
    // Forgotten before the call goes out, so a click that arrives during the wait is ignored, and
    // a failed close does not bring the entry back.
    forget(daemonId);
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface,
                                                       QStringLiteral("CloseNotification"));
    call << daemonId;
    const QDBusMessage reply = co_await _bus.asyncCall(call);
    if (reply.type() != QDBusMessage::ReplyMessage)
        qCWarning(lcNotifications) << "CloseNotification failed:" << reply.errorMessage();
}

void FreedesktopNotifications::forget(uint daemonId)
{
    const auto it = _appIds.find(daemonId);
    if (it != _appIds.end()) {
        // The app id's entry goes only while it still names this desktop id, so a newer mapping
        // survives.
        if (_daemonIds.value(*it) == daemonId)
            _daemonIds.remove(*it);
        _appIds.erase(it);
    }
    _payloads.remove(daemonId);
}

void FreedesktopNotifications::onActionInvoked(uint daemonId, const QString &actionKey)
{
    // Other applications' notifications share the signal; only ours have a payload.
    const auto it = _payloads.constFind(daemonId);
    if (actionKey != defaultAction || it == _payloads.constEnd())
        return;
    Q_EMIT selected(*it);
}

void FreedesktopNotifications::onNotificationClosed(uint daemonId, uint reason)
{
    Q_UNUSED(reason)
    // A click usually closes the notification too; ActionInvoked comes first.
    forget(daemonId);
}
