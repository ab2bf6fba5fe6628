// The installer's download from the local backend's account website: progress
// notices, the digest check, opening the file and falling back to the browser
// (also for an installer without a usable digest, which is never downloaded).
#include "core/local_storage.h"
#include "core/navigator.h"
#include "support/await.h"
#include "update_fakes.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

// Drives UpdateState through whole downloads from a local server. A test publishes a manifest, and
// usually an installer, then builds a checked state, awaits startUpdate() and compares the status,
// the file on disk and what the fake notifier and opener recorded. The site, the navigator and the
// installer bytes are shared by the whole run, while init() renews the notifier's records and the
// opener before each test. What one test publishes therefore stays on the site until a later one
// replaces or removes it, and publishing has to come before the check that reads it.
class TestUpdateDownload : public QObject
{
    Q_OBJECT
    QTemporaryDir home;
    // Started once in initTestCase(), so its address stays the same while manifests and installers
    // are replaced under it.
    UpdateSite site;
    RecordingNotifier notifier;
    // Shared with the state through its options, so a test can still read the records after the
    // state has used it. init() puts a new one here, and a state built earlier would keep the old
    // one.
    std::shared_ptr<FakeOpener> opener;
    Navigator navigator;
    // Filled once in initTestCase() and afterwards only read: it is served, hashed and compared
    // with the bytes that were saved and opened.
    QByteArray installer;

    // Gives a state that has already read the published manifest, so site.publish() must run
    // first. The third service, the snack bars, is null here; a test that looks at those messages
    // builds its own state.
    std::unique_ptr<UpdateState> checkedState()
    {
        UpdateState::Options o;
        o.manifestUrl = site.manifestUrl();
        // Lower than the 1.1.0 that the manifests here announce, so the check finds a release to
        // install.
        o.currentVersion = QStringLiteral("1.0.8");
        o.opener = opener;
        auto state = std::make_unique<UpdateState>(UpdateState::Services{&notifier, &navigator, nullptr}, o);
        awaitTask(state->init());
        awaitTask(state->check(false, true));
        return state;
    }
    /// A direct release of the installer "setup.bin" with the given file members.
    Json directRelease(const Json &file) const
    {
        // The address is the running server's, so this needs initTestCase() to have started it.
        // The file object goes in as given: a test leaves out "sha256" or adds "size" to change
        // what the release promises.
        return {{"latest_version", "1.1.0"},
                {"download", {{"type", "direct"}, {"url", (site.server.url() + QStringLiteral("/setup.bin")).toStdString()}}},
                {"file", file}};
    }
    // Reads the percentages back from the notices that were shown, in order. The finished notice
    // has the same id but another title, so the title's beginning keeps it out of the list.
    [[nodiscard]] QList<int> downloadPercents() const
    {
        QList<int> out;
        for (const Notice &n : notifier.withId(UpdateState::downloadNoticeId))
            if (n.title.startsWith(QStringLiteral("در حال دانلود نسخه ")))
                out.append(n.body.chopped(1).toInt());
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        isolateUserFolders(home);
        QVERIFY(site.server.start());
        navigator.addRoute({QStringLiteral("/"), QStringLiteral("x.qml")});
        navigator.setInitialRoute(QStringLiteral("/"));
        // 3,145,745 bytes: large enough to arrive in several pieces, and the odd 17 bytes leave a
        // last block that is not full, so a lost tail would show in the comparison.
        installer.resize(3 * 1024 * 1024 + 17);
        // The fixed seed gives the same bytes, and so the same digest, in every run. bounded(256)
        // covers 0 to 255, zero bytes included, so treating the file as text would be noticed.
        QRandomGenerator gen(7);
        for (char &c : installer)
            c = static_cast<char>(gen.bounded(256));
    }
    // Qt Test calls this before each test function and again before each data row, so counts such
    // as opener->files.size() start from zero every time. The notifier is cleared in place because
    // states are given its address.
    void init()
    {
        clearUpdatePreferences();
        notifier = {};
        opener = std::make_shared<FakeOpener>();
    }

    // Calls the progress handler directly, without any transfer, so that the reported numbers are
    // exact and both counts can be compared with fixed values.
    void noticesAtQuartersOnly()
    {
        site.publish(manifestWith(directRelease(Json::object())));
        auto state = checkedState();
        const PlatformRelease release = *state->release();
        // Attached after checkedState(), so the changes made by the check itself are not counted.
        QSignalSpy changed(state.get(), &UpdateState::changed);
        // Reports every half percent, twice each, then one without a total and none from the manifest.
        for (int i = 0; i <= 200; ++i) {
            // i * 5 of 1000 is i / 2 percent: i = 50 reports 250 of 1000, which is 25 percent. The
            // 402 calls of this loop may give only five notices.
            state->_onProgress(release, i * 5, 1000);
            state->_onProgress(release, i * 5, 1000);
        }
        // With -1 as the total, and no "size" in this manifest's empty file object, there is
        // nothing to work out a percentage from. The counts below show that this call adds neither
        // a notice nor a signal.
        state->_onProgress(release, 10, -1);
        QCOMPARE(downloadPercents(), (QList<int>{0, 25, 50, 75, 100}));
        // The whole percentages from 0 to 100 make 101 values; half steps and repeated reports of
        // the same value are silent.
        QCOMPARE(changed.size(), 101); // once per whole percent
        QCOMPARE(notifier.notices.last().title, QStringLiteral("در حال دانلود نسخه 1.1.0"));
        QCOMPARE(notifier.notices.last().notifId, QStringLiteral("U01"));
    }

    // Follows one release from the manifest to the opened installer, then opens it twice more from
    // the completed state.
    void goodDigestOpensTheInstaller()
    {
        const QString digest = site.publishInstaller(QStringLiteral("setup.bin"), installer);
        // Upper case in the manifest; the file name tries to leave its folder.
        site.publish(manifestWith(directRelease({{"name", "../../abrinak-setup.bin"}, {"sha256", digest.toUpper().toStdString()}})));
        auto state = checkedState();
        QVERIFY(state->directDownload());
        QList<UpdateState::UpdateDownloadStatus> seen;
        // The signal also fires for progress, so equal neighbours are dropped and the list keeps
        // only the transitions. It is connected after the check, which is why the first entry is
        // downloading and not idle.
        connect(state.get(), &UpdateState::changed, this, [&] {
            if (seen.isEmpty() || seen.last() != state->downloadStatus())
                seen.append(state->downloadStatus());
        });
        awaitTask(state->startUpdate());
        using D = UpdateState::UpdateDownloadStatus;
        QCOMPARE(state->downloadStatus(), D::completed);
        QCOMPARE(seen, (QList<D>{D::downloading, D::verifying, D::completed}));
        // Of "../../abrinak-setup.bin" only the last part is kept, so the file stays inside the
        // update folder.
        const QString expected = LocalStorage::temporaryFolder() + QStringLiteral("/abrinak-updates/abrinak-setup.bin");
        QCOMPARE(state->downloadedFile(), expected);
        QFile saved(expected);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), installer);
        QCOMPARE(opener->files, QStringList{expected});
        // Compares the bytes that the opener recorded, not just the path, so the file must be
        // complete at the moment it is opened.
        QCOMPARE(opener->contents, QList<QByteArray>{installer});
        QVERIFY(notifier.cancelled.contains(UpdateState::noticeId));

        // In a real transfer the reports depend on how the data arrives, so a quarter may be
        // skipped. 0, 50, 100 would pass here, while 25, 25, 100 would not, because the values
        // must rise.
        const QList<int> percents = downloadPercents();
        QVERIFY(!percents.isEmpty());
        QCOMPARE(percents.last(), 100);
        for (int i = 0; i < percents.size(); ++i) {
            QCOMPARE(percents.at(i) % 25, 0);
            QVERIFY(i == 0 || percents.at(i) > percents.at(i - 1));
        }
        const Notice done = notifier.notices.last();
        QCOMPARE(done.id, UpdateState::downloadNoticeId);
        QCOMPARE(done.title, QStringLiteral("دانلود نسخه 1.1.0 کامل شد"));
        QCOMPARE(done.body, QStringLiteral("برای نصب بهروزرسانی ضربه بزنید."));

        // Once downloaded, the update (and a click on its notice) opens the same file again.
        awaitTask(state->startUpdate());
        state->onNotificationSelected();
        // The click handler gives back nothing to await, so the test polls. The three openings are
        // the one after the download, the second startUpdate() and this click.
        QTRY_COMPARE(opener->files.size(), 3);
        QCOMPARE(opener->contents.last(), installer);
        QCOMPARE(state->downloadStatus(), D::completed);
        QVERIFY(!state->dialogOpen());
    }

    // The download has to succeed despite the prepared folder and link, not merely refuse: it must
    // end up in a folder of the user's own and leave the linked file as it was.
    void plantedFolderAndLinksAreNeverWrittenThrough()
    {
        // Another user's folder at the shared predictable name, with a link named as
        // the installer pointing at a file of the victim's.
        const QString shared = QDir(QDir::tempPath()).filePath(QStringLiteral("abrinak-updates"));
        // mkpath() also succeeds if the folder already exists, and the chmod() after it sets the
        // mode whatever the umask is.
        QVERIFY(QDir().mkpath(shared));
        ::chmod(QFile::encodeName(shared).constData(), 0755);
        const QString victim = home.filePath(QStringLiteral("victim.txt"));
        {
            // The inner block closes the file, so its text is on disk before the link is made and
            // the download starts.
            QFile f(victim);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("the victim's own file");
        }
        QVERIFY(QFile::link(victim, shared + QStringLiteral("/x.sh")));
        // Only root can give files to another user, so otherwise the folder keeps the test user as
        // its owner and just the link is put to the test. lchown() changes the link itself;
        // chown() would follow it and change the victim's file.
        if (::geteuid() == 0)
            QVERIFY(::lchown(QFile::encodeName(shared + QStringLiteral("/x.sh")).constData(), 65534, 65534) == 0
                    && ::chown(QFile::encodeName(shared).constData(), 65534, 65534) == 0);

        const QString digest = site.publishInstaller(QStringLiteral("setup.bin"), installer);
        site.publish(manifestWith(directRelease({{"name", "x.sh"}, {"sha256", digest.toStdString()}})));
        auto state = checkedState();
        awaitTask(state->startUpdate());
        QCOMPARE(state->downloadStatus(), UpdateState::UpdateDownloadStatus::completed);
        QFile v(victim);
        QVERIFY(v.open(QIODevice::ReadOnly));
        // Writing through the link would have replaced this text with the installer's bytes.
        QCOMPARE(v.readAll(), QByteArray("the victim's own file"));
        const QString folder = LocalStorage::temporaryFolder() + QStringLiteral("/abrinak-updates");
        QCOMPARE(state->downloadedFile(), folder + QStringLiteral("/x.sh"));
        const QFileInfo info(folder);
        // These checks look at the folder really used: it must not be a link and must belong to
        // the user running the test.
        QVERIFY(!info.isSymLink());
        QCOMPARE(info.ownerId(), uint(::geteuid()));
        // QFileDevice keeps each class of user in its own hexadecimal digit, so 0x0077 selects
        // group and others. An ordinary folder of mode 0755 would leave 0x0055 here and fail.
        QCOMPARE(info.permissions() & 0x0077, QFileDevice::Permissions()); // nothing for group or others
        QCOMPARE(opener->contents, QList<QByteArray>{installer});
        QDir(shared).removeRecursively();
    }

    // Each row names one change made to the finished file between two openings. The value picks
    // the branch in the test, and "gone" is the one handled by the final else.
    void installerChangedAfterItsCheckIsNeverOpened_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("other bytes") << QStringLiteral("bytes");
        QTest::newRow("a link to the same bytes") << QStringLiteral("link");
        QTest::newRow("a second name") << QStringLiteral("hard link");
        QTest::newRow("gone") << QStringLiteral("gone");
    }
    // Three rounds on one state: the first downloads and opens, the second finds the changed file
    // and refuses it, and the third downloads it again.
    void installerChangedAfterItsCheckIsNeverOpened()
    {
        QFETCH(QString, change);
        const QString digest = site.publishInstaller(QStringLiteral("setup.bin"), installer);
        site.publish(manifestWith(directRelease({{"name", "checked.bin"}, {"sha256", digest.toStdString()}})));
        auto state = checkedState();
        awaitTask(state->startUpdate());
        QCOMPARE(state->downloadStatus(), UpdateState::UpdateDownloadStatus::completed);
        QCOMPARE(opener->files.size(), 1);
        const QString path = state->downloadedFile();
        const QString elsewhere = home.filePath(QStringLiteral("same-bytes.bin"));
        // The home folder outlives the rows, and neither QFile::copy() nor a new link replaces an
        // existing file, so the leftover of an earlier row has to go first.
        QFile::remove(elsewhere);
        if (change == QLatin1String("bytes")) {
            // Gives the owner write access, so that opening the file below does not depend on the
            // mode the download left it with.
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            QFile f(path);
            // ReadWrite does not truncate, so the 17 bytes written next replace just the
            // beginning. The size stays the same, and a check of the size alone would miss the
            // change.
            QVERIFY(f.open(QIODevice::ReadWrite));
            f.write("not the installer");
        } else if (change == QLatin1String("link")) {
            // The copy has the right bytes, so its digest would still match. The refusal must come
            // from the path having become a link.
            QVERIFY(QFile::copy(path, elsewhere));
            QVERIFY(QFile::remove(path));
            QVERIFY(QFile::link(elsewhere, path));
        } else if (change == QLatin1String("hard link")) {
            // Path and content stay as they were and only the number of names rises to two.
            // Through the second name the bytes could still be changed after a check, so this
            // counts as changed too.
            QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(elsewhere).constData()) == 0);
        } else {
            QVERIFY(QFile::remove(path));
        }

        // "نصب" from the completed state checks again, and opens nothing.
        awaitTask(state->startUpdate());
        QCOMPARE(opener->files.size(), 1);
        QCOMPARE(state->downloadStatus(), UpdateState::UpdateDownloadStatus::failed);
        QCOMPARE(state->downloadError(), QStringLiteral("فایل دانلود شده معتبر نیست."));
        QVERIFY(state->downloadedFile().isEmpty());
        // exists() follows links and is false for one whose target is missing, so isSymLink() is
        // needed as well to show that nothing is left at the path.
        QVERIFY(!QFileInfo(path).exists() && !QFileInfo(path).isSymLink());
        if (change != QLatin1String("bytes") && change != QLatin1String("gone"))
            QVERIFY(QFile::exists(elsewhere)); // a link's target is never touched
        // The retry downloads and checks afresh.
        awaitTask(state->startUpdate());
        QCOMPARE(state->downloadStatus(), UpdateState::UpdateDownloadStatus::completed);
        QCOMPARE(opener->contents.last(), installer);
    }

    void badDigestDeletesTheFile()
    {
        site.publishInstaller(QStringLiteral("setup.bin"), installer);
        // 64 hexadecimal digits are a well-formed digest, so the download does run and it is the
        // comparison afterwards that fails. A malformed digest takes the browser path instead.
        site.publish(manifestWith(directRelease({{"name", "bad.bin"}, {"sha256", std::string(64, 'a')}})));
        auto state = checkedState();
        awaitTask(state->startUpdate());
        QCOMPARE(state->downloadStatus(), UpdateState::UpdateDownloadStatus::failed);
        QCOMPARE(state->downloadError(), QStringLiteral("فایل دانلود شده معتبر نیست."));
        QVERIFY(state->downloadedFile().isEmpty());
        QVERIFY(!QFileInfo::exists(QDir(state->downloadFolder()).filePath(QStringLiteral("bad.bin"))));
        QVERIFY(opener->files.isEmpty());
        QVERIFY(notifier.cancelled.contains(UpdateState::downloadNoticeId));
        // A click on the notice then shows the dialog instead of opening anything.
        state->onNotificationSelected();
        QVERIFY(state->dialogOpen());
    }

    // The first four rows have no usable digest but an address the browser may open; the last has
    // neither. "opened" tells which of the two outcomes the test expects.
    void uncheckableInstallerGoesToTheBrowser_data()
    {
        QTest::addColumn<QString>("sha256");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opened");
        // Qt Test runs initTestCase() before the data functions, so the server already has its
        // address here.
        const QString installerUrl = site.server.url() + QStringLiteral("/setup.bin");
        QTest::newRow("none") << QString() << installerUrl << true;
        QTest::newRow("63 digits") << QString(63, QLatin1Char('a')) << installerUrl << true;
        QTest::newRow("65 digits") << QString(65, QLatin1Char('a')) << installerUrl << true;
        // 63 times "a" and one "g" make the right length of 64, so counting characters is not
        // enough to accept it.
        QTest::newRow("not hexadecimal") << QString(63, QLatin1Char('a')) + QLatin1Char('g') << installerUrl << true;
        // Nothing a browser may open: the update fails like a download.
        QTest::newRow("local address") << QString() << QStringLiteral("file:///etc/passwd") << false;
    }
    void uncheckableInstallerGoesToTheBrowser()
    {
        QFETCH(QString, sha256);
        QFETCH(QString, address);
        QFETCH(bool, opened);
        site.publishInstaller(QStringLiteral("setup.bin"), installer);
        Json file = {{"name", "unchecked.bin"}};
        // The row without a digest leaves the member out altogether instead of sending an empty
        // text.
        if (!sha256.isEmpty())
            file["sha256"] = sha256.toStdString();
        Json release = directRelease(file);
        // Replaces the server address set by directRelease() with the row's own.
        release["download"]["url"] = address.toStdString();
        site.publish(manifestWith(release));
        auto state = checkedState();
        QList<UpdateState::UpdateDownloadStatus> seen;
        // Repeats are kept, because the test asks only whether downloading ever appeared.
        connect(state.get(), &UpdateState::changed, this, [&] { seen.append(state->downloadStatus()); });
        awaitTask(state->startUpdate());

        // Never downloaded, so never opened or run.
        QVERIFY(opener->files.isEmpty());
        QVERIFY(!QFileInfo::exists(QDir(state->downloadFolder()).filePath(QStringLiteral("unchecked.bin"))));
        QVERIFY(!seen.contains(UpdateState::UpdateDownloadStatus::downloading));
        QVERIFY(state->downloadedFile().isEmpty());
        QVERIFY(downloadPercents().isEmpty());
        if (opened) {
            QCOMPARE(opener->urls, QList<QUrl>{QUrl(address)});
            QCOMPARE(state->installNotice(), QStringLiteral("فایل نصب قابل بررسی نیست؛ صفحه دانلود در مرورگر باز شد."));
            // Handing over to the browser ends in idle, not completed: there is no local file that
            // a later click could open.
            QCOMPARE(state->downloadStatus(), UpdateState::UpdateDownloadStatus::idle);
        } else {
            QVERIFY(opener->urls.isEmpty());
            QVERIFY(state->installNotice().isEmpty());
            QCOMPARE(state->downloadStatus(), UpdateState::UpdateDownloadStatus::failed);
            QCOMPARE(state->downloadError(), QStringLiteral("دانلود بهروزرسانی با خطا مواجه شد."));
        }
        // A click on a notice never opens anything either.
        state->onNotificationSelected();
        QVERIFY(opener->files.isEmpty());
    }

    // One state goes through two manifests. The first names no digest and leaves the browser
    // notice behind; the second has one, and its download must clear that notice.
    void noticeGoesWithTheNextDownload()
    {
        site.publish(manifestWith(directRelease({{"name", "later.bin"}})));
        auto state = checkedState();
        awaitTask(state->startUpdate());
        QVERIFY(!state->installNotice().isEmpty());
        // The next manifest names a digest: the download runs and the notice goes.
        const QString digest = site.publishInstaller(QStringLiteral("setup.bin"), installer);
        site.publish(manifestWith(directRelease({{"name", "later.bin"}, {"sha256", digest.toStdString()}})));
        awaitTask(state->check(false, true));
        awaitTask(state->startUpdate());
        QCOMPARE(state->downloadStatus(), UpdateState::UpdateDownloadStatus::completed);
        QVERIFY(state->installNotice().isEmpty());
        // Only the second update opened a file; the first went to the browser.
        QCOMPARE(opener->files.size(), 1);
    }

    void failedDownloadThenRetry()
    {
        // An earlier test may have left the installer on the site, and with it there the first
        // attempt would not fail.
        QFile::remove(site.folder.filePath(QStringLiteral("setup.bin")));
        // Worked out here because publishInstaller() would also put the file on the site, which
        // has to wait until the retry.
        const QString digest = QString::fromLatin1(QCryptographicHash::hash(installer, QCryptographicHash::Sha256).toHex());
        site.publish(manifestWith(directRelease({{"name", "retry.bin"}, {"sha256", digest.toStdString()}})));
        auto state = checkedState();
        awaitTask(state->startUpdate());
        QCOMPARE(state->downloadStatus(), UpdateState::UpdateDownloadStatus::failed);
        QCOMPARE(state->downloadError(), QStringLiteral("دانلود بهروزرسانی با خطا مواجه شد."));
        QVERIFY(!QFileInfo::exists(QDir(state->downloadFolder()).filePath(QStringLiteral("retry.bin"))));

        // The manifest and the state stay the same and just the file appears, so the second
        // startUpdate() starts from failed.
        site.publishInstaller(QStringLiteral("setup.bin"), installer);
        awaitTask(state->startUpdate());
        QCOMPARE(state->downloadStatus(), UpdateState::UpdateDownloadStatus::completed);
        QVERIFY(state->downloadError().isEmpty());
    }

    void largerThanAnnounced()
    {
        const QString digest = site.publishInstaller(QStringLiteral("setup.bin"), installer);
        // The digest is right and the size alone is contradicted: 1024 bytes are announced and
        // 3,145,745 are served.
        site.publish(manifestWith(directRelease({{"name", "big.bin"}, {"size", 1024}, {"sha256", digest.toStdString()}})));
        auto state = checkedState();
        awaitTask(state->startUpdate());
        QCOMPARE(state->downloadStatus(), UpdateState::UpdateDownloadStatus::failed);
        QVERIFY(!QFileInfo::exists(QDir(state->downloadFolder()).filePath(QStringLiteral("big.bin"))));
    }

    void installerThatCannotBeOpened()
    {
        const QString digest = site.publishInstaller(QStringLiteral("setup.bin"), installer);
        site.publish(manifestWith(directRelease({{"name", "x.bin"}, {"sha256", digest.toStdString()}})));
        // Makes the opener refuse files, so the download itself succeeds and only the last step
        // fails.
        opener->fileOpens = false;
        UpdateState::Options o;
        o.manifestUrl = site.manifestUrl();
        o.currentVersion = QStringLiteral("1.0.8");
        o.opener = opener;
        RecordingSnackBars snacks;
        // Built by hand, with the same options as in checkedState(), because the message is
        // expected in the snack bars.
        auto state = std::make_unique<UpdateState>(UpdateState::Services{&notifier, &navigator, &snacks}, o);
        awaitTask(state->init());
        awaitTask(state->check(false, true));
        awaitTask(state->startUpdate());
        // The file is tried once, and then the release's own address goes to the browser.
        QCOMPARE(opener->files.size(), 1);
        QCOMPARE(opener->urls, QList<QUrl>{QUrl(site.server.url() + QStringLiteral("/setup.bin"))});
        // The user is told that nothing on the desktop runs it, not the console only.
        QCOMPARE(snacks.messages, QStringList{QStringLiteral("هیچ اپلیکیشن نصب شده ایی نمی تواند این فایل را باز کند.")});
    }

    void storeReleaseOpensTheBrowser()
    {
        // Without a "type" the release counts as a store one, so nothing is downloaded and the
        // address goes straight to the browser.
        site.publish(manifestWith({{"latest_version", "1.1.0"}, {"download", {{"url", "https://example.org/abrinak"}}}}));
        auto state = checkedState();
        QSignalSpy close(state.get(), &UpdateState::dialogCloseRequested);
        state->runMainAction();
        // runMainAction() is not awaited, so the test polls for the request to close the dialog
        // before it looks at the opener.
        QTRY_COMPARE(close.size(), 1);
        QCOMPARE(opener->urls, QList<QUrl>{QUrl(QStringLiteral("https://example.org/abrinak"))});
        QCOMPARE(state->downloadStatus(), UpdateState::UpdateDownloadStatus::idle);

        // Only web addresses: a manifest cannot make the app open a local file.
        site.publish(manifestWith({{"latest_version", "1.1.0"}, {"download", {{"url", "file:///etc/passwd"}}}}));
        awaitTask(state->check(false, true));
        awaitTask(state->startUpdate());
        // Still the one address from the first half; the file address added nothing.
        QCOMPARE(opener->urls.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestUpdateDownload)
#include "test_update_download.moc"
