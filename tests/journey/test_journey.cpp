// The whole app as the program starts it, against the real local backend and
// with the keychain on a private session bus: sign in by keyboard alone, reach
// the home listing, then use the frame: the layout switch across 900 keeps the
// listing and the selection, the selection bar and the context sheet.
#include "support/app_test_main.h"
#include "auth/auth_state.h"
#include "core/dialogs.h"
#include "core/navigator.h"
#include "core/registry.h"
#include "drive/drive_state.h"
#include "drive/entry_cache.h"
#include "support_journey.h"

#include <QApplication>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// A statically linked QML plugin registers itself only when something refers to it; without this
// import the engine could not find the module's types.
Q_IMPORT_QML_PLUGIN(AbrinakPlugin)

class TestJourney : public QObject
{
    Q_OBJECT
    AppSession session;

    /// Waits for the focus to reach the item, pressing Tab when the page has not
    /// handed its focus on by itself.
    static bool reachByTab(const QString &name)
    {
        // The focus is checked before each Tab, so a page that focuses the item itself gets no key
        // that would move the focus past it. With eight waits of up to 500 ms, a miss takes about
        // four seconds.
        for (int i = 0; i < 8; ++i) {
            if (QTest::qWaitFor([&] { return focusWithin(name); }, 500))
                return true;
            QTest::keyClick(appWindow(), Qt::Key_Tab);
        }
        // The eighth Tab comes after the last wait, so its effect is looked at once more here.
        return focusWithin(name);
    }
    static DriveState *drive() { return Registry::instance().get<DriveState>(); }

private Q_SLOTS:
    // Qt Test runs this before the other slots and skips them if it fails. The slots then run in
    // declaration order and build on each other: each takes over the window, session and listing
    // the one before it left, so they cannot be reordered freely.
    void initTestCase()
    {
        QVERIFY(session.start());
        // Route and page are waited for separately, because a changed route alone does not show
        // that the page has loaded. The long limits leave room for a slow start.
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->currentRoute(), QStringLiteral("login"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(topPageLoaded(), 10000);
    }

    // Leaves the app signed in on "/" with a loaded listing, which the following slots take for
    // granted.
    void signInByKeyboardReachesTheHomeListing()
    {
        QQuickWindow *w = appWindow();
        QVERIFY(w);
        w->requestActivate();
        // Key presses depend on the focus inside the active window, so nothing is typed before the
        // activation has come through.
        QVERIFY(QTest::qWaitForWindowActive(w));
        // The code form comes first, with the focus in the mobile field.
        QVERIFY(reachByTab(QStringLiteral("mobileField")));
        QTRY_VERIFY(focusWithin(QStringLiteral("mobileField")));
        typeText(QStringLiteral("09121234567"));
        // Return submits the form from within the field; no button is clicked in the whole
        // sign-in.
        QTest::keyClick(w, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->currentRoute(), QStringLiteral("otpVerify"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(findVisible(QStringLiteral("codeInput")), 10000);
        QVERIFY(reachByTab(QStringLiteral("codeInput")));
        // No Return follows the code: a complete entry has to lead to the home route by itself.
        typeText(QString::fromLatin1(TestServer::otpCode));
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->currentRoute(), QStringLiteral("/"), 20000);
        QVERIFY(Registry::instance().get<AuthState>()->hasUser());
        QTRY_VERIFY_WITH_TIMEOUT(findVisible(QStringLiteral("HomeScreen")), 10000);
        QVERIFY(findVisible(QStringLiteral("helloWidget")));
        QVERIFY(findVisible(QStringLiteral("driveSidebar"))); // 1280 wide
        // The part after "sidebar:" names the destination. The tile name is passed as the failure
        // message, so a failing run tells which one was missing.
        for (const char *tile : {"sidebar:/", "sidebar:starred", "sidebar:transfers", "sidebar:offline", "sidebar:trash",
                                 "sidebar:settings", "sidebarLogout", "upgradeButton"})
            QVERIFY2(findVisible(QString::fromLatin1(tile)), tile);
        QCOMPARE(drive()->activePage()->kind(), QStringLiteral("root"));
        // Both halves are needed: "not loading" also holds before a load has begun, and the entry
        // count rules that moment out.
        QTRY_VERIFY_WITH_TIMEOUT(!drive()->isLoading() && drive()->entryCount() > 0, 20000);
        saveScreenshot(QStringLiteral("home-1280"));
    }

    // Needs the loaded listing from the sign-in. Ends with the first entry still selected and the
    // window back at 1280.
    void layoutSwitchKeepsListingAndSelection()
    {
        QQuickWindow *w = appWindow();
        DriveState *d = drive();
        // Kept as a value, so the later comparisons check the same ids in the same order against
        // the listing from before the resizing.
        const QList<qint64> listed = d->entryIds();
        QVERIFY(!listed.isEmpty());
        d->toggleEntryId(listed.first());
        QTRY_VERIFY(findVisible(QStringLiteral("selectionAppBar")));
        saveScreenshot(QStringLiteral("selection-1280"));
        // 899 is the last narrow width and 900, used further down, the first wide one, so the two
        // resizes pin the switch to the exact pixel.
        w->resize(899, 800);
        QTRY_VERIFY(findVisible(QStringLiteral("bottomNav")));
        // Not waited for: as soon as the bottom bar shows, the sidebar must be gone already. The
        // way back at 900 is checked likewise with the roles swapped.
        QVERIFY(!findVisible(QStringLiteral("driveSidebar")));
        QVERIFY(findVisible(QStringLiteral("uploadFab")));
        QVERIFY(findVisible(QStringLiteral("selectionAppBar")));
        QCOMPARE(d->entryIds(), listed);
        // Compares the whole selection, so an extra selected entry fails as well as a lost one.
        QCOMPARE(d->selectedEntryIds(), QList<qint64>{listed.first()});
        w->resize(900, 800);
        QTRY_VERIFY(findVisible(QStringLiteral("driveSidebar")));
        QVERIFY(!findVisible(QStringLiteral("bottomNav")));
        QCOMPARE(d->entryIds(), listed);
        QCOMPARE(d->selectedEntryIds(), QList<qint64>{listed.first()});
        w->resize(1280, 800);
    }

    void selectionBarAndContextSheet()
    {
        QQuickWindow *w = appWindow();
        DriveState *d = drive();
        // Drops the selection left by the layout test. With the first entry still selected, the
        // two toggles below would remove it and add the second, giving one selected entry instead
        // of two.
        d->deselectAll();
        QVERIFY(d->entryCount() >= 2);
        // Two entries: the count, and the sheet offers only multi-entry actions.
        d->toggleEntryId(d->entryIds().at(0));
        d->toggleEntryId(d->entryIds().at(1));
        QTRY_VERIFY(findVisible(QStringLiteral("selectionMove")));
        QQuickItem *title = findVisible(QStringLiteral("selectionTitle"));
        QVERIFY(title);
        QQuickItem *more = findVisible(QStringLiteral("selectionMore"));
        QVERIFY(more);
        QVERIFY(title->property("text").toString().contains(QStringLiteral("2")));
        clickItem(more);
        QQuickItem *rows = nullptr;
        QTRY_VERIFY((rows = findVisible(QStringLiteral("contextSheetRows"))));
        QStringList names;
        // Seven is the length of "action:", so a row named "action:download" adds "download" to
        // the list.
        for (QQuickItem *row : findAllVisibleWithPrefix(QStringLiteral("action:")))
            names.append(row->objectName().mid(7));
        QVERIFY(!names.contains(QStringLiteral("preview")));
        QVERIFY(!names.contains(QStringLiteral("rename")));
        QVERIFY(names.contains(QStringLiteral("download")));
        // Ties the sheet's height to the rows found: 57 for each and 50 besides, so five rows give
        // 57 * 5 + 50 = 335. A change of row height or padding has to be made here too.
        QCOMPARE(findVisible(QStringLiteral("contextSheetContent"))->height(), 57.0 * names.size() + 50);
        saveScreenshot(QStringLiteral("context-sheet-1280"));
        // Escape closes the sheet; the next Escape clears the selection.
        QTest::keyClick(w, Qt::Key_Escape);
        QTRY_VERIFY(!findVisible(QStringLiteral("contextSheetRows")));
        // Checked right after the sheet has gone, to show that the first Escape was used up by the
        // sheet and did not reach the selection.
        QVERIFY(d->selectionMode());
        QTest::keyClick(w, Qt::Key_Escape);
        QTRY_VERIFY(!d->selectionMode());
        // Neither Escape may count as a step back, so the route is still home.
        QCOMPARE(Navigator::instance()->currentRoute(), QStringLiteral("/"));
    }

    void ctrlFOpensSearchAndSidebarSwitches()
    {
        QQuickWindow *w = appWindow();
        QTest::keyClick(w, Qt::Key_F, Qt::ControlModifier);
        QTRY_COMPARE(Navigator::instance()->currentRoute(), QStringLiteral("search"));
        QTRY_VERIFY(findVisible(QStringLiteral("typeSuggestions")));
        saveScreenshot(QStringLiteral("search-1280"));
        // Escape in the empty search field goes back.
        QTRY_VERIFY(findVisible(QStringLiteral("searchField")) && focusWithin(QStringLiteral("searchField")));
        QTest::keyClick(w, Qt::Key_Escape);
        QTRY_COMPARE(Navigator::instance()->currentRoute(), QStringLiteral("/"));
        // Back from search the files are there: home lists the root's rows, and so
        // does "فایل ها", reached and pressed by keyboard.
        const auto rowsShown = [] {
            // Looks at the state and at the screen together: the drive can hold the root's entries
            // while the view still shows old results or the empty notice. Nothing is captured, as
            // the helpers are static or free functions.
            return drive()->activePage()->hash() == QStringLiteral("root") && !drive()->isLoading()
                && drive()->entryCount() > 0 && !findAllVisibleWithPrefix(QStringLiteral("fileRow:")).isEmpty()
                && !findVisible(QStringLiteral("noResults"));
        };
        QTRY_VERIFY_WITH_TIMEOUT(rowsShown(), 10000);
        // Lets the transition back from search finish, so that the Tabs below are not lost.
        QTest::qWait(400);
        bool onFiles = false;
        // The assignment inside the condition ends the loop as soon as the row has the focus,
        // before another Tab could leave it. Sixty is an upper bound that keeps a focus trap from
        // hanging the test.
        for (int i = 0; i < 60 && !(onFiles = focusWithin(QStringLiteral("sidebar:/files"))); ++i)
            QTest::keyClick(w, Qt::Key_Tab);
        QVERIFY2(onFiles, "Tab reaches the sidebar's files row");
        QTest::keyClick(w, Qt::Key_Return);
        QTRY_COMPARE(Navigator::instance()->currentRoute(), QStringLiteral("/files"));
        QTRY_VERIFY_WITH_TIMEOUT(rowsShown(), 10000);
        // The rows are checked a second time after a pause, so a late reply that empties or
        // replaces the listing is caught.
        QTest::qWait(500);
        QVERIFY(rowsShown());
        saveScreenshot(QStringLiteral("files-after-search-1280"));
        // The same round trip, now started from "/files": Escape must return to the page the
        // search was opened from, not to home.
        QTest::keyClick(w, Qt::Key_F, Qt::ControlModifier);
        QTRY_COMPARE(Navigator::instance()->currentRoute(), QStringLiteral("search"));
        QTRY_VERIFY(findVisible(QStringLiteral("searchField")) && focusWithin(QStringLiteral("searchField")));
        QTest::keyClick(w, Qt::Key_Escape);
        QTRY_COMPARE(Navigator::instance()->currentRoute(), QStringLiteral("/files"));
        QTRY_VERIFY_WITH_TIMEOUT(rowsShown(), 10000);
        // The sidebar: another destination clears the stack; the current one does nothing.
        QTRY_VERIFY(findVisible(QStringLiteral("sidebar:starred")));
        QTest::qWait(400); // the stack ignores input while its pop transition runs
        clickItem(findVisible(QStringLiteral("sidebar:starred")));
        // The whole stack is compared, so "/files" left underneath would fail even though the
        // current route is right.
        QTRY_COMPARE(Navigator::instance()->stack(), QStringList{QStringLiteral("starred")});
        QTRY_VERIFY(findVisible(QStringLiteral("sidebar:/")));
        clickItem(findVisible(QStringLiteral("sidebar:/")));
        QTRY_COMPARE(Navigator::instance()->stack(), QStringList{QStringLiteral("/")});
        QTRY_VERIFY(findVisible(QStringLiteral("sidebar:/")));
        clickItem(findVisible(QStringLiteral("sidebar:/")));
        // A second push would give two "/" entries; the stack must still hold one.
        QCOMPARE(Navigator::instance()->stack(), QStringList{QStringLiteral("/")});
    }

    // Leaves a folder named "journey" in the listing and the window at 1280.
    void createFolderThroughTheAddSheetByKeyboard()
    {
        QQuickWindow *w = appWindow();
        DriveState *d = drive();
        QTRY_VERIFY(findVisible(QStringLiteral("addButton")));
        QTest::qWait(300);
        clickItem(findVisible(QStringLiteral("addButton")));
        QTRY_VERIFY(findVisible(QStringLiteral("newFolderRow")));
        QVERIFY(findVisible(QStringLiteral("pickFilesRow")));
        saveScreenshot(QStringLiteral("add-sheet-1280"));
        // The first row has the focus: Enter opens the name dialog with the field focused.
        QTRY_VERIFY(focusWithin(QStringLiteral("newFolderRow")));
        QTest::keyClick(w, Qt::Key_Return);
        QTRY_VERIFY(focusWithin(QStringLiteral("entryNameField")));
        typeText(QStringLiteral("journey"));
        saveScreenshot(QStringLiteral("name-dialog-1280"));
        // Read before Return, which starts the creation. If it is 5, the count must be 6 after the
        // first attempt and still 6 after the refused one.
        const int before = d->entryCount();
        QTest::keyClick(w, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!findVisible(QStringLiteral("entryNameField")), 10000);
        // Compared without waiting: the new entry has to be in the listing by the time the dialog
        // closes.
        QCOMPARE(d->entryCount(), before + 1);
        bool listed = false;
        // The listing gives ids only, so names come from the cache, which must hold an entry for
        // each id looked up. After a match the remaining lookups are skipped.
        for (qint64 id : d->entryIds())
            listed = listed || d->cache()->get(id)->name == QLatin1String("journey");
        QVERIFY(listed);
        // The same name again: the server's message shows under the field, the dialog stays.
        clickItem(findVisible(QStringLiteral("addButton")));
        QTRY_VERIFY(focusWithin(QStringLiteral("newFolderRow")));
        QTest::keyClick(w, Qt::Key_Return);
        QTRY_VERIFY(focusWithin(QStringLiteral("entryNameField")));
        typeText(QStringLiteral("journey"));
        QTest::keyClick(w, Qt::Key_Return);
        // The message arrives with the server's reply, so the property is read again until it
        // matches or ten seconds have passed.
        QTRY_COMPARE_WITH_TIMEOUT(findVisible(QStringLiteral("entryNameField"))->property("errorText").toString(),
                                  QStringLiteral("پوشه ای با این نام وجود دارد."), 10000);
        // The refused name stays in the field, ready to be corrected.
        QCOMPARE(findVisible(QStringLiteral("entryNameField"))->property("text").toString(), QStringLiteral("journey"));
        saveScreenshot(QStringLiteral("name-dialog-error-1280"));
        QTest::keyClick(w, Qt::Key_Escape);
        QTRY_VERIFY(!findVisible(QStringLiteral("entryNameField")));
        QCOMPARE(d->entryCount(), before + 1);
    }

    void bottomBarReplacesDestinations()
    {
        QQuickWindow *w = appWindow();
        // 420 lies well below 900, so the bottom bar and the drawer take the sidebar's place.
        w->resize(420, 800);
        QTRY_VERIFY(findVisible(QStringLiteral("bottom:recent")));
        QTest::qWait(300);
        clickItem(findVisible(QStringLiteral("menuButton")));
        QTRY_VERIFY(findVisible(QStringLiteral("drawerLogout")));
        saveScreenshot(QStringLiteral("drawer-420"));
        QTest::keyClick(w, Qt::Key_Escape);
        QTRY_VERIFY(!findVisible(QStringLiteral("drawerLogout")));
        QTest::qWait(300);
        clickItem(findVisible(QStringLiteral("bottom:recent")));
        // Like the sidebar, the bar replaces the stack: "recent" stands alone, with no "/" beneath
        // it.
        QTRY_COMPARE(Navigator::instance()->stack(), QStringList{QStringLiteral("recent")});
        QTRY_VERIFY(findVisible(QStringLiteral("bottom:/")));
        clickItem(findVisible(QStringLiteral("bottom:/")));
        QTRY_COMPARE(Navigator::instance()->stack(), QStringList{QStringLiteral("/")});
        // More than one entry is required because entries 0 and 1 are selected next.
        QTRY_VERIFY_WITH_TIMEOUT(!drive()->isLoading() && drive()->entryCount() > 1, 20000);
        saveScreenshot(QStringLiteral("home-420"));
        drive()->toggleEntryId(drive()->entryIds().at(0));
        drive()->toggleEntryId(drive()->entryIds().at(1));
        QTRY_VERIFY(findVisible(QStringLiteral("selectionMore")));
        saveScreenshot(QStringLiteral("selection-420"));
        QTest::qWait(300);
        clickItem(findVisible(QStringLiteral("selectionMore")));
        QTRY_VERIFY(findVisible(QStringLiteral("contextSheetRows")));
        saveScreenshot(QStringLiteral("context-sheet-420"));
        QTest::keyClick(w, Qt::Key_Escape);
        QTRY_VERIFY(!findVisible(QStringLiteral("contextSheetRows")));
        // The picker test selects by toggling and expects the wide layout, so the selection and
        // the width are both reset.
        drive()->deselectAll();
        w->resize(1280, 800);
    }

    void pickerOpensFromTheSelectionAndBackEndsIt()
    {
        QQuickWindow *w = appWindow();
        DriveState *d = drive();
        QTRY_VERIFY_WITH_TIMEOUT(!d->isLoading() && d->entryCount() > 0, 20000);
        d->toggleEntryId(d->entryIds().at(0));
        QTRY_VERIFY(findVisible(QStringLiteral("selectionMove")));
        QTest::qWait(300);
        clickItem(findVisible(QStringLiteral("selectionMove")));
        QTRY_COMPARE(Navigator::instance()->currentRoute(), QStringLiteral("destinationPicker"));
        QTRY_VERIFY(findVisible(QStringLiteral("moveHereButton")));
        QVERIFY(findVisible(QStringLiteral("copyHereButton")));
        QTRY_VERIFY_WITH_TIMEOUT(!d->isLoading(), 20000);
        saveScreenshot(QStringLiteral("picker-1280"));
        // Nothing is checked at this width; it serves the screenshot, and the wide layout returns
        // before the key press.
        w->resize(420, 800);
        saveScreenshot(QStringLiteral("picker-420"));
        w->resize(1280, 800);
        // Alt+Left is the keyboard's way back, taken here without choosing move or copy.
        QTest::keyClick(w, Qt::Key_Left, Qt::AltModifier);
        QTRY_COMPARE(Navigator::instance()->currentRoute(), QStringLiteral("/"));
        QTRY_VERIFY(!d->selectionMode()); // leaving the picker clears the remembered entries and the selection
    }

    // Has to stay the last test slot, since it ends the session the others use.
    void signOutAsksFirst()
    {
        // The sidebar's and the drawer's "خروج" ask as the settings row does; only a
        // confirmation signs out.
        QQuickWindow *w = appWindow();
        AuthState *auth = Registry::instance().get<AuthState>();
        Dialogs *dialogs = Dialogs::instance();
        // Reached by keyboard first: on a short window the sidebar scrolls to it.
        const auto press = [](const QString &tile) {
            // A failed check in a lambda returns from the lambda alone, so the caller carries on
            // to its own checks while the test is already marked as failed.
            QQuickItem *item = findVisible(tile);
            QVERIFY(item);
            item->forceActiveFocus(Qt::TabFocusReason);
            // Gives the scrolling time to settle, so the click lands where the item finally is.
            QTest::qWait(100);
            clickItem(item);
        };
        // Expects to start on "/" with no question open, and leaves both that way. It takes the
        // tile's name, so sidebar and drawer go through the same checks.
        const auto askAndCancel = [&](const QString &tile) {
            QTest::qWait(300);
            press(tile);
            // An id of 0 means that no question is open.
            QTRY_VERIFY(dialogs->confirmationId() != 0);
            QCOMPARE(dialogs->confirmationTitle(), QStringLiteral("خروج"));
            QVERIFY(auth->hasUser());
            // The answer names the question by its id and goes straight to Dialogs, without a
            // click on a button.
            dialogs->answerConfirmation(dialogs->confirmationId(), false);
            QTRY_COMPARE(dialogs->confirmationId(), 0);
            // A sign-out started by mistake gets a moment to take effect before the user and the
            // route are checked.
            QTest::qWait(100);
            QVERIFY(auth->hasUser());
            QCOMPARE(Navigator::instance()->currentRoute(), QStringLiteral("/"));
        };
        QTRY_VERIFY(findVisible(QStringLiteral("sidebarLogout")));
        askAndCancel(QStringLiteral("sidebarLogout"));
        w->resize(420, 800);
        QTRY_VERIFY(findVisible(QStringLiteral("menuButton")));
        QTest::qWait(300);
        clickItem(findVisible(QStringLiteral("menuButton")));
        QTRY_VERIFY(findVisible(QStringLiteral("drawerLogout")));
        askAndCancel(QStringLiteral("drawerLogout"));
        w->resize(1280, 800);
        QTRY_VERIFY(findVisible(QStringLiteral("sidebarLogout")));
        QTest::qWait(300);
        press(QStringLiteral("sidebarLogout"));
        QTRY_VERIFY(dialogs->confirmationId() != 0);
        dialogs->answerConfirmation(dialogs->confirmationId(), true);
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->currentRoute(), QStringLiteral("login"), 10000);
    }

    void cleanupTestCase() { session.stopApp(); }
};

// The .moc include below is needed because a class with Q_OBJECT is defined in this source file
// and not in a header.
ABRINAK_APP_TEST_MAIN(TestJourney)
#include "test_journey.moc"
