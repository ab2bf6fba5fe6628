// abrinak-cli mount in the foreground: it serves until Ctrl+C or "fusermount3 -u",
// unmounts cleanly, and sends what was written before it ends.
#include "cli_rig.h"

#include <QDir>
#include <QTest>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

// In mountinfo the mount point stands between two spaces. Searching with both spaces keeps a
// longer path, such as /x/Abrinak2 when /x/Abrinak is asked for, from matching. A table that
// cannot be opened counts as not mounted.
bool isMounted(const QString &dir)
{
    QFile f(QStringLiteral("/proc/self/mountinfo"));
    return f.open(QIODevice::ReadOnly) && QString::fromUtf8(f.readAll()).contains(QLatin1Char(' ') + dir + QLatin1Char(' '));
}

// Polls by sleeping and never runs a Qt event loop, which suits the plain std::thread that calls
// it. The default of 20000 ms gives 1000 tries, 20 ms apart; the time cond itself takes comes on
// top.
bool waitFor(const std::function<bool()> &cond, int ms = 20000)
{
    for (int waited = 0; waited < ms; waited += 20) {
        if (cond())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

} // namespace

class TestMountCli : public QObject
{
    Q_OBJECT
    QTemporaryDir home;
    TestServer server;
    QString config;
    MemorySecretStore secrets;

    // Each run gets the same config and the same secret store, so the login made in initTestCase
    // still counts for the later commands.
    CliRun cli(QStringList arguments, const QByteArray &input = {})
    {
        return runCliIn(config, &secrets, std::move(arguments), input);
    }

private Q_SLOTS:
    void initTestCase()
    {
        useHome(home);
        QVERIFY(server.start());
        config = server.writeConfig();
        QCOMPARE(cli({QStringLiteral("login"), QString::fromLatin1(TestServer::demoEmail)},
                     QByteArray(TestServer::demoPassword) + '\n')
                     .code,
                 CliExit::ok);
    }

    void ctrlCUnmountsAfterSendingWhatWasWritten()
    {
        const QString dir = home.filePath(QStringLiteral("Abrinak"));
        std::atomic<bool> sawRoot{false};
        // Both results start at values that fail the checks below, so a helper thread that gave up
        // waiting for the mount cannot pass unnoticed.
        std::atomic<int> written{-1};
        // The command serves on this thread; the file system is used from another.
        std::thread user([&] {
            if (!waitFor([&] { return isMounted(dir); }))
                return;
            sawRoot = QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).contains(QStringLiteral("زباله دان"));
            const QByteArray path = QFile::encodeName(dir + QStringLiteral("/from-mount.txt"));
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            // Yields 0 only when the open, the full 20 bytes and the close all succeed, otherwise
            // errno. The close belongs to the check because a file system may report a failed
            // write only there.
            written = fd >= 0 && ::write(fd, "written in the mount", 20) == 20 && ::close(fd) == 0 ? 0 : errno;
            ::kill(::getpid(), SIGINT);
        });
        const CliRun r = cli({QStringLiteral("mount"), dir});
        // Joined before the first check: a failing QCOMPARE returns from the function, and
        // destroying a thread that is still joinable ends the program.
        user.join();
        QCOMPARE(r.code, CliExit::ok);
        QVERIFY2(r.out.contains(QLatin1String("Unmounted.")), qPrintable(r.out + r.err));
        QVERIFY(sawRoot);
        QCOMPARE(int(written), 0);
        QVERIFY(!isMounted(dir));
        // The file is looked for with a separate command once the mount is gone, so a copy seen
        // only through the mount would not be enough.
        const CliRun ls = cli({QStringLiteral("ls")});
        QVERIFY2(ls.out.contains(QLatin1String("from-mount.txt")), qPrintable(ls.out));
    }

    void fusermountEndsTheCommandAndAFullFolderIsRefused()
    {
        const QString dir = home.filePath(QStringLiteral("other"));
        std::atomic<bool> unmounted{false};
        std::thread user([&] {
            if (!waitFor([&] { return isMounted(dir); }))
                return;
            // execute returns a negative number when the program cannot be started, so a missing
            // fusermount3 also leaves this false.
            unmounted = QProcess::execute(QStringLiteral("fusermount3"), {QStringLiteral("-u"), dir}) == 0;
        });
        const CliRun r = cli({QStringLiteral("mount"), dir});
        user.join();
        QVERIFY2(unmounted, "fusermount3 -u failed");
        QCOMPARE(r.code, CliExit::ok);
        QVERIFY(!isMounted(dir));
        // A folder that is not empty is refused with the reason, not mounted over.
        QFile(dir + QStringLiteral("/local.txt")).open(QIODevice::WriteOnly);
        // The folder was unmounted above, so the file lies in the plain folder itself. No helper
        // thread is needed, as a refused command returns by itself.
        const CliRun refused = cli({QStringLiteral("mount"), dir});
        QCOMPARE(refused.code, CliExit::refused);
        QVERIFY2(refused.err.contains(QLatin1String("not empty")), qPrintable(refused.err));
    }
};

QTEST_GUILESS_MAIN(TestMountCli)
#include "test_mount_cli.moc"
