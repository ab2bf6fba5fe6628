/*
 * Takes the portal's name on the given bus and keeps the URIs and file contents it is asked to
 * open. The constructor sets up connection, object and name; the destructor undoes them.
 */
#include "support/fake_portal.h"

#include <unistd.h>

FakePortal::FakePortal(const QString &busAddress)
    : _connection(QDBusConnection::connectToBus(busAddress, QStringLiteral("fake-portal")))
{
    _registered = _connection.isConnected()
                  && _connection.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), this,
                                                QDBusConnection::ExportAllSlots)
                  && _connection.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
}

FakePortal::~FakePortal()
{
    _connection.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
    _connection.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
    // Qt keeps connections by name, so without this a later portal in the same process would get
    // the old connection back.
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
}

QDBusObjectPath FakePortal::OpenURI(const QString &, const QString &uri, const QVariantMap &)
{
    uris.append(uri);
    return QDBusObjectPath(QStringLiteral("/org/freedesktop/portal/desktop/request/1_1/t1"));
}

QDBusObjectPath FakePortal::OpenFile(const QString &, const QDBusUnixFileDescriptor &fd, const QVariantMap &)
{
    QByteArray bytes;
    char buffer[65536];
    // pread takes its own offset, so reading starts at byte 0 and leaves alone the file position
    // shared with the sender. End of file and an error both end the loop.
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd.fileDescriptor(), buffer, sizeof buffer, at);
        if (n <= 0)
            break;
        bytes.append(buffer, n);
        at += n;
    }
    files.append(bytes);
    return QDBusObjectPath(QStringLiteral("/org/freedesktop/portal/desktop/request/1_1/t2"));
}
