// The settings page and the update dialog in the running app against the local
// backend (its account website offering a newer version): what the page shows,
// that a cancelled folder chooser changes nothing, and the dialog's forms. With
// ABRINAK_SCREENSHOT_DIR set, pictures of both go there.
#include "support/app_test_main.h"
#include "support/app_window.h"
#include "auth/auth_state.h"
#include "core/dialogs.h"
#include "core/download_location.h"
#include "core/navigator.h"
#include "core/registry.h"
#include "settings/settings_sections.h"
#include "main/startup.h"
#include "support/await.h"
#include "support/fake_desktop_opener.h"
#include "support/file_dialogs.h"
#include "support/http_fixture.h"
#include "support/test_server.h"
#include "core/preference_state.h"
#include "updates/update_state.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QPushButton>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Drives the whole app in one process against a local backend and reads the results from the
// visible QML items and the app's shared objects. The slots share one running app and run in
// declaration order, each building on what the one before left: the update dialog is closed before
// the next slot checks for versions, the settings slot signs in, and the menu tile relies on the
// last published version. An update is offered by rewriting update.json in the directory the
// server hands out, then awaiting a check. Waiting macros are used wherever the interface follows
// a state change later.
Q_IMPORT_QML_PLUGIN(AbrinakPlugin)

namespace {

// Builds the update document for one release under the "linux" key. The keys of extra are merged
// into that release, so {"latest_version": "1.2.0"} replaces 1.1.0 and leaves the download and
// file entries as they are.
Json manifest(const QString &siteUrl, const Json &extra = Json::object())
{
    Json release = {{"latest_version", "1.1.0"},
                    {"release_notes", Json::array({"بارگذاری سریع تر پوشه های بزرگ", "رفع خطای ادامه دانلود"})},
                    {"download", {{"type", "direct"}, {"url", (siteUrl + QStringLiteral("/abrinak-1.1.0.bin")).toStdString()}}},
                    // A digest, so the main button downloads (it never reaches the desktop's browser here).
                    {"file", {{"name", "abrinak-1.1.0.bin"}, {"size", 48 * 1024 * 1024}, {"sha256", std::string(64, 'e')}}}};
    // update() replaces whole top-level keys and does not merge nested objects: an extra
    // "download" would drop the type along with the url. The slow download below therefore edits
    // its nested url in the finished document.
    release.update(extra);
    return Json{{"linux", release}};
}

} // namespace

class TestSettingsScreen : public QObject
{
    Q_OBJECT
    QTemporaryDir home;
    // Declared before server, whose initializer reads site.path(): members are built in
    // declaration order.
    QTemporaryDir site;
    TestServer server{{QStringLiteral("--account-site-dir"), site.path()}};
    FakeDesktopOpener desktop;

    // Truncating lets a shorter document replace a longer one without leftovers. The app sees the
    // new content only at its next check, so callers await check() afterwards.
    void publish(const Json &m)
    {
        QFile f(site.filePath(QStringLiteral("update.json")));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(dumpJson(m));
    }
    // Looked up on each call because the registry may have no UpdateState while the app is still
    // starting; the first wait below tests for null before using it.
    static UpdateState *updates() { return Registry::instance().get<UpdateState>(); }

private Q_SLOTS:
    // The order matters: the environment must be set before the app reads its paths, the server
    // must run before its URL can go into the manifest, and the manifest must be in place before
    // startApp, whose automatic check looks for it.
    void initTestCase()
    {
        qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_DOWNLOAD_DIR", home.filePath(QStringLiteral("Downloads")).toUtf8());
        qputenv("TMPDIR", home.filePath(QStringLiteral("tmp")).toUtf8());
        // Pointing TMPDIR at a directory does not create it, and temporary files cannot be made in
        // a missing one.
        QDir().mkpath(home.filePath(QStringLiteral("tmp")));
        QVERIFY(server.start());
        publish(manifest(server.url()));
        // The registry does not take ownership: desktop is a member of the test and is still alive
        // when cleanupTestCase shuts the app down. Links the app opens are recorded in
        // desktop.opened instead of starting a browser.
        Registry::instance().provideUnowned<DesktopOpener>(&desktop);
        abrinak::StartOptions o;
        o.configPath = server.writeConfig();
        abrinak::startApp(*qApp, o);
        // The engine may not exist yet, and it has no root object until the main QML file has
        // loaded; appWindow() is used only after both are there.
        QTRY_VERIFY_WITH_TIMEOUT(abrinak::engine() && !abrinak::engine()->rootObjects().isEmpty(), 10000);
        appWindow()->resize(1280, 800);
    }
    void cleanupTestCase()
    {
        abrinak::shutdownApp();
    }

    void updateDialogOpensByItself()
    {
        // The automatic check after the first frame finds 1.1.0 and opens the dialog once.
        QTRY_VERIFY_WITH_TIMEOUT(updates() && updates()->dialogOpen(), 10000);
        // The dialog's state can change before its items are visible, so the first item is waited
        // for. The other two belong to the same form and are checked at once.
        QTRY_VERIFY(findVisible(QStringLiteral("updateMain")));
        QVERIFY(findVisible(QStringLiteral("updateSkip")));
        QVERIFY(findVisible(QStringLiteral("updateLater")));
        saveScreenshot(QStringLiteral("update-dialog-optional"));

        // Downloading: the installer is missing, so the download fails and says so.
        QMetaObject::invokeMethod(findVisible(QStringLiteral("updateMain")), "clicked");
        // The manifest names a file that was never put into the site directory, so this download
        // ends in failed without any special server answer.
        QTRY_COMPARE(updates()->downloadStatus(), UpdateState::UpdateDownloadStatus::failed);
        QTRY_VERIFY(findVisible(QStringLiteral("updateError")));
        saveScreenshot(QStringLiteral("update-dialog-failed"));

        // Required: no skip, no later, and a tap outside does not close it.
        publish(manifest(server.url(), {{"force_update", true}}));
        // Awaiting the check means the new manifest has been taken in; only the redrawing of the
        // open dialog is left to wait for.
        awaitTask(updates()->check(false, true));
        QTRY_VERIFY(!findVisible(QStringLiteral("updateLater")));
        QVERIFY(!findVisible(QStringLiteral("updateSkip")));
        QTest::mouseClick(appWindow(), Qt::LeftButton, {}, QPoint(5, 5));
        QTest::keyClick(appWindow(), Qt::Key_Escape);
        // A wrongly accepted click or Escape might close the dialog a moment later. The pause
        // gives that time to happen, since checking at once could pass too early.
        QTest::qWait(100);
        QVERIFY(updates()->dialogOpen());
        saveScreenshot(QStringLiteral("update-dialog-required"));

        // Downloading: an installer whose answer does not come yet.
        HttpFixture slow(HttpFixture::neverAnswers());
        // Built without force_update, so the dialog is an optional one again and the Escape at the
        // end may close it.
        Json pending = manifest(server.url());
        pending["linux"]["download"]["url"] = (slow.url() + QStringLiteral("/abrinak-1.1.0.bin")).toStdString();
        publish(pending);
        awaitTask(updates()->check(false, true));
        QMetaObject::invokeMethod(findVisible(QStringLiteral("updateMain")), "clicked");
        QTRY_VERIFY(updates()->isDownloading());
        QTRY_VERIFY(findVisible(QStringLiteral("updateProgress")));
        // During a download the main button stays visible but cannot be pressed a second time.
        QVERIFY(!findVisible(QStringLiteral("updateMain"))->isEnabled());
        saveScreenshot(QStringLiteral("update-dialog-downloading"));

        QTest::keyClick(appWindow(), Qt::Key_Escape); // an optional one closes with Escape
        QTRY_VERIFY(!updates()->dialogOpen());
    }

    void closedDialogFollowsNewVersions()
    {
        // Checks that bring other versions and notes while the dialog is closed, each
        // followed by resizes of the window: the closed dialog's layout must not keep
        // rows of the version before.
        for (const char *version : {"1.2.0", "1.3.0"}) {
            // The notes carry the version, so text kept from 1.2.0 would be recognisable once
            // 1.3.0 is shown.
            Json m = manifest(server.url(), {{"latest_version", version},
                                             {"release_notes", Json::array({std::string("note of ") + version, "second"})}});
            // Placed beside "linux" at the top of the document. The extra argument of manifest()
            // reaches only the release inside it.
            m["settings"] = {{"check_on_start", false}};
            publish(m);
            awaitTask(updates()->check(false, true));
            QCOMPARE(updates()->latestVersion(), QString::fromLatin1(version));
            QVERIFY(!updates()->dialogOpen());
            // Narrow, middle and wide, ending at the width the other slots expect. The short wait
            // lets each layout pass run before the next resize.
            for (const int width : {420, 900, 1280}) {
                appWindow()->resize(width, 800);
                QTest::qWait(50);
            }
        }
        updates()->showUpdateDialog();
        QTRY_VERIFY(findVisible(QStringLiteral("updateNotes")));
        // The whole text is compared, so a row left from an earlier version fails the test: ["note
        // of 1.3.0", "second"] must give exactly two bulleted lines.
        QCOMPARE(findVisible(QStringLiteral("updateNotes"))->property("text").toString(),
                 QStringLiteral("• note of 1.3.0\n• second"));
        QVERIFY(findVisible(QStringLiteral("updateFileSize")));
        QTest::keyClick(appWindow(), Qt::Key_Escape);
        QTRY_VERIFY(!updates()->dialogOpen());
    }

    void settingsPage()
    {
        AuthState *auth = Registry::instance().get<AuthState>();
        Json form = {{"email", TestServer::demoEmail}, {"password", TestServer::demoPassword}};
        awaitTask(auth->login(form));
        // An empty path selects the default folder, which the check for the hidden reset button
        // depends on.
        DownloadLocation::instance()->set(QString());
        // Clears the stack to the root first, so the settings page lies directly above "/"
        // whatever was open before.
        Navigator::instance()->pushAndClear(QStringLiteral("/"));
        Navigator::instance()->push(QStringLiteral("settings"));
        QTRY_VERIFY(findVisible(QStringLiteral("signOutRow")));
        QQuickItem *box = findVisible(QStringLiteral("sharedNotificationBox"));
        QVERIFY(box);
        QTRY_VERIFY(box->isEnabled()); // loading ended
        // This account has stored no choice about the notification yet, and without one the box is
        // ticked.
        QVERIFY(box->property("checked").toBool());
        QVERIFY(findVisible(QStringLiteral("changeDownloadFolder")));
        QVERIFY(!findVisible(QStringLiteral("resetDownloadFolder"))); // the default folder
        QVERIFY(findVisible(QStringLiteral("deleteAccountRow")));

        // The desktop's folder chooser: a window of its own (never inside the app's,
        // under its overlay), in Persian. Cancelled, it changes nothing and says nothing.
        const auto openChooser = [&]() -> QFileDialog * {
            // The click returns while the chooser is still open, so its window is polled for, up
            // to five seconds. The result is nullptr when none appears, which both callers check
            // before using it.
            QMetaObject::invokeMethod(findVisible(QStringLiteral("changeDownloadFolder")), "clicked");
            return QTest::qWaitFor([] { return shownFileDialog() != nullptr; }, 5000) ? shownFileDialog() : nullptr;
        };
        QFileDialog *chooser = openChooser();
        QVERIFY(chooser);
        QVERIFY(chooser->isWindow());
        QVERIFY(chooser->windowHandle() != appWindow());
        QCOMPARE(chooser->windowTitle(), QStringLiteral("انتخاب پوشه دانلود"));
        QCOMPARE(chooser->fileMode(), QFileDialog::Directory);
        // The button's text is compared rather than its role, to show that the chooser's own
        // buttons are translated too and not just its title.
        QVERIFY(!chooser->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->text().contains(u"Cancel"));
        QCOMPARE(chooser->layoutDirection(), Qt::RightToLeft);
        chooser->reject();
        QTRY_VERIFY(!shownFileDialog());
        // Gives a late message or folder change time to show up before the checks that nothing
        // happened.
        QTest::qWait(100);
        QVERIFY(!DownloadLocation::instance()->isCustom());
        QVERIFY(Dialogs::instance()->snackMessage().isEmpty());
        QVERIFY(!findVisible(QStringLiteral("resetDownloadFolder")));
        // A folder chosen: set, said, and the reset button shows.
        const QString chosen = home.filePath(QStringLiteral("chosen"));
        // The chooser is in directory mode and accepts only a folder that exists.
        QDir().mkpath(chosen);
        chooser = openChooser();
        QVERIFY(chooser);
        chooser->setDirectory(home.path());
        chooser->selectFile(chosen);
        // QFileDialog declares accept() protected. Calling it by name goes through the slot of
        // QDialog and still reaches the override.
        QMetaObject::invokeMethod(chooser, "accept");
        QTRY_COMPARE(DownloadLocation::instance()->get(), chosen);
        QTRY_VERIFY(findVisible(QStringLiteral("resetDownloadFolder")));
        QMetaObject::invokeMethod(findVisible(QStringLiteral("resetDownloadFolder")), "clicked");
        QTRY_VERIFY(!DownloadLocation::instance()->isCustom());
        // Removes the message of the folder change, so the later check for the missing browser
        // cannot meet an old one.
        Dialogs::instance()->hideSnackBar();

        // The theme dialog: cancelling keeps the mode, a choice shows on the row.
        auto *preferences = Registry::instance().get<PreferenceState>();
        const auto before = preferences->themeMode();
        QMetaObject::invokeMethod(findVisible(QStringLiteral("themeRow")), "clicked");
        QTRY_VERIFY(findVisible(QStringLiteral("chooseThemeCancel")));
        saveScreenshot(QStringLiteral("settings-theme-dialog"));
        QMetaObject::invokeMethod(findVisible(QStringLiteral("chooseThemeCancel")), "clicked");
        QTRY_VERIFY(!findVisible(QStringLiteral("chooseThemeCancel")));
        QCOMPARE(preferences->themeMode(), before);
        QMetaObject::invokeMethod(findVisible(QStringLiteral("themeRow")), "clicked");
        QTRY_VERIFY(findVisible(QStringLiteral("themeOption_light")));
        QMetaObject::invokeMethod(findVisible(QStringLiteral("themeOption_light")), "clicked");
        QTRY_COMPARE(preferences->themeMode(), PreferenceState::ThemeMode::light);
        QCOMPARE(findVisible(QStringLiteral("themeRow"))->property("subtitle").toString(), QStringLiteral("روشن"));
        QTRY_VERIFY(!findVisible(QStringLiteral("chooseThemeCancel")));

        // The about menu's links open their pages in the browser.
        const QStringList pages{QStringLiteral("pages/terms"), QStringLiteral("pages/privacy"), QStringLiteral("pages/contact")};
        for (int i = 0; i < pages.size(); ++i) {
            // Emptied for each link because the whole list is compared: one click must open
            // exactly one page.
            desktop.opened.clear();
            QQuickItem *link = findVisible(QStringLiteral("aboutLink%1").arg(i));
            QVERIFY(link);
            QMetaObject::invokeMethod(link, "clicked");
            // The menu's actions are relative, so "pages/terms" is expected as the server's URL, a
            // slash and that path.
            QTRY_COMPARE(desktop.opened, QList<QUrl>{QUrl(server.url() + QLatin1Char('/') + pages.at(i))});
        }
        // No browser on the desktop: said on screen.
        desktop.answer = false;
        QMetaObject::invokeMethod(findVisible(QStringLiteral("aboutLink0")), "clicked");
        QTRY_COMPARE(Dialogs::instance()->snackMessage(), AboutSectionState::noBrowserMessage);
        // The opener is shared by the whole class, so it is set back to succeeding.
        desktop.answer = true;
        Dialogs::instance()->hideSnackBar();

        saveScreenshot(QStringLiteral("settings-1280x800"));
        appWindow()->resize(420, 800);
        QTest::qWait(100);
        saveScreenshot(QStringLiteral("settings-420x800"));
        appWindow()->resize(1280, 800);
    }

    void menuTileForms()
    {
        // The drive frame places the tile; here both forms sit on a plain card.
        QQmlComponent component(abrinak::engine());
        // The component is compiled with the app's own engine, so the tiles use the same module
        // and shared state as the running app. The high z keeps the card above the page.
        component.setData("import QtQuick\nimport Abrinak\n"
                          "Rectangle { width: 320; height: 140; color: Theme.surface; z: 2000\n"
                          "  Column { anchors.fill: parent; anchors.margins: 8\n"
                          "    UpdateMenuTile { objectName: 'drawerTile'; width: parent.width }\n"
                          "    UpdateMenuTile { objectName: 'sidebarTile'; width: parent.width; dense: true } } }",
                          QUrl(QStringLiteral("qrc:/tile-test.qml")));
        QObject *made = component.create();
        // Creation gives null when the QML text does not compile; the component's error string
        // then says why.
        QVERIFY2(made, qPrintable(component.errorString()));
        auto *card = qobject_cast<QQuickItem *>(made);
        // A visual parent is what puts the item into the window's scene; without one it would not
        // be drawn or found as visible.
        card->setParentItem(appWindow()->contentItem());
        card->setProperty("LayoutMirroring.enabled", true);
        // Still true from the 1.3.0 manifest that an earlier slot published.
        QVERIFY(updates()->updateAvailable());
        QTRY_VERIFY(findVisible(QStringLiteral("drawerTile")));
        QCOMPARE(findVisible(QStringLiteral("drawerTile"))->property("titleText").toString(), QStringLiteral("بهروزرسانی برنامه"));
        QVERIFY(findVisible(QStringLiteral("sidebarTile"))->height() < findVisible(QStringLiteral("drawerTile"))->height());
        saveScreenshot(QStringLiteral("update-menu-tile"));
        // create() leaves the object to its caller, and a visual parent does not own it.
        delete made;
    }
};

ABRINAK_APP_TEST_MAIN(TestSettingsScreen)
#include "test_settings_screen.moc"
