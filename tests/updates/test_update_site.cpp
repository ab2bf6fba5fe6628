// The local backend's own update manifest, read by the real checker: the app's own
// version by default (up to date, silent), and a version published from the command
// line with a generated installer that downloads, passes its digest check and opens.
#include "core/navigator.h"
#include "support/await.h"
#include "update_fakes.h"

#include <QFileInfo>
#include <QProcess>
#include <QTest>

// Starts the real server program and lets UpdateState read the manifest it serves, with fakes in
// place of the notifier and opener. Each test starts its own server with its own arguments, then
// builds the state with stateFor(), which needs the server's address and so a running server. The
// default manifest must lead to no prompt, and a published version must go all the way to an
// opened file. The last test runs the server only to see it refuse wrong options.
class TestUpdateSite : public QObject
{
    Q_OBJECT
    QTemporaryDir home;
    RecordingNotifier notifier;
    std::shared_ptr<FakeOpener> opener;
    Navigator navigator;

    /// A checker of the running program's own version against the server's manifest.
    std::unique_ptr<UpdateState> stateFor(const TestServer &server)
    {
        UpdateState::Options o;
        o.manifestUrl = server.url() + QStringLiteral("/update.json");
        o.opener = opener;
        auto state = std::make_unique<UpdateState>(UpdateState::Services{&notifier, &navigator, nullptr}, o);
        awaitTask(state->init());
        return state;
    }

private Q_SLOTS:
    void initTestCase()
    {
        isolateUserFolders(home);
        navigator.addRoute({QStringLiteral("/"), QStringLiteral("x.qml")});
        navigator.setInitialRoute(QStringLiteral("/"));
    }
    void init()
    {
        // A manifest kept from an earlier server would otherwise still be in the settings when the
        // next test starts.
        clearUpdatePreferences();
        notifier = {};
        opener = std::make_shared<FakeOpener>();
    }

    void defaultManifestIsUpToDate()
    {
        TestServer server;
        QVERIFY(server.start());
        auto state = stateFor(server);
        awaitTask(state->startAutoCheck());
        QCOMPARE(state->status(), UpdateState::UpdateStatus::upToDate);
        // The server announces the version this test was built with, so the comparison gives equal
        // and there is nothing to offer.
        QCOMPARE(state->latestVersion(), QStringLiteral(ABRINAK_VERSION));
        // Fetched and kept (a failed check would keep nothing), and nothing said or opened.
        QVERIFY(!QSettings().value(UpdateState::manifestKey).toString().isEmpty());
        QVERIFY(notifier.notices.isEmpty());
        QVERIFY(opener->files.isEmpty() && opener->urls.isEmpty());
        QVERIFY(!state->shouldPrompt());
        // 60 minutes of 60000 milliseconds each, 3600000 in all.
        QCOMPARE(state->autoCheckIntervalMs(), 60 * 60000);
    }

    void publishedUpdateInstalls_data()
    {
        QTest::addColumn<bool>("required");
        QTest::newRow("optional") << false;
        QTest::newRow("required") << true;
    }
    void publishedUpdateInstalls()
    {
        QFETCH(bool, required);
        // The notes option is given once for each note; the notes must arrive separately and in
        // this order.
        QStringList args{QStringLiteral("--publish-update"), QStringLiteral("9.1.0"),
                         QStringLiteral("--update-notes"), QStringLiteral("پوشه ها سریع تر"),
                         QStringLiteral("--update-notes"), QStringLiteral("second note")};
        // The flag changes only the status expected below; download and opening are the same for
        // both rows.
        if (required)
            args << QStringLiteral("--required");
        TestServer server(args);
        QVERIFY(server.start());
        auto state = stateFor(server);
        awaitTask(state->check(true));
        QCOMPARE(state->status(), required ? UpdateState::UpdateStatus::required : UpdateState::UpdateStatus::optional);
        QCOMPARE(state->latestVersion(), QStringLiteral("9.1.0"));
        QCOMPARE(state->releaseNotes(), (QStringList{QStringLiteral("پوشه ها سریع تر"), QStringLiteral("second note")}));
        QVERIFY(state->directDownload());
        // Without a valid digest the download below would turn into a visit to the browser.
        QVERIFY(state->release()->validDigest());
        QCOMPARE(notifier.withId(UpdateState::noticeId).size(), 1);

        awaitTask(state->startUpdate());
        QCOMPARE(state->downloadStatus(), UpdateState::UpdateDownloadStatus::completed);
        QCOMPARE(opener->files, QStringList{state->downloadedFile()});
        // No address was opened, so the installer came by download and its opening did not fall
        // back to the browser.
        QVERIFY(opener->urls.isEmpty());
        QCOMPARE(QFileInfo(state->downloadedFile()).fileName(), QStringLiteral("abrinak-9.1.0-linux-setup.sh"));
        // The size announced in the manifest against the bytes on disk.
        QCOMPARE(QFileInfo(state->downloadedFile()).size(), state->fileSize());
        QFile saved(state->downloadedFile());
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.readAll().startsWith("#!/bin/sh\n"));
    }

    void publishingOptionsAreChecked_data()
    {
        QTest::addColumn<QStringList>("args");
        // This option and the notes only describe a published update, so giving them without
        // "--publish-update" is an error.
        QTest::newRow("required alone") << QStringList{QStringLiteral("--required")};
        QTest::newRow("notes alone") << QStringList{QStringLiteral("--update-notes"), QStringLiteral("x")};
        // The version becomes part of the installer's file name, as in
        // "abrinak-9.1.0-linux-setup.sh", so a path in it could lead out of the folder.
        QTest::newRow("path in version") << QStringList{QStringLiteral("--publish-update"), QStringLiteral("../1.2")};
        // A quote and a semicolon could end a quoted text wherever the version is written into
        // one.
        QTest::newRow("quote in version") << QStringList{QStringLiteral("--publish-update"), QStringLiteral("1.2\";x")};
        QTest::newRow("empty version") << QStringList{QStringLiteral("--publish-update"), QString()};
    }
    void publishingOptionsAreChecked()
    {
        QFETCH(QStringList, args);
        QTemporaryDir data;
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        // Run directly, because here the exit code is the result. Port 0 lets the system pick a
        // free port, so a busy one cannot be the cause of the exit.
        p.start(QStringLiteral(ABRINAK_SERVER_BIN),
                QStringList{QStringLiteral("--data"), data.path(), QStringLiteral("--port"), QStringLiteral("0")} + args);
        // A server that accepted the options would keep running, and the test then fails after 10
        // seconds instead of hanging.
        QVERIFY(p.waitForFinished(10000));
        // waitForFinished() is also true after a crash or another error, so the exact code is what
        // shows a refusal.
        QCOMPARE(p.exitCode(), 2);
    }
};

QTEST_GUILESS_MAIN(TestUpdateSite)
#include "test_update_site.moc"
