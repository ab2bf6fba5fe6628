// The local backend's own update manifest, read by the real checker: the app's own
// version by default (up to date, silent), and a version published from the command
// line with a generated installer, or a Debian package, that downloads, passes its
// digest check and goes to the desktop (the package to the portal, as its descriptor).
#include "core/navigator.h"
#include "support/await.h"
#include "support/fake_portal.h"
#include "support/private_session_bus.h"
#include "update_fakes.h"

#include <QFileInfo>
#include <QProcess>
#include <QTest>

/// A small Debian package made by dpkg-deb in `dir`; empty when dpkg-deb is missing.
static QString makePackage(const QString &dir)
{
    // dpkg-deb packs a folder tree: DEBIAN/control becomes the package's metadata, and the rest is
    // laid out as it would be under the root folder of the target system.
    const QString tree = dir + QStringLiteral("/tree");
    QDir().mkpath(tree + QStringLiteral("/DEBIAN"));
    QDir().mkpath(tree + QStringLiteral("/usr/share/doc/abrinak-test"));
    QFile control(tree + QStringLiteral("/DEBIAN/control"));
    if (!control.open(QIODevice::WriteOnly))
        return {};
    control.write("Package: abrinak-test\nVersion: 9.2.0\nArchitecture: all\nMaintainer: Tests <tests@abrinak.test>\n"
                  "Description: a package of the update test\n");
    // Closing writes out QFile's buffer. dpkg-deb reads this file from another process, so text
    // still buffered here would be missing from the package.
    control.close();
    QFile doc(tree + QStringLiteral("/usr/share/doc/abrinak-test/README"));
    if (!doc.open(QIODevice::WriteOnly))
        return {};
    doc.write(QByteArray(200 * 1024, 'x')); // a few chunks of the download
    doc.close();
    // The name matters as well as the contents: publishedPackageGoesToTheDesktop() expects to find
    // it again in the release and on the downloaded file.
    const QString deb = dir + QStringLiteral("/abrinak_9.2.0_all.deb");
    QProcess p;
    // --root-owner-group records root as the owner of the packed files, so the build needs neither
    // root rights nor fakeroot.
    p.start(QStringLiteral("dpkg-deb"), {QStringLiteral("--root-owner-group"), QStringLiteral("--build"), tree, deb});
    // waitForFinished() also returns false when the program could not be started, so a missing
    // dpkg-deb ends here with an empty path, as does a build that fails or takes over 30 seconds.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return deb;
}

// Qt Test runs initTestCase() once, then init() before every test function and every data row. The
// bus and the private folders are therefore shared by the whole run, while preferences, recorded
// notices and the fake opener start fresh for each row.
class TestUpdateSite : public QObject
{
    Q_OBJECT
    QTemporaryDir home;
    PrivateSessionBus bus;
    RecordingNotifier notifier;
    // Shared with the UpdateState that stateFor() makes, so a test can read here what the state
    // asked to have opened.
    std::shared_ptr<FakeOpener> opener;
    Navigator navigator;

    /// A checker of the running program's own version against the server's manifest.
    std::unique_ptr<UpdateState> stateFor(const TestServer &server)
    {
        UpdateState::Options o;
        o.manifestUrl = server.url() + QStringLiteral("/update.json");
        o.opener = opener;
        auto state = std::make_unique<UpdateState>(UpdateState::Services{&notifier, &navigator, nullptr}, o);
        // Awaited before the state is handed out, so tests start their checks on an initialised
        // one. The state is given the addresses of notifier and navigator, which are members and
        // outlive it.
        awaitTask(state->init());
        return state;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(bus.start());
        // Has to come before the first QSettings use, which is in init(): a default-constructed
        // QSettings finds its file from the organization name, application name and config folder
        // set here.
        isolateUserFolders(home);
        navigator.addRoute({QStringLiteral("/"), QStringLiteral("x.qml")});
        navigator.setInitialRoute(QStringLiteral("/"));
    }
    void init()
    {
        // Preferences outlast an UpdateState, so a manifest kept by one test would be there for
        // the next. defaultManifestIsUpToDate() relies on this when it takes a stored manifest as
        // proof of a fetch.
        clearUpdatePreferences();
        // Emptied in place rather than replaced, so the notifier keeps its address.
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
        QCOMPARE(state->latestVersion(), QStringLiteral(ABRINAK_VERSION));
        // Fetched and kept (a failed check would keep nothing), and nothing said or opened.
        QVERIFY(!QSettings().value(UpdateState::manifestKey).toString().isEmpty());
        QVERIFY(notifier.notices.isEmpty());
        QVERIFY(opener->files.isEmpty() && opener->urls.isEmpty());
        QVERIFY(!state->shouldPrompt());
        // 60 * 60000 ms is 3,600,000 ms, one hour.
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
        // The option is given twice to show that repeated notes stay separate entries in their
        // order. The first is non-Latin text, which must survive the command line, the manifest
        // and the parsing unchanged.
        QStringList args{QStringLiteral("--publish-update"), QStringLiteral("9.1.0"),
                         QStringLiteral("--update-notes"), QStringLiteral("پوشه ها سریع تر"),
                         QStringLiteral("--update-notes"), QStringLiteral("second note")};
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
        QVERIFY(state->release()->validDigest());
        // Exactly one: a missing notice and a repeated one both fail.
        QCOMPARE(notifier.withId(UpdateState::noticeId).size(), 1);

        awaitTask(state->startUpdate());
        QCOMPARE(state->downloadStatus(), UpdateState::UpdateDownloadStatus::completed);
        // Comparing the whole list checks both that the downloaded path was handed over and that
        // it happened once.
        QCOMPARE(opener->files, QStringList{state->downloadedFile()});
        QVERIFY(opener->urls.isEmpty());
        QCOMPARE(QFileInfo(state->downloadedFile()).fileName(), QStringLiteral("abrinak-9.1.0-linux-setup.sh"));
        QCOMPARE(QFileInfo(state->downloadedFile()).size(), state->fileSize());
        QFile saved(state->downloadedFile());
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.readAll().startsWith("#!/bin/sh\n"));
    }

    void publishedPackageGoesToTheDesktop()
    {
        // Declared before the server, and so destroyed after it: the server is given the path of a
        // package inside this folder.
        QTemporaryDir dir;
        const QString deb = makePackage(dir.path());
        if (deb.isEmpty())
            QSKIP("dpkg-deb cannot make a package here");
        QFile packageFile(deb);
        QVERIFY(packageFile.open(QIODevice::ReadOnly));
        // Kept as the reference for the three checks below: the announced size, the announced
        // digest and the bytes that reach the portal.
        const QByteArray package = packageFile.readAll();

        TestServer server({QStringLiteral("--publish-update"), QStringLiteral("9.2.0"), QStringLiteral("--update-package"),
                           deb});
        QVERIFY(server.start());
        // The real opener, with the desktop's portal on this test's own bus.
        FakePortal portal(bus.address());
        QVERIFY(portal.registered());
        UpdateState::Options o;
        o.manifestUrl = server.url() + QStringLiteral("/update.json");
        // Used in place of the fake from init(), which stays untouched in this test, so the
        // outcome is read from the portal instead.
        o.opener = createDesktopUpdateOpener();
        UpdateState state(UpdateState::Services{&notifier, &navigator, nullptr}, o);
        awaitTask(state.init());
        awaitTask(state.check(false, true));
        QCOMPARE(state.status(), UpdateState::UpdateStatus::optional);
        // The release is the package itself: its name, size and digest.
        QCOMPARE(state.release()->fileName, std::optional<QString>(QStringLiteral("abrinak_9.2.0_all.deb")));
        QCOMPARE(state.fileSize(), qint64(package.size()));
        QCOMPARE(*state.release()->validDigest(),
                 QString::fromLatin1(QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex()));

        awaitTask(state.startUpdate());
        QCOMPARE(state.downloadStatus(), UpdateState::UpdateDownloadStatus::completed);
        QCOMPARE(QFileInfo(state.downloadedFile()).fileName(), QStringLiteral("abrinak_9.2.0_all.deb"));
        // Handed over as the checked bytes, to the desktop, which opens it with its package installer.
        QTRY_COMPARE(portal.files.size(), 1);
        QCOMPARE(portal.files.constFirst(), package);
        // Several notices may share the download id, so the last one is compared, being the state
        // the user is left with.
        QCOMPARE(notifier.withId(UpdateState::downloadNoticeId).constLast().kind, NoticeKind::transferComplete);
    }

    void publishingOptionsAreChecked_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("required alone") << QStringList{QStringLiteral("--required")};
        QTest::newRow("notes alone") << QStringList{QStringLiteral("--update-notes"), QStringLiteral("x")};
        QTest::newRow("path in version") << QStringList{QStringLiteral("--publish-update"), QStringLiteral("../1.2")};
        QTest::newRow("quote in version") << QStringList{QStringLiteral("--publish-update"), QStringLiteral("1.2\";x")};
        QTest::newRow("empty version") << QStringList{QStringLiteral("--publish-update"), QString()};
        // The server's own program serves as a file sure to exist, so a missing file cannot be the
        // reason for the refusal here or in the next row.
        QTest::newRow("package alone") << QStringList{QStringLiteral("--update-package"), QStringLiteral(ABRINAK_SERVER_BIN)};
        QTest::newRow("package not a .deb")
            << QStringList{QStringLiteral("--publish-update"), QStringLiteral("1.2"), QStringLiteral("--update-package"),
                           QStringLiteral(ABRINAK_SERVER_BIN)};
    }
    void publishingOptionsAreChecked()
    {
        QFETCH(QStringList, args);
        QTemporaryDir data;
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        // Port 0 lets the system pick a free port, so a busy port cannot be what ends the program.
        p.start(QStringLiteral(ABRINAK_SERVER_BIN),
                QStringList{QStringLiteral("--data"), data.path(), QStringLiteral("--port"), QStringLiteral("0")} + args);
        // A server that accepted the options would go on running, so the wait would time out after
        // 10 seconds and fail the row. The QProcess destructor then kills it.
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 2);
    }
};

// Runs on a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestUpdateSite)
#include "test_update_site.moc"
