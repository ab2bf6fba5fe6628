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
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QString name = QString::fromLatin1(service);
    if (bus.interface()->isServiceRegistered(name))
        return true;
    const QDBusReply<QStringList> activatable = bus.interface()->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(name);
}

namespace {
QCoro::Task<bool> call(QDBusMessage message, QDBusConnection bus)
{
    if (!available(bus))
        co_return false;
    const QDBusMessage reply = co_await bus.asyncCall(message, callTimeoutMs);
    // The answer is a request handle; the desktop then opens the address or the file.
    co_return reply.type() == QDBusMessage::ReplyMessage;
}
} // namespace

QCoro::Task<bool> openUri(QUrl url, QDBusConnection bus)
{
    QDBusMessage m = QDBusMessage::createMethodCall(QString::fromLatin1(service), QString::fromLatin1(path),
                                                    QString::fromLatin1(openUriInterface), QStringLiteral("OpenURI"));
    m << QString() << url.toString(QUrl::FullyEncoded) << QVariantMap();
    co_return co_await call(std::move(m), std::move(bus));
}

QCoro::Task<bool> openFile(int descriptor, QDBusConnection bus)
{
    if (descriptor < 0)
        co_return false;
    QDBusMessage m = QDBusMessage::createMethodCall(QString::fromLatin1(service), QString::fromLatin1(path),
                                                    QString::fromLatin1(openUriInterface), QStringLiteral("OpenFile"));
    // The descriptor is duplicated into the message: the caller keeps its own.
    m << QString() << QVariant::fromValue(QDBusUnixFileDescriptor(descriptor)) << QVariantMap();
    co_return co_await call(std::move(m), std::move(bus));
}

} // namespace desktop_portal
