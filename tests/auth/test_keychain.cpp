// The real keychain store through QtKeychain against gnome-keyring's Secret
// Service, on a private session bus with a keyring of the test's own.
#include "auth/secret_store.h"
#include "support/await.h"
#include "support/child_process.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QDirIterator>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// Runs the keychain store's read, write and remove against a real gnome-keyring-daemon over a
// dbus-daemon started for this test alone. initTestCase points the home and XDG folders at a
// temporary folder, starts the bus, publishes its address in the environment and only then starts
// the keyring, because each step feeds the next. The tests wait for the store's tasks with
// awaitTask, and one of them searches files under the temporary home for the secret text.
// cleanupTestCase ends the two processes in reverse order.
class TestKeychain : public QObject
{
    Q_OBJECT
    QTemporaryDir home;
    // Declared after home, so both processes are destroyed before the temporary folder is removed.
    QProcess bus;
    QProcess keyring;

    // Asks the process to end, gives it three seconds, then kills it. A process that never started
    // is left alone, as when initTestCase stops early.
    void stop(QProcess &p)
    {
        if (p.state() == QProcess::NotRunning)
            return;
        p.terminate();
        if (!p.waitForFinished(3000))
            p.kill();
        p.waitForFinished(1000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            QFAIL("gnome-keyring-daemon and dbus-daemon are needed (see .ci/apt-packages.txt)");
        QVERIFY(home.isValid());
        // Everything the daemons keep goes to the test's own folder.
        QDir(home.path()).mkpath(QStringLiteral("run"));
        // The XDG rules want a runtime folder that only its owner can enter, so group and others
        // get no rights.
        QFile::setPermissions(home.filePath(QStringLiteral("run")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // Both daemons inherit this process's environment, so these variables have to be set
        // before either start() call.
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_RUNTIME_DIR", home.filePath(QStringLiteral("run")).toUtf8());

        dieWithThisProcess(bus);
        bus.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // --nofork keeps the daemon a direct child, so stop() reaches the real process, and
        // --print-address writes the address to the standard output read below.
        bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                  QStringLiteral("--print-address")});
        QVERIFY(bus.waitForStarted(5000));
        QByteArray address;
        QDeadlineTimer deadline(10000);
        // The address may arrive in pieces, so they are gathered until the newline that ends it,
        // for ten seconds at most.
        while (!deadline.hasExpired() && !address.contains('\n')) {
            bus.waitForReadyRead(200);
            address += bus.readAllStandardOutput();
        }
        address = address.trimmed();
        QVERIFY(!address.isEmpty());
        // Needed before the keyring starts and before the first sessionBus() call, since Qt opens
        // that connection once and then reuses it.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);

        dieWithThisProcess(keyring);
        keyring.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        keyring.setStandardOutputFile(QProcess::nullDevice());
        keyring.start(QStringLiteral("gnome-keyring-daemon"),
                      {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
        QVERIFY(keyring.waitForStarted(5000));
        // The password read from stdin creates and unlocks the login keyring, the
        // default collection. (An empty one creates nothing, and every write would
        // then wait for a prompt that cannot be shown.)
        keyring.write("abrinak-tests");
        // The end of input tells the daemon that the password is complete.
        keyring.closeWriteChannel();

        QDBusConnection session = QDBusConnection::sessionBus();
        QVERIFY(session.isConnected());
        // A started process has not necessarily claimed its bus name yet. Without this wait the
        // first store call could come too early.
        QTRY_VERIFY_WITH_TIMEOUT(session.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")),
                                 10000);
    }

    void cleanupTestCase()
    {
        stop(keyring);
        stop(bus);
    }

    void storesReadsAndDeletesTheToken()
    {
        KeychainSecretStore store(QStringLiteral("Abrinak tests"));
        const QString key = QStringLiteral("currentUser.accessToken");
        QCOMPARE(awaitTask(store.read(key)), std::nullopt);
        QVERIFY(awaitTask(store.write(key, QStringLiteral("17|token-ÅØ-۱۲۳"))));
        QCOMPARE(awaitTask(store.read(key)), std::optional<QString>(QStringLiteral("17|token-ÅØ-۱۲۳")));
        // A second store object sees the same entry: it lives in the keyring, not in memory.
        KeychainSecretStore other(QStringLiteral("Abrinak tests"));
        // The mixed Latin letters and Persian digits also show that the text survives its encoding
        // both ways.
        QCOMPARE(awaitTask(other.read(key)), std::optional<QString>(QStringLiteral("17|token-ÅØ-۱۲۳")));
        QVERIFY(awaitTask(store.write(key, QStringLiteral("replaced"))));
        QCOMPARE(awaitTask(other.read(key)), std::optional<QString>(QStringLiteral("replaced")));
        QVERIFY(awaitTask(store.remove(key)));
        QCOMPARE(awaitTask(other.read(key)), std::nullopt);
        // Deleting what is not there is not a failure.
        QVERIFY(awaitTask(store.remove(key)));
    }

    void keyringFilesNeverHoldTheTokenInTheClear()
    {
        KeychainSecretStore store(QStringLiteral("Abrinak tests"));
        QVERIFY(awaitTask(store.write(QStringLiteral("k"), QStringLiteral("plain-secret-value"))));
        QDirIterator it(home.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly))
                QVERIFY2(!f.readAll().contains("plain-secret-value"), qPrintable(f.fileName()));
        }
        // Removed only after the search, so the entry is still stored while the files are read.
        QVERIFY(awaitTask(store.remove(QStringLiteral("k"))));
    }
};

QTEST_GUILESS_MAIN(TestKeychain)
#include "test_keychain.moc"
