/*
 * Builds the D-Bus calls that hand an address or an open file to the desktop. openUri and openFile
 * each compose a message and await the shared call(), which checks for the portal, sends the
 * message and reduces the reply to a bool. Failure comes back as false, so the caller can try
 * another way.
 */
#include "core/desktop_portal.h"

#include <QCoroDBusPendingCall>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QVariantMap>

namespace desktop_portal {

bool available(const QDBusConnection &bus)
{
    // interface() is null without a connection, so this check must precede the calls through it.
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QString name = QString::fromLatin1(service);
    if (bus.interface()->isServiceRegistered(name))
        return true;
    // Asked only when no portal runs yet; a failed query counts as no portal.
    const QDBusReply<QStringList> activatable = bus.interface()->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(name);
}

namespace {
QCoro::Task<bool> call(const QDBusMessage &message, const QDBusConnection &bus)
{
    if (!available(bus))
        co_return false;
    const QDBusPendingCall pending = bus.asyncCall(message, callTimeoutMs);
    // An error or a timeout arrives as an ErrorMessage, hence false.
    const QDBusMessage reply = co_await pending;
    // The answer is a request handle; the desktop then opens the address or the file.
    co_return reply.type() == QDBusMessage::ReplyMessage;
}
} // namespace

QCoro::Task<bool> openUri(const QUrl &url, const QDBusConnection &bus)
{
    QDBusMessage m = QDBusMessage::createMethodCall(QString::fromLatin1(service), QString::fromLatin1(path),
                                                    QString::fromLatin1(openUriInterface), QStringLiteral("OpenURI"));
    m << QString() << url.toString(QUrl::FullyEncoded) << QVariantMap();
    // call() holds references across its wait; m lives in this coroutine's frame until then.
    const bool taken = co_await call(m, bus);
    co_return taken;
}

QCoro::Task<bool> openFile(int descriptor, const QDBusConnection &bus)
{
    // QFile::handle() gives -1 for a file that is not open.
    if (descriptor < 0)
        co_return false;
    QDBusMessage m = QDBusMessage::createMethodCall(QString::fromLatin1(service), QString::fromLatin1(path),
                                                    QString::fromLatin1(openUriInterface), QStringLiteral("OpenFile"));
    // The descriptor is duplicated into the message: the caller keeps its own.
    m << QString() << QVariant::fromValue(QDBusUnixFileDescriptor(descriptor)) << QVariantMap();
    const bool taken = co_await call(m, bus);
    co_return taken;
}

} // namespace desktop_portal
