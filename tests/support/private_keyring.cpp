/*
 * Brings up a session bus and then a secret service on it, both as child processes. The
 * environment is set first because the children inherit it, and the bus has to print its address
 * before the keyring can be pointed at it. stop() goes the other way round and ends the keyring
 * while its bus still runs. It ends only the two processes; the environment variables keep their
 * new values.
 */
#include "support/private_keyring.h"

#include "support/child_process.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

namespace {
void stopProcess(QProcess &p)
{
    if (p.state() == QProcess::NotRunning)
        return;
    // Asks politely first and kills after 3 seconds. The last wait collects a killed process;
    // after a normal exit it returns at once.
    p.terminate();
    if (!p.waitForFinished(3000))
        p.kill();
    p.waitForFinished(1000);
}

// Returns false so that a caller can set the reason and leave in one statement. A null error drops
// the reason.
bool fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}
} // namespace

PrivateKeyring::~PrivateKeyring()
{
    stop();
}

void PrivateKeyring::stop()
{
    stopProcess(_keyring);
    stopProcess(_bus);
}

bool PrivateKeyring::start(const QString &home, QString *error)
{
    if (QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
        return fail(error, QStringLiteral("gnome-keyring-daemon and dbus-daemon are needed (see .ci/apt-packages.txt)"));
    const QDir dir(home);
    dir.mkpath(QStringLiteral("run"));
    // The XDG rules want the runtime folder to be open to its owner only, which is mode 0700.
    QFile::setPermissions(dir.filePath(QStringLiteral("run")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", dir.filePath(QStringLiteral("run")).toUtf8());

    _bus.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    dieWithThisProcess(_bus);
    _bus.start(QStringLiteral("dbus-daemon"),
               {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    if (!_bus.waitForStarted(5000))
        return fail(error, QStringLiteral("dbus-daemon did not start"));
    QByteArray address;
    QDeadlineTimer deadline(10000);
    // The address can arrive in pieces, so reading goes on until the newline that ends it or until
    // 10 seconds have passed.
    while (!deadline.hasExpired() && !address.contains('\n')) {
        _bus.waitForReadyRead(200);
        address += _bus.readAllStandardOutput();
    }
    address = address.trimmed();
    if (address.isEmpty())
        return fail(error, QStringLiteral("dbus-daemon printed no address"));
    // Has to be set before the keyring starts and before the sessionBus() call below, since Qt
    // keeps the connection it opens there.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);

    _keyring.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    dieWithThisProcess(_keyring);
    _keyring.setStandardOutputFile(QProcess::nullDevice());
    _keyring.start(QStringLiteral("gnome-keyring-daemon"),
                   {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    if (!_keyring.waitForStarted(5000))
        return fail(error, QStringLiteral("gnome-keyring-daemon did not start"));
    // The password read from stdin creates and unlocks the login keyring, the
    // default collection. (An empty one creates nothing, and every write would
    // then wait for a prompt that cannot be shown.)
    _keyring.write("abrinak-tests");
    // The daemon reads the password up to the end of its input, so the channel must be closed for
    // it to go on.
    _keyring.closeWriteChannel();
    QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected())
        return fail(error, QStringLiteral("cannot connect to the private session bus"));
    QDeadlineTimer up(10000);
    // A started daemon has not yet claimed its bus name. Only the registered name shows that
    // clients can reach the service.
    while (!session.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets"))) {
        if (up.hasExpired())
            return fail(error, QStringLiteral("the keyring did not register the secret service"));
        QTest::qWait(50);
    }
    return true;
}
