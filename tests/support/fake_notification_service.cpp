/*
 * Plays the notification daemon: the exported slots record the calls, and click() sends the
 * signals back. start() comes first, as both directions use the connection it opens.
 */
#include "support/fake_notification_service.h"

#include <QDBusMessage>

bool FakeNotificationService::start(const QString &busAddress)
{
    bus = QDBusConnection::connectToBus(busAddress, QStringLiteral("fake-notification-service"));
    // The object is in place before the name is taken, so a client that sees the name can already
    // call it.
    return bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this, QDBusConnection::ExportAllSlots)
        && bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
}

// A first call with replacesId 0 gets id 100; a second with replacesId 100 gets 100 again and
// leaves the counter at 101. Both are appended to shown.
uint FakeNotificationService::Notify(const QString &appName, uint replacesId, const QString &appIcon,
                                     const QString &summary, const QString &body, const QStringList &actions,
                                     const QVariantMap &hints, int expireTimeout)
{
    Q_UNUSED(expireTimeout)
    const uint id = replacesId != 0 ? replacesId : _next++;
    shown.append({id, replacesId, appName, appIcon, summary, body, actions, hints});
    return id;
}

// The non-const reference parameters travel as further D-Bus return values after the name.
QString FakeNotificationService::GetServerInformation(QString &vendor, QString &version, QString &specVersion)
{
    vendor = QStringLiteral("tests");
    version = QStringLiteral("1");
    specVersion = QStringLiteral("1.2");
    return QStringLiteral("fake");
}

void FakeNotificationService::click(uint id, const QString &action, const QString &token)
{
    const QString path = QStringLiteral("/org/freedesktop/Notifications");
    const QString interface = QStringLiteral("org.freedesktop.Notifications");
    if (!token.isEmpty()) {
        // Sent first, so the receiver already holds the token when the action arrives.
        QDBusMessage activation = QDBusMessage::createSignal(path, interface, QStringLiteral("ActivationToken"));
        activation << id << token;
        bus.send(activation);
    }
    QDBusMessage signal = QDBusMessage::createSignal(path, interface, QStringLiteral("ActionInvoked"));
    signal << id << action;
    bus.send(signal);
}
