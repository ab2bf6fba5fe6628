// The real program, started as the user starts it: a first instance offscreen
// against the local backend, signed in, and later starts that hand it files.
#include "core/app_http_client.h"
#include "core/json.h"
#include "core/local_storage.h"
#include "entries/file_entry.h"
#include "support/await.h"
#include "support/test_server.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

// Starts the built program as separate processes that share one temporary home, and judges them by
// exit code, by the first instance's log and by what the backend lists. initTestCase has to run
// first: it starts the server, signs in and stores the user record that the started programs read.
// A test then calls startFirst, waits for the log line that says it listens, and sends later
// starts with start and finishedWithZero. Log text gathers in firstLog as events are handled, so
// the checks on it mostly retry until a time limit. A test that starts a first instance stops it
// again, so that the next one begins without it.
class TestProgram : public QObject
{
    Q_OBJECT
    QTemporaryDir home;
    TestServer server;
    QString config;
    std::unique_ptr<AppHttpClient> client;
    std::unique_ptr<QProcess> first;
    // Standard error of the current first instance, from its start on. It grows while events are
    // handled or the process is waited for, so a line can show up here later than the event it
    // tells of.
    QByteArray firstLog;

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The single-instance lock lies in the runtime folder. Since all starts get the same one,
        // later starts find the first, and none of them meets a copy the machine's user is
        // running.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        // No keychain of the machine's user is touched.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + home.filePath("no-bus"));
        // Seconds since the start on every line: the test sees how far apart hand-offs arrived.
        env.insert(QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("%{time process}|%{category}: %{message}"));
        // Later rules win over earlier ones: debug output is turned off as a whole, then on again
        // for the two categories named. The log lines the tests wait for depend on it.
        env.insert(QStringLiteral("QT_LOGGING_RULES"),
                   QStringLiteral("*.debug=false;abrinak.runner.debug=true;abrinak.desktop.debug=true"));
        return env;
    }

    // Returns without waiting for the process to start or end, so several can run at once. The
    // caller owns it and has to keep it until it has finished, as destroying a running QProcess
    // kills it.
    std::unique_ptr<QProcess> start(const QStringList &arguments)
    {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(environment());
        p->setProcessChannelMode(QProcess::SeparateChannels);
        p->start(QStringLiteral(ABRINAK_PROGRAM), arguments);
        return p;
    }

    void startFirst(const QStringList &arguments = {})
    {
        // Emptied for each run, so that logCount cannot find a line of the instance before.
        firstLog.clear();
        first = start(QStringList{QStringLiteral("--config"), config} + arguments);
        connect(first.get(), &QProcess::readyReadStandardError, this, [this] { firstLog += first->readAllStandardError(); });
        QVERIFY(first->waitForStarted(5000));
    }

    void stopFirst()
    {
        // Does nothing for an instance that was never started or has been stopped already, so
        // cleanupTestCase can call it after a test that did so itself.
        if (first && first->state() != QProcess::NotRunning) {
            first->kill();
            first->waitForFinished(5000);
        }
        first.reset();
    }

    int logCount(const QByteArray &line) const { return int(firstLog.count(line)); }

    /// When the first instance received each hand-off logged after `from`, in seconds.
    QList<double> handOffTimes(qsizetype from) const
    {
        QList<double> times;
        for (const QByteArray &line : firstLog.mid(from).split('\n')) {
            if (line.contains("a later start handed over"))
                times.append(line.left(line.indexOf('|')).toDouble());
        }
        return times;
    }

    /// A later start; true when it exited with 0 in time.
    static bool finishedWithZero(QProcess &p)
    {
        // The state is asked first because waitForFinished returns false for a process that has
        // already ended, which would look like a timeout.
        if (p.state() != QProcess::NotRunning && !p.waitForFinished(10000)) {
            qWarning() << "a later start still runs:" << p.readAllStandardError().right(4000);
            return false;
        }
        if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            return true;
        qWarning() << "a later start ended with" << p.exitCode() << p.readAllStandardError().right(4000);
        return false;
    }

    // Makes a small file under files/ with its own name as content and returns the full path.
    // Folders inside `name` must exist already. Calling it twice with one name gives the same
    // path, which the duplicate test uses.
    QString file(const QString &name)
    {
        const QString path = home.filePath(QStringLiteral("files/") + name);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(name.toUtf8());
        return path;
    }

    // Asks the backend directly, not the program, in a single request for up to 200 entries.
    // Repeated names are kept, so a count above 1 shows a file uploaded twice.
    QStringList rootNames()
    {
        Json query = Json::object();
        query["perPage"] = 200;
        const QString text = awaitTask(client->getText(QStringLiteral("/drive/file-entries"), query));
        const Json body = parseJson(text.toUtf8());
        QStringList names;
        for (const Json &e : body.at("data"))
            names.append(FileEntry::fromJson(e).name);
        return names;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("runtime")));
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("files")));
        // The XDG rules want the runtime folder to be open to its owner alone.
        QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(server.start());
        config = server.writeConfig();

        // Signed in as a stored record the program restores at start.
        QCoreApplication::setOrganizationName(QStringLiteral(ABRINAK_COMPANY));
        QCoreApplication::setApplicationName(QStringLiteral(ABRINAK_PRODUCT));
        // The same data folder as in environment(), set for this process too and before
        // LocalStorage is asked for its folder, so that the record lands where the started program
        // looks.
        qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
        client = std::make_unique<AppHttpClient>(server.url(), QStringLiteral("v1"));
        Json form = Json::object();
        form["email"] = TestServer::demoEmail;
        form["password"] = TestServer::demoPassword;
        form["token_name"] = "tests";
        const Json res = awaitTask(client->post(QStringLiteral("auth/login"), form));
        // A reference into `res`, which has to live until the record is written below.
        const Json &user = res.at("bootstrapData").at("user");
        // This client and the program use the same account, so rootNames lists what the program
        // uploaded.
        client->setAccessToken(QString::fromStdString(user.at("access_token").get<std::string>()));
        QVERIFY(QDir().mkpath(LocalStorage::permanentFolder()));
        QFile record(LocalStorage::permanentFolder() + QStringLiteral("/currentUser.json"));
        QVERIFY(record.open(QIODevice::WriteOnly));
        // The file is closed and flushed when `record` goes out of scope at the end of this slot,
        // before a test starts the program.
        record.write(dumpJson(user));
    }

    void laterStartsHandTheirFilesOver()
    {
        startFirst({QStringLiteral("--upload"), file(QStringLiteral("own.txt"))});
        // A later start while the first is still starting: its file waits in the
        // program with the first's own until the app asks for them.
        QTRY_VERIFY_WITH_TIMEOUT(logCount("listening for later starts"), 10000);
        auto early = start({QStringLiteral("--upload"), file(QStringLiteral("early.txt"))});
        QVERIFY(finishedWithZero(*early));
        QTRY_VERIFY_WITH_TIMEOUT(logCount("the app took"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(rootNames().contains(QStringLiteral("early.txt")), 10000);
        QVERIFY(rootNames().contains(QStringLiteral("own.txt")));
        // Lets uploads still being queued reach the log. The first's own file and the early one
        // may make one batch or more, so the checks below compare with this count instead of a
        // fixed number.
        QTest::qWait(1000);
        const int batchesBefore = logCount("shell uploads:");

        // Three starts 200 ms apart, once the app has asked: one batch of three.
        const qsizetype logFrom = firstLog.size();
        std::vector<std::unique_ptr<QProcess>> later;
        for (const char *name : {"one.txt", "two.txt", "three.txt"}) {
            later.push_back(start({QStringLiteral("--upload"), file(QString::fromLatin1(name))}));
            QTest::qWait(200);
        }
        // Waited for after all three have been started; waiting inside the loop would stretch the
        // gaps between them.
        for (auto &p : later)
            QVERIFY2(finishedWithZero(*p), p->readAllStandardError().constData());
        QTRY_VERIFY_WITH_TIMEOUT(rootNames().contains(QStringLiteral("three.txt")), 10000);
        QTest::qWait(1000);
        const QList<double> arrivals = handOffTimes(logFrom);
        QCOMPARE(arrivals.size(), 3);
        // Each arrival well within the quiet time of the one before: one batch.
        const bool close = arrivals.at(1) - arrivals.at(0) < 0.5 && arrivals.at(2) - arrivals.at(1) < 0.5;
        if (close) {
            QVERIFY(logCount("shell uploads: 3 files and 0 folders queued of 3 paths"));
            QCOMPARE(logCount("shell uploads:"), batchesBefore + 1);
        } else {
            // A loaded machine started them further apart than the quiet time.
            qWarning() << "hand-offs arrived" << arrivals << "apart: more than one batch allowed";
            QVERIFY(logCount("shell uploads:") <= batchesBefore + 3);
        }
        // A new baseline, because the three starts may have added more than one batch.
        const int batchesAfterThree = logCount("shell uploads:");

        // The same path twice: one upload. A folder: made again in the drive with its files.
        auto twice = start({QStringLiteral("--upload"), file(QStringLiteral("twice.txt")), file(QStringLiteral("twice.txt"))});
        QVERIFY(finishedWithZero(*twice));
        QTRY_VERIFY_WITH_TIMEOUT(logCount("shell uploads:") == batchesAfterThree + 1, 5000);
        // Looks at the newest batch line alone: two paths were handed over, but one file was
        // queued.
        QVERIFY(firstLog.mid(firstLog.lastIndexOf("shell uploads:")).startsWith("shell uploads: 1 files and 0 folders queued of 2 paths"));
        QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("files/album"))));
        // file() puts a file into the album and path() cuts its name off again, so the folder
        // itself is handed over. It counts as one path that yields one folder and one file.
        auto folder = start({QStringLiteral("--upload"), QFileInfo(file(QStringLiteral("album/in-album.txt"))).path()});
        QVERIFY(finishedWithZero(*folder));
        QTRY_VERIFY_WITH_TIMEOUT(logCount("shell uploads: 1 files and 1 folders queued of 1 paths"), 5000);
        // Any path travels: one with a line feed in a folder's name too.
        QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("files/line\nfeed"))));
        auto lineFeed = start({QStringLiteral("--upload"), file(QStringLiteral("line\nfeed/after-feed.txt"))});
        QVERIFY(finishedWithZero(*lineFeed));
        // Only the window: nothing handed over, and this start ends too.
        auto bare = start({QStringLiteral("--upload")});
        QVERIFY(finishedWithZero(*bare));

        // The lambda runs again on each retry and so asks the backend anew. It counts names
        // instead of using contains, because a file uploaded twice must fail the test.
        QTRY_VERIFY_WITH_TIMEOUT([this] {
            const QStringList names = rootNames();
            return names.count(QStringLiteral("own.txt")) == 1 && names.count(QStringLiteral("one.txt")) == 1
                && names.count(QStringLiteral("two.txt")) == 1 && names.count(QStringLiteral("three.txt")) == 1
                && names.count(QStringLiteral("twice.txt")) == 1 && names.count(QStringLiteral("album")) == 1
                && names.count(QStringLiteral("after-feed.txt")) == 1;
        }(), 15000);
        QVERIFY(first->state() == QProcess::Running);
        stopFirst();
    }

    void killedInstanceDoesNotBlockTheNext()
    {
        startFirst();
        QTRY_VERIFY_WITH_TIMEOUT(logCount("listening for later starts"), 10000);
        // Killed: its lock file and socket stay behind.
        ::kill(pid_t(first->processId()), SIGKILL);
        QVERIFY(first->waitForFinished(5000));
        // Makes sure the leftover is really there; without it the second start would prove
        // nothing.
        QVERIFY(QFile::exists(home.filePath(QStringLiteral("runtime/Abrinak.SingleInstance"))));

        // Also clears the log, so the wait below cannot be met by the killed instance's
        // "listening" line.
        startFirst();
        QTRY_VERIFY_WITH_TIMEOUT(logCount("listening for later starts"), 10000);
        auto later = start({QStringLiteral("--upload"), file(QStringLiteral("after-crash.txt"))});
        QVERIFY(finishedWithZero(*later));
        QTRY_VERIFY_WITH_TIMEOUT(logCount("a later start handed over 1 paths"), 5000);
        QVERIFY(first->state() == QProcess::Running);
        stopFirst();
    }

    void failedStartEndsWithOne()
    {
        // No configuration: start-up stops before the first page.
        auto p = start({QStringLiteral("--config"), home.filePath(QStringLiteral("missing.yaml"))});
        QVERIFY(p->waitForFinished(20000));
        // A crash also ends the process; the exit code means something only after a normal exit.
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QCOMPARE(p->exitCode(), 1);
    }

    // A failed check returns from its test before stopFirst is reached; this ends the instance it
    // left running.
    void cleanupTestCase() { stopFirst(); }
};

QTEST_GUILESS_MAIN(TestProgram)
#include "test_program.moc"
