// The whole app as a screen-reader user and a keyboard user meet it, against the
// real local backend: every screen's accessibility tree (what the AT-SPI bridge
// reads) names every control, never by an icon's ligature, with our components'
// roles and named dialogs; and the keyboard journeys: sign in with Return, focus
// on the listing after sign-in and on the opened folder after back, the context
// sheet by Shift+F10 with a highlighted row, every settings row by Tab and Return.
#include "support/app_test_main.h"
#include "auth/auth_state.h"
#include "core/dialogs.h"
#include "core/navigator.h"
#include "core/preference_state.h"
#include "core/registry.h"
#include "drive/drive_state.h"
#include "drive/entry_cache.h"
#include "main/startup.h"
#include "support/await.h"
#include "support_accessibility.h"
#include "support_journey.h"
#include "transfers/file_upload.h"
#include "transfers/transfer_queue.h"
#include "ui/app_theme.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(AbrinakPlugin)

namespace {

DriveState *drive()
{
    return Registry::instance().get<DriveState>();
}

QQuickItem *focusItem()
{
    return appWindow() ? appWindow()->activeFocusItem() : nullptr;
}

/// The object name of the focused item or of its nearest named ancestor; for a
/// list or grid with the focus, its current row or tile.
QString focusedName()
{
    QQuickItem *focused = focusItem();
    if (focused && focused->property("currentItem").isValid())
        if (auto *current = focused->property("currentItem").value<QQuickItem *>())
            focused = current;
    for (QQuickItem *i = focused; i; i = i->parentItem())
        if (!i->objectName().isEmpty())
            return i->objectName();
    return {};
}

AppTheme *appTheme()
{
    return abrinak::engine()->singletonInstance<AppTheme *>(qmlTypeId("Abrinak", 1, 0, "Theme"));
}

/// The focus is on a row or tile of the listing (the grid names its tiles "fileTile:").
bool onAnEntry()
{
    const QString name = focusedName();
    if (qEnvironmentVariableIsSet("ABRINAK_A11Y_DUMP"))
        qInfo() << "focus" << focusItem() << name << (focusItem() ? focusItem()->property("currentIndex") : QVariant());
    return name.startsWith(QLatin1String("fileRow:")) || name.startsWith(QLatin1String("fileTile:"));
}

/// The focus is on the row or tile of this entry.
bool onEntry(qint64 id)
{
    return onAnEntry() && focusedName().section(QLatin1Char(':'), 1) == QString::number(id);
}

/// Moves the keyboard to the entry's row or tile with the arrow keys (in a right-to-
/// left grid the next tile is to the left).
bool arrowTo(qint64 id)
{
    for (Qt::Key key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Down, Qt::Key_Up})
        for (int i = 0; i < 12 && !onEntry(id); ++i)
            QTest::keyClick(appWindow(), key);
    return onEntry(id);
}

qint64 entryNamed(const QString &name)
{
    for (qint64 id : drive()->entryIds())
        if (drive()->cache()->get(id)->name == name)
            return id;
    return -1;
}

} // namespace

class TestAccessibility : public QObject
{
    Q_OBJECT
    // A folder of many entries, so a narrow window has rows under its bars.
    AppSession session{{QStringLiteral("--seed-folder"), QStringLiteral("14")}};
    QStringList problems;

    /// Walks the tree of the screen shown now and keeps what is wrong with it.
    void check(const QString &screen)
    {
        QTest::qWait(250); // transitions and the delegates' first frame
        for (const QString &p : accessibilityProblems(appWindow()))
            problems << screen + QLatin1String(": ") + p;
        saveScreenshot(QStringLiteral("a11y-") + screen);
    }

    /// Goes back one page to the sign-in page and waits until it takes input.
    static void backToLogin()
    {
        nav()->pop();
        QTRY_COMPARE(nav()->currentRoute(), QStringLiteral("login"));
        QTRY_VERIFY(topPage());
        QTest::qWait(400); // the stack ignores input while its pop transition runs
    }

    /// Opens a listing route on its own and waits for its entries.
    static void showListing(const QString &route)
    {
        nav()->pushAndClear(route);
        QTRY_VERIFY_WITH_TIMEOUT(topPage() && !drive()->isLoading() && drive()->entryCount() > 0, 20000);
    }

    static bool tabTo(const QString &name, int presses = 30)
    {
        for (int i = 0; i < presses; ++i) {
            if (focusWithin(name))
                return true;
            QTest::keyClick(appWindow(), Qt::Key_Tab);
            QTest::qWait(20);
        }
        return focusWithin(name);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(session.start());
        QTRY_COMPARE_WITH_TIMEOUT(nav()->currentRoute(), QStringLiteral("login"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(topPageLoaded(), 10000);
        QQuickWindow *w = appWindow();
        w->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(w));
    }

    void signInPages()
    {
        check(QStringLiteral("login-code"));
        // The heading and the line under it are text in the tree.
        QStringList headings;
        for (QAccessibleInterface *h : accessibleNodes(accessibleOf(appWindow()), QAccessible::Heading))
            headings << h->text(QAccessible::Name);
        QVERIFY2(headings.contains(QStringLiteral("ورود به حساب کاربری")), qPrintable(headings.join(QLatin1Char('|'))));
        QStringList texts;
        for (QAccessibleInterface *t : accessibleNodes(accessibleOf(appWindow()), QAccessible::StaticText))
            texts << t->text(QAccessible::Name);
        QVERIFY(texts.contains(QStringLiteral("شماره موبایل خود را وارد کنید تا کد ورود برایتان ارسال شود.")));
        clickItem(findVisible(QStringLiteral("passwordSegment")));
        QTRY_VERIFY(findVisible(QStringLiteral("passwordField")));
        check(QStringLiteral("login-password"));
        nav()->push(QStringLiteral("register"));
        QTRY_VERIFY_WITH_TIMEOUT(findVisible(QStringLiteral("RegisterScreen")) && topPage(), 10000);
        check(QStringLiteral("register"));
        nav()->pop();
        QTest::qWait(400);
        nav()->push(QStringLiteral("forgotPassword"));
        QTRY_VERIFY_WITH_TIMEOUT(findVisible(QStringLiteral("ForgotPasswordScreen")) && topPage(), 10000);
        check(QStringLiteral("forgot-password"));
        backToLogin();
    }

    void codePageReadsTheCodeAsOneField()
    {
        QQuickWindow *w = appWindow();
        clickItem(findVisible(QStringLiteral("otpSegment")));
        QTRY_VERIFY(findVisible(QStringLiteral("mobileField")));
        clickItem(findVisible(QStringLiteral("mobileField")));
        typeText(QStringLiteral("09121234567"));
        QTest::keyClick(w, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(nav()->currentRoute(), QStringLiteral("otpVerify"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(topPage() && focusWithin(QStringLiteral("codeInput")), 10000);
        typeText(QStringLiteral("12"));
        check(QStringLiteral("otp-verify"));
        // One field named "کد تایید" holding the digits typed so far.
        QAccessibleInterface *code = accessibleOf(focusItem());
        QVERIFY(code);
        QCOMPARE(code->role(), QAccessible::EditableText);
        QCOMPARE(code->text(QAccessible::Name), QStringLiteral("کد تایید"));
        QCOMPARE(code->text(QAccessible::Value), QStringLiteral("12"));
        backToLogin();
    }

    void passwordFieldKeepsItsTextAndErrorsAreDescriptions()
    {
        QQuickWindow *w = appWindow();
        clickItem(findVisible(QStringLiteral("passwordSegment")));
        QTRY_VERIFY(findVisible(QStringLiteral("loginButton")));
        // Submitting the empty form: each field's error is its description.
        QVERIFY(tabTo(QStringLiteral("loginButton")));
        QTest::keyClick(w, Qt::Key_Return);
        QQuickItem *email = findVisible(QStringLiteral("emailField"));
        QTRY_VERIFY(!email->property("errorText").toString().isEmpty());
        QAccessibleInterface *field = accessibleOf(email);
        QCOMPARE(field->text(QAccessible::Description), QStringLiteral("این فیلد نباید خالی باشد."));
        QVERIFY(field->state().invalid);
        check(QStringLiteral("login-errors"));

        clickItem(findVisible(QStringLiteral("emailField")));
        typeText(QString::fromLatin1(TestServer::demoEmail));
        clickItem(findVisible(QStringLiteral("passwordField")));
        typeText(QString::fromLatin1(TestServer::demoPassword));
        QAccessibleInterface *password = accessibleOf(findVisible(QStringLiteral("passwordField")));
        QVERIFY(password->state().passwordEdit);
        QVERIFY(!password->text(QAccessible::Value).contains(QString::fromLatin1(TestServer::demoPassword)));
        QVERIFY(!password->textInterface());
        QVERIFY(!field->state().invalid || !findVisible(QStringLiteral("emailField"))->property("errorText").toString().isEmpty());

        // Return on the focused button signs in; the listing then has the focus.
        QVERIFY(tabTo(QStringLiteral("loginButton")));
        QTest::keyClick(w, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(nav()->currentRoute(), QStringLiteral("/"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!drive()->isLoading() && drive()->entryCount() > 0, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(onAnEntry(), 5000);
    }

    void driveScreens()
    {
        check(QStringLiteral("home-1280"));
        appWindow()->resize(420, 800);
        QTRY_VERIFY(findVisible(QStringLiteral("bottomNav")));
        check(QStringLiteral("home-420"));
        appWindow()->resize(1280, 800);
        QTRY_VERIFY(findVisible(QStringLiteral("driveSidebar")));
        nav()->pushAndClear(QStringLiteral("/files"));
        QTRY_VERIFY_WITH_TIMEOUT(!drive()->isLoading() && drive()->entryCount() > 0, 20000);
        const qint64 folder = entryNamed(QStringLiteral("اسناد"));
        QVERIFY(folder > 0);
        nav()->push(QStringLiteral("folder"), QVariantMap{{QStringLiteral("folderId"), folder}});
        QTRY_VERIFY_WITH_TIMEOUT(topPage() && !drive()->isLoading() && drive()->entryCount() > 0, 20000);
        check(QStringLiteral("folder"));
        nav()->push(QStringLiteral("search"));
        QTRY_VERIFY(topPage());
        check(QStringLiteral("search"));
        nav()->pushAndClear(QStringLiteral("transfers"));
        QTRY_VERIFY(topPage());
        check(QStringLiteral("transfers"));
        nav()->pushAndClear(QStringLiteral("settings"));
        QTRY_VERIFY(topPage());
        check(QStringLiteral("settings"));
        showListing(QStringLiteral("/files"));
        const qint64 note = entryNamed(QStringLiteral("خوش آمدید.txt"));
        QVERIFY(note > 0);
        nav()->push(QStringLiteral("manageUsers"), QVariantMap{{QStringLiteral("entryId"), note}});
        QTRY_VERIFY(topPage());
        check(QStringLiteral("manage-users"));
        nav()->pop();
        nav()->push(QStringLiteral("shareableLink"), QVariantMap{{QStringLiteral("entryId"), note}});
        QTRY_VERIFY(topPage());
        check(QStringLiteral("shareable-link"));
        showListing(QStringLiteral("/files"));
    }

    void contextSheetByShiftF10WithAHighlightedRow()
    {
        QQuickWindow *w = appWindow();
        showListing(QStringLiteral("/files"));
        const qint64 folder = entryNamed(QStringLiteral("اسناد"));
        QTRY_VERIFY(onAnEntry());
        // To the folder's tile with the arrows, then Shift+F10.
        QVERIFY2(arrowTo(folder), qPrintable(focusedName()));
        QTest::keyClick(w, Qt::Key_F10, Qt::ShiftModifier);
        QTRY_VERIFY(findVisible(QStringLiteral("contextSheetRows")));
        QTRY_VERIFY(focusedName().startsWith(QLatin1String("action:")));
        const QString first = focusedName();
        QTest::keyClick(w, Qt::Key_Down);
        QTRY_VERIFY(focusedName() != first);
        // The focused row shows it: tinted and ringed, unlike the row it left.
        QQuickItem *row = findVisible(focusedName());
        QQuickItem *left = findVisible(first);
        QVERIFY(row && left);
        QVERIFY(row->property("background").value<QQuickItem *>()->property("color")
                != left->property("background").value<QQuickItem *>()->property("color"));
        QAccessibleInterface *sheet = accessibleOf(findVisible(QStringLiteral("contextSheetContent"))->parentItem());
        QCOMPARE(sheet->role(), QAccessible::Dialog);
        QVERIFY(!sheet->text(QAccessible::Name).isEmpty());
        check(QStringLiteral("context-sheet"));
        // Escape closes it and gives the keyboard back to the row.
        QTest::keyClick(w, Qt::Key_Escape);
        QTRY_VERIFY(!findVisible(QStringLiteral("contextSheetRows")));
        QTRY_VERIFY(onEntry(folder));
    }

    void backPutsTheFocusOnTheFolderOpened()
    {
        QQuickWindow *w = appWindow();
        const qint64 folder = entryNamed(QStringLiteral("اسناد"));
        QVERIFY(onEntry(folder));
        QTest::keyClick(w, Qt::Key_Return);
        QTRY_COMPARE(nav()->currentRoute(), QStringLiteral("folder"));
        QTRY_VERIFY_WITH_TIMEOUT(topPage() && !drive()->isLoading() && drive()->entryCount() > 0, 20000);
        QTRY_VERIFY(onAnEntry());
        QVERIFY(!onEntry(folder));
        QTest::keyClick(w, Qt::Key_Left, Qt::AltModifier);
        QTRY_COMPARE(nav()->currentRoute(), QStringLiteral("/files"));
        QTRY_VERIFY_WITH_TIMEOUT(onEntry(folder), 5000);
        // The listing changed twice: its rows still read top to bottom (Qt's own
        // order follows the reuse of delegates and came out reversed).
        QQuickItem *view = focusItem();
        while (view && view->objectName() != QLatin1String("fileList") && view->objectName() != QLatin1String("fileGrid"))
            view = view->parentItem();
        QVERIFY(view);
        QAccessibleInterface *list = accessibleOf(view);
        QVERIFY(list->childCount() > 2);
        QStringList order;
        for (int i = 1; i < list->childCount(); ++i) {
            const QRect a = list->child(i - 1)->rect(), b = list->child(i)->rect();
            QVERIFY2(a.top() < b.top() || (a.top() == b.top() && a.right() > b.right()),
                     qPrintable(describe(list->child(i - 1)) + QLatin1String(" before ") + describe(list->child(i))));
            QCOMPARE(list->indexOfChild(list->child(i)), i);
        }
    }

    void narrowListKeepsTheFocusedRowAboveTheBars()
    {
        // A short narrow window: the last rows would sit under the bottom bar and the
        // floating button; the keyboard row is scrolled clear of them.
        QQuickWindow *w = appWindow();
        const qint64 folder = focusedName().section(QLatin1Char(':'), 1).toLongLong();
        const qint64 many = entryNamed(QStringLiteral("bench-listing"));
        QVERIFY(many > 0);
        nav()->push(QStringLiteral("folder"), QVariantMap{{QStringLiteral("folderId"), many}});
        QTRY_VERIFY_WITH_TIMEOUT(topPage() && !drive()->isLoading() && drive()->entryCount() >= 14, 20000);
        w->resize(420, 640);
        QTRY_VERIFY(findVisible(QStringLiteral("bottomNav")));
        QTRY_VERIFY(onAnEntry());
        QQuickItem *bar = findVisible(QStringLiteral("bottomNav"));
        QQuickItem *fab = findVisible(QStringLiteral("uploadFab"));
        QVERIFY(bar && fab);
        // Above the bar and the floating button over it.
        const qreal barTop = std::min(bar->mapToScene(QPointF(0, 0)).y(), fab->mapToScene(QPointF(0, 0)).y());
        for (int i = 0; i < drive()->entryCount(); ++i) {
            QTest::keyClick(w, Qt::Key_Down);
            QTest::qWait(30);
            QQuickItem *row = findVisible(focusedName());
            QVERIFY(row);
            QVERIFY2(row->mapToScene(QPointF(0, row->height())).y() <= barTop + 0.5, qPrintable(focusedName()));
        }
        saveScreenshot(QStringLiteral("a11y-narrow-last-row"));
        w->resize(1280, 800);
        QTRY_VERIFY(findVisible(QStringLiteral("driveSidebar")));
        QTest::keyClick(w, Qt::Key_Left, Qt::AltModifier);
        QTRY_COMPARE(nav()->currentRoute(), QStringLiteral("/files"));
        QTRY_VERIFY_WITH_TIMEOUT(onAnEntry(), 5000);
        QVERIFY(arrowTo(folder));
    }

    void dialogsAreNamedAndTakeTheFocus()
    {
        QQuickWindow *w = appWindow();
        const QString folderRow = focusedName();
        QVERIFY(onAnEntry());
        // F2: the name dialog, its field focused; Escape gives the row its focus back.
        QTest::keyClick(w, Qt::Key_F2);
        QTRY_VERIFY(focusWithin(QStringLiteral("entryNameField")));
        check(QStringLiteral("rename-dialog"));
        QTest::keyClick(w, Qt::Key_Escape);
        QTRY_VERIFY(!findVisible(QStringLiteral("entryNameField")));
        QTRY_COMPARE(focusedName(), folderRow);
        // Delete: the confirmation.
        QTest::keyClick(w, Qt::Key_Delete);
        QTRY_VERIFY(findVisible(QStringLiteral("confirmationCancel")));
        QTRY_VERIFY(focusWithin(QStringLiteral("confirmationCancel")) || focusWithin(QStringLiteral("confirmationConfirm")));
        check(QStringLiteral("delete-confirmation"));
        QTest::keyClick(w, Qt::Key_Escape);
        QTRY_VERIFY(!findVisible(QStringLiteral("confirmationCancel")));
        QTRY_COMPARE(focusedName(), folderRow);
        // A message dialog has no title: its message names it.
        Dialogs::instance()->showMessageDialog(QStringLiteral("پیام آزمایشی"));
        QTRY_VERIFY(findVisible(QStringLiteral("messageContinue")));
        check(QStringLiteral("message-dialog"));
        QStringList dialogs;
        for (QAccessibleInterface *d : accessibleNodes(accessibleOf(w), QAccessible::Dialog))
            dialogs << d->text(QAccessible::Name);
        QVERIFY2(dialogs.contains(QStringLiteral("پیام آزمایشی")), qPrintable(dialogs.join(QLatin1Char('|'))));
        QTest::keyClick(w, Qt::Key_Escape);
        QTRY_VERIFY(!findVisible(QStringLiteral("messageContinue")));
    }

    void everySettingsRowByTabAndReturn()
    {
        QQuickWindow *w = appWindow();
        nav()->pushAndClear(QStringLiteral("settings"));
        QTRY_VERIFY(topPage());
        QTest::qWait(300);
        // Tab through the page once round: every row in reading order.
        QStringList seen;
        for (int i = 0; i < 40; ++i) {
            QTest::keyClick(w, Qt::Key_Tab);
            const QString name = focusedName();
            if (!seen.isEmpty() && name == seen.first())
                break;
            seen << name;
            if (QQuickItem *item = findVisible(name)) {
                // Scrolled into view when the Tab reaches it.
                const QPointF inWindow = item->mapToScene(QPointF(0, item->height()));
                QVERIFY2(inWindow.y() <= w->height() + 0.5, qPrintable(name));
            }
        }
        for (const char *row : {"signOutRow", "sharedNotificationRow", "downloadFolderRow", "openDownloadFolder",
                                "changeDownloadFolder", "clearCacheRow", "themeRow", "versionRow", "deleteAccountRow"})
            QVERIFY2(seen.contains(QString::fromLatin1(row)), qPrintable(QString::fromLatin1(row) + QLatin1String(" not in ") + seen.join(QLatin1Char(' '))));
        // Reading order: the rows come top to bottom.
        const int signOut = seen.indexOf(QStringLiteral("signOutRow"));
        QVERIFY(signOut < seen.indexOf(QStringLiteral("clearCacheRow")));
        QVERIFY(seen.indexOf(QStringLiteral("clearCacheRow")) < seen.indexOf(QStringLiteral("themeRow")));
        QVERIFY(seen.indexOf(QStringLiteral("themeRow")) < seen.indexOf(QStringLiteral("deleteAccountRow")));
        // Within a row, the row first, then its button at the end side.
        QVERIFY(seen.indexOf(QStringLiteral("downloadFolderRow")) < seen.indexOf(QStringLiteral("openDownloadFolder")));

        // Return on a row acts: the cache row clears the cache.
        QVERIFY(tabTo(QStringLiteral("clearCacheRow")));
        QTest::keyClick(w, Qt::Key_Return);
        QTRY_VERIFY(findVisible(QStringLiteral("snackMessage")));
        // The theme row opens its dialog with the focus inside; Return on "تاریک" picks it.
        QVERIFY(tabTo(QStringLiteral("themeRow")));
        QTest::keyClick(w, Qt::Key_Return);
        QTRY_VERIFY(findVisible(QStringLiteral("themeOption_dark")));
        QTRY_VERIFY(focusedName().startsWith(QLatin1String("themeOption_")));
        check(QStringLiteral("theme-dialog"));
        QVERIFY(tabTo(QStringLiteral("themeOption_dark"), 6));
        QTest::keyClick(w, Qt::Key_Return);
        QTRY_VERIFY(!findVisible(QStringLiteral("themeOption_dark")));
        QTRY_VERIFY(appTheme()->dark());
        QTRY_COMPARE(focusedName(), QStringLiteral("themeRow"));
        QCOMPARE(w->color(), PaletteColors::dark().background);
        check(QStringLiteral("settings-dark"));
    }

    void previewAndTransfersRead()
    {
        // A text file: its preview is read-only text; the transfer of an upload reads
        // its name, direction, status and progress, its button "لغو :name".
        QTemporaryDir files;
        const QString path = files.filePath(QStringLiteral("یادداشت.txt"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("سلام\n");
        f.close();
        auto *queue = Registry::instance().get<TransferQueue>();
        bool done = false;
        auto c = connect(queue, &TransferQueue::uploadCompleted, this, [&](FileEntryPtr) { done = true; });
        awaitTask(queue->addUpload(FileUpload(path, std::nullopt)));
        QTRY_VERIFY_WITH_TIMEOUT(done, 30000);
        disconnect(c);
        nav()->pushAndClear(QStringLiteral("transfers"));
        QTRY_VERIFY(topPage() && !findAllVisibleWithPrefix(QStringLiteral("transferRow:")).isEmpty());
        QAccessibleInterface *row = accessibleOf(findAllVisibleWithPrefix(QStringLiteral("transferRow:")).first());
        QCOMPARE(row->text(QAccessible::Name), QStringLiteral("\u2068یادداشت.txt\u2069"));
        QVERIFY2(row->text(QAccessible::Description).startsWith(QStringLiteral("آپلود")), qPrintable(describe(row)));
        QCOMPARE(row->text(QAccessible::Value), QStringLiteral("100%"));
        QAccessibleInterface *cancel = accessibleOf(findVisible(QStringLiteral("cancelTransfer")));
        QCOMPARE(cancel->text(QAccessible::Name), QStringLiteral("لغو \u2068یادداشت.txt\u2069"));
        check(QStringLiteral("transfers-dark"));

        showListing(QStringLiteral("/files"));
        const qint64 note = entryNamed(QStringLiteral("خوش آمدید.txt"));
        QTRY_VERIFY(onAnEntry());
        check(QStringLiteral("files-dark"));
        QVERIFY2(arrowTo(note), qPrintable(focusedName()));
        QTest::keyClick(appWindow(), Qt::Key_Return);
        QTRY_COMPARE(nav()->currentRoute(), QStringLiteral("filePreview"));
        QQuickItem *text = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((text = findVisible(QStringLiteral("previewText"))), 20000);
        QAccessibleInterface *preview = accessibleOf(text);
        QVERIFY(!preview->state().editable);
        QVERIFY(preview->state().readOnly);
        check(QStringLiteral("preview-dark"));
    }

    void everyMainScreenDark()
    {
        // Still dark: the main screens, narrow and wide, then the sign-in pages after
        // signing out, whose logo is the light one on the dark page.
        QQuickWindow *w = appWindow();
        QVERIFY(appTheme()->dark());
        showListing(QStringLiteral("/"));
        check(QStringLiteral("home-1280-dark"));
        w->resize(420, 800);
        QTRY_VERIFY(findVisible(QStringLiteral("bottomNav")));
        check(QStringLiteral("home-420-dark"));
        QTRY_VERIFY(onAnEntry());
        QTest::keyClick(w, Qt::Key_Menu);
        QTRY_VERIFY(findVisible(QStringLiteral("contextSheetRows")));
        check(QStringLiteral("context-sheet-420-dark"));
        QTest::keyClick(w, Qt::Key_Escape);
        QTRY_VERIFY(!findVisible(QStringLiteral("contextSheetRows")));
        w->resize(1280, 800);
        QTRY_VERIFY(findVisible(QStringLiteral("driveSidebar")));
        nav()->push(QStringLiteral("search"));
        QTRY_VERIFY(topPage());
        check(QStringLiteral("search-dark"));
        showListing(QStringLiteral("/files"));
        const qint64 note = entryNamed(QStringLiteral("خوش آمدید.txt"));
        nav()->push(QStringLiteral("manageUsers"), QVariantMap{{QStringLiteral("entryId"), note}});
        QTRY_VERIFY(topPage());
        check(QStringLiteral("manage-users-dark"));
        nav()->pop();
        nav()->push(QStringLiteral("shareableLink"), QVariantMap{{QStringLiteral("entryId"), note}});
        QTRY_VERIFY(topPage());
        check(QStringLiteral("shareable-link-dark"));
        showListing(QStringLiteral("/files"));
        QTRY_VERIFY(onAnEntry());
        QTest::keyClick(w, Qt::Key_F2);
        QTRY_VERIFY(focusWithin(QStringLiteral("entryNameField")));
        check(QStringLiteral("rename-dialog-dark"));
        QTest::keyClick(w, Qt::Key_Escape);
        QTRY_VERIFY(!findVisible(QStringLiteral("entryNameField")));

        Registry::instance().get<AuthState>()->logout();
        QTRY_COMPARE_WITH_TIMEOUT(nav()->currentRoute(), QStringLiteral("login"), 10000);
        QTRY_VERIFY(topPage());
        QCOMPARE(w->color(), PaletteColors::dark().background);
        check(QStringLiteral("login-1280-dark"));
        // Narrow, the logo stands on the page itself.
        w->resize(420, 800);
        QTRY_VERIFY(findVisible(QStringLiteral("pageLogo")));
        QVERIFY(findVisible(QStringLiteral("pageLogo"))->property("source").toString().contains(QLatin1String("logo-light")));
        check(QStringLiteral("login-420-dark"));
        // Back to light: the dark logo on the light page.
        Registry::instance().get<PreferenceState>()->setThemeMode(PreferenceState::ThemeMode::light);
        QTRY_VERIFY(!appTheme()->dark());
        QVERIFY(findVisible(QStringLiteral("pageLogo"))->property("source").toString().contains(QLatin1String("logo-dark")));
        check(QStringLiteral("login-420-light"));
        w->resize(1280, 800);
        QTest::qWait(300);
        check(QStringLiteral("login-1280-light"));
    }

    void noScreenHasAccessibilityProblems()
    {
        QVERIFY2(problems.isEmpty(), qPrintable(QLatin1String("\n") + problems.join(QLatin1Char('\n'))));
    }

    void cleanupTestCase() { session.stopApp(); }
};

ABRINAK_APP_TEST_MAIN(TestAccessibility)
#include "test_accessibility.moc"
