#pragma once
// A stand-in for the desktop portal's OpenURI on a test's own session bus
// (PrivateSessionBus), so the code that hands addresses and files to the desktop
// over D-Bus runs for real without reaching the user's desktop.
#include <QByteArray>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

/// org.freedesktop.portal.OpenURI at /org/freedesktop/portal/desktop: records what it
/// is asked to open (a file by the bytes behind its descriptor) and answers with a
/// request handle, as the real portal does.
class FakePortal : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.OpenURI")
public:
    /// Registers the portal's name on a connection of its own to `busAddress`.
    explicit FakePortal(const QString &busAddress);
    ~FakePortal() override;
    [[nodiscard]] bool registered() const { return _registered; }

    QStringList uris;
    QList<QByteArray> files;

public Q_SLOTS:
    QDBusObjectPath OpenURI(const QString &parentWindow, const QString &uri, const QVariantMap &options);
    QDBusObjectPath OpenFile(const QString &parentWindow, const QDBusUnixFileDescriptor &fd, const QVariantMap &options);

private:
    QDBusConnection _connection;
    bool _registered = false;
};
