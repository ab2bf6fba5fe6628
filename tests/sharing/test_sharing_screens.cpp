// The two sharing screens in the running app against the local backend, right to
// left: addresses typed, pasted and backspaced in the real field, shared, a level
// changed in the sheet; a link made with a date from the picker driven by the
// keyboard. Screenshots at 1280×800 and 420×800 go to $ABRINAK_TEST_SCREENSHOTS.
#include "support/app_test_main.h"
#include "support/app_window.h"
#include "auth/auth_state.h"
#include "core/dialogs.h"
#include "core/navigator.h"
#include "core/registry.h"
#include "drive/drive_state.h"
#include "drive/entry_cache.h"
#include "main/startup.h"
#include "sharing/jalali_month_model.h"
#include "sharing/manage_entry_users_state.h"
#include "sharing/shareable_link_state.h"
#include "support/await.h"
#include "support/screen_rig.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QUrlQuery>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// A statically linked QML plugin must be named in the program like this, or its types are not
// registered and the first import of them fails.
Q_IMPORT_QML_PLUGIN(AbrinakPlugin)

namespace {

/// Pictures of the window go to $ABRINAK_TEST_SCREENSHOTS when it is set.
void shoot(const QString &name)
{
    saveScreenshot(name, "ABRINAK_TEST_SCREENSHOTS", 250);
}

/// Takes the mailto: addresses the share button opens, instead of a mail program.
class MailtoCatcher : public QObject
{
    Q_OBJECT
public:
    // Grows by one for each address opened, so the test can tell one click from two.
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl &url) { opened.append(url); }
};

// Looks through the entries the drive lists at the moment and returns the first with that name, or
// null. It neither loads nor waits, so the drive must have finished loading; callers check the
// result before using it.
FileEntryPtr cachedByName(const QString &name)
{
    DriveState *drive = Registry::instance().get<DriveState>();
    for (qint64 id : drive->entryIds()) {
        const FileEntryPtr e = drive->cache()->get(id);
        // A listed id may have no entry in the cache, so the pointer is tested before the name is
        // read.
        if (e && e->name == name)
            return e;
    }
    return nullptr;
}

} // namespace

class TestSharingScreens : public QObject
{
    Q_OBJECT
    ScreenRig rig;

    // Pushes the route with its entry id and waits for a page to be on top, because the page may
    // not exist yet when push returns.
    QQuickItem *open(const QString &route, qint64 entryId)
    {
        nav()->push(route, QVariantMap{{QStringLiteral("entryId"), entryId}});
        QQuickItem *page = nullptr;
        // The macro returns without a value on failure, which only a lambda allows in a function
        // that returns a pointer.
        [&] { QTRY_VERIFY((page = topPage()) != nullptr); }();
        return page;
    }

    ShareableLinkState *openLinkScreen(const FileEntryPtr &file)
    {
        QQuickItem *page = open(QStringLiteral("shareableLink"), file->id);
        return page ? page->findChild<ShareableLinkState *>() : nullptr;
    }

    // Resizing is asynchronous, so the new width is awaited first. The short pause after it lets
    // the layout settle before items are clicked or pictured.
    void resize(int w, int h)
    {
        appWindow()->resize(w, h);
        QTRY_COMPARE(appWindow()->width(), w);
        QTest::qWait(150);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(rig.start({.activate = true}));
        QTRY_VERIFY(Registry::instance().get<AuthState>()->user().has_value());
        DriveState *drive = Registry::instance().get<DriveState>();
        QTRY_VERIFY_WITH_TIMEOUT(!drive->isLoading() && drive->entryCount() > 0, 10000);
    }

    void cleanupTestCase()
    {
        rig.stop();
    }

    void theHintMakesRoomForTheTypedAddress()
    {
        // The field's hint stayed drawn over the first address typed (its
        // visibility was not told to change until a chip was made).
        const FileEntryPtr folder = cachedByName(QStringLiteral("اسناد"));
        QVERIFY(folder);
        open(QStringLiteral("manageUsers"), folder->id);
        QTRY_COMPARE(appWindow()->activeFocusItem()->objectName(), QStringLiteral("emailChipsField"));
        QVERIFY(findVisible(QStringLiteral("emailChipsHint")));
        typeText(QStringLiteral("sara@"));
        QTRY_VERIFY(!findVisible(QStringLiteral("emailChipsHint")));
        // Erased again: the hint is back.
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(appWindow(), Qt::Key_Backspace);
        QTRY_VERIFY(findVisible(QStringLiteral("emailChipsHint")));
        nav()->maybePop();
        QVERIFY(rig.settledOn(QStringLiteral("/")));
    }

    void manageUsers()
    {
        const FileEntryPtr folder = cachedByName(QStringLiteral("تصاویر"));
        QVERIFY(folder);
        QQuickItem *page = open(QStringLiteral("manageUsers"), folder->id);
        auto *state = page->findChild<ManageEntryUsersState *>();
        QVERIFY(state);
        QCOMPARE(state->entryId(), folder->id);
        QCOMPARE(findVisible(QStringLiteral("sharingSubtitle"))->property("text").toString(), QStringLiteral("اشتراک گذاری پوشه"));
        QTRY_COMPARE(appWindow()->activeFocusItem()->objectName(), QStringLiteral("emailChipsField"));

        // A comma and Enter end chips; one backspace removes the last chip.
        typeText(QStringLiteral("sara@abrinak.test,"));
        QTRY_COMPARE(findAllVisible(QStringLiteral("emailChip")).size(), 1);
        typeText(QStringLiteral("typo@example.com"));
        QTest::keyClick(appWindow(), Qt::Key_Return);
        QTRY_COMPARE(findAllVisible(QStringLiteral("emailChip")).size(), 2);
        QTest::keyClick(appWindow(), Qt::Key_Backspace);
        QTRY_COMPARE(findAllVisible(QStringLiteral("emailChip")).size(), 1);
        QCOMPARE(state->chips()->chips(), QStringList{QStringLiteral("sara@abrinak.test")});
        // A pasted pair makes two chips (the second equal to the first: one).
        QGuiApplication::clipboard()->setText(QStringLiteral("guest@example.com, sara@abrinak.test"));
        QTest::keyClick(appWindow(), Qt::Key_V, Qt::ControlModifier);
        QTRY_COMPARE(findAllVisible(QStringLiteral("emailChip")).size(), 2);
        // Not an address: a chip all the same, with the hint; the backend decides.
        typeText(QStringLiteral("nobody "));
        QTRY_VERIFY(findVisible(QStringLiteral("emailChipsError")));
        QTRY_COMPARE(findAllVisible(QStringLiteral("emailChip")).size(), 3);
        resize(1280, 800);
        shoot(QStringLiteral("manage-users-chips-1280x800"));
        QQuickItem *shareButton = findVisible(QStringLiteral("shareButton"));
        clickItem(shareButton);
        // The backend's answer is shown; the chips stay for fixing.
        QTRY_VERIFY_WITH_TIMEOUT(Dialogs::instance()->snackMessage().contains(QStringLiteral("nobody")), 10000);
        QTRY_VERIFY(!state->loading());
        QCOMPARE(state->people().size(), 1);
        QCOMPARE(findAllVisible(QStringLiteral("emailChip")).size(), 3);
        Dialogs::instance()->hideSnackBar();
        // The odd chip's delete mark removes it.
        clickItem(findAllVisible(QStringLiteral("chipDelete")).last());
        QTRY_COMPARE(findAllVisible(QStringLiteral("emailChip")).size(), 2);
        QCOMPARE(state->chips()->typedText(), QString());

        // The newcomers' level, then share.
        clickItem(findVisible(QStringLiteral("initialPermissionButton")));
        QTRY_VERIFY(findVisible(QStringLiteral("level_download")));
        clickItem(findVisible(QStringLiteral("level_download")));
        QTRY_COMPARE(state->newUsersLevel(), QStringLiteral("download"));
        QQuickItem *share = findVisible(QStringLiteral("shareButton"));
        QVERIFY(share->isEnabled());
        clickItem(share);
        QTRY_COMPARE_WITH_TIMEOUT(state->people().size(), 3, 10000);
        QTRY_COMPARE(Dialogs::instance()->snackMessage(), QStringLiteral("شخص اضافه شد."));
        QTRY_COMPARE(findAllVisible(QStringLiteral("emailChip")).size(), 0);
        QVERIFY(!share->isEnabled());
        QTRY_COMPARE(findAllVisible(QStringLiteral("currentPermissionText")).size(), 3);
        // The owner's row and nobody else's lacks the removal control.
        QCOMPARE(findAllVisible(QStringLiteral("removeUserButton")).size(), 2);
        Dialogs::instance()->hideSnackBar();
        shoot(QStringLiteral("manage-users-1280x800"));
        resize(420, 800);
        shoot(QStringLiteral("manage-users-420x800"));

        // A person's row opens the sheet; the current level only closes it.
        QQuickItem *saraRow = nullptr;
        for (QQuickItem *t : findAllVisible(QStringLiteral("currentPermissionText"))) {
            if (t->property("text").toString() == QStringLiteral("می تواند دانلود کند"))
                saraRow = t;
        }
        QVERIFY(saraRow);
        clickItem(saraRow);
        QTRY_VERIFY(findVisible(QStringLiteral("changeUserPermissionSheetContent")));
        shoot(QStringLiteral("permission-sheet-420x800"));
        clickItem(findVisible(QStringLiteral("sheetLevel_edit")));
        QTRY_VERIFY(!findVisible(QStringLiteral("changeUserPermissionSheetContent")));
        QTRY_COMPARE(Dialogs::instance()->snackMessage(), QStringLiteral("دسترسی بروز شد."));

        // Removal asks first through the app's confirmation dialog: cancel, then confirm.
        Dialogs *dialogs = Dialogs::instance();
        for (const bool confirm : {false, true}) {
            // The closing dialog's dim layer takes presses until it has faded.
            QQuickItem *remove = findAllVisible(QStringLiteral("removeUserButton")).last();
            QTRY_VERIFY_WITH_TIMEOUT((clickItem(remove), QTest::qWait(50), dialogs->confirmationId() != 0), 5000);
            QCOMPARE(dialogs->confirmationTitle(), QStringLiteral("حذف کاربر"));
            QCOMPARE(dialogs->confirmationMessage(), QStringLiteral("آیا مطمین به حذف به این کاربر هستید؟"));
            QCOMPARE(dialogs->confirmationConfirmText(), QStringLiteral("حذف"));
            dialogs->answerConfirmation(dialogs->confirmationId(), confirm);
            QTRY_COMPARE(dialogs->confirmationId(), 0);
        }
        QTRY_COMPARE_WITH_TIMEOUT(state->people().size(), 2, 10000);
        QTRY_COMPARE(dialogs->snackMessage(), QStringLiteral("کاربر حذف شد."));
        resize(1280, 800);
        nav()->pop();
    }

    void shareableLink()
    {
        const FileEntryPtr file = cachedByName(QStringLiteral("خوش آمدید.txt"));
        QVERIFY(file);
        ShareableLinkState *state = openLinkScreen(file);
        QVERIFY(state);
        QTRY_VERIFY(state->fetched());
        QTRY_VERIFY(findVisible(QStringLiteral("linkForm")));
        QCOMPARE(findVisible(QStringLiteral("submitLinkButton"))->property("text").toString(), QStringLiteral("ساخت"));
        QVERIFY(!findVisible(QStringLiteral("copyLinkButton"))->isEnabled());
        QVERIFY(!findVisible(QStringLiteral("expiryField")));

        clickItem(findVisible(QStringLiteral("expiryBox")));
        QTRY_VERIFY(findVisible(QStringLiteral("expiryField")));
        clickItem(findVisible(QStringLiteral("expiryField")));
        QTRY_VERIFY(state->picker()->selectedDate().isValid());
        QTRY_VERIFY(findVisible(QStringLiteral("jalaliDatePickerContent")));
        QTRY_COMPARE(appWindow()->activeFocusItem()->objectName(), QStringLiteral("pickerGrid"));
        shoot(QStringLiteral("date-picker-1280x800"));
        // Right to left: the left arrow is the next day; down a week; Enter picks.
        QTest::keyClick(appWindow(), Qt::Key_Left);
        QTest::keyClick(appWindow(), Qt::Key_Down);
        QCOMPARE(state->picker()->selectedDate(), QDate::currentDate().addDays(8));
        QTest::keyClick(appWindow(), Qt::Key_Return);
        QTRY_VERIFY(!findVisible(QStringLiteral("jalaliDatePickerContent")));
        const QDate day = QDate::currentDate().addDays(8);
        QCOMPARE(findVisible(QStringLiteral("expiryField"))->property("text").toString(), JalaliMonthModel::dateText(day));

        clickItem(findVisible(QStringLiteral("allowDownloadBox")));
        QTRY_VERIFY(state->allowDownload());
        clickItem(findVisible(QStringLiteral("passwordBox")));
        QTRY_VERIFY(findVisible(QStringLiteral("passwordField")));
        clickItem(findVisible(QStringLiteral("passwordField")));
        typeText(QStringLiteral("pass1234"));
        clickItem(findVisible(QStringLiteral("submitLinkButton")));
        QTRY_VERIFY_WITH_TIMEOUT(state->hasLink(), 10000);
        QTRY_COMPARE(Dialogs::instance()->snackMessage(), QStringLiteral("لینک ساخته شد"));
        QVERIFY(state->link()->hasPassword());
        QCOMPARE(state->link()->expiresAt->toLocalTime(), day.startOfDay());
        QTRY_COMPARE(findVisible(QStringLiteral("submitLinkButton"))->property("text").toString(), QStringLiteral("بروز رسانی"));
        QVERIFY(findVisible(QStringLiteral("copyLinkButton"))->isEnabled());
        Dialogs::instance()->hideSnackBar();
        shoot(QStringLiteral("shareable-link-1280x800"));
        resize(420, 800);
        shoot(QStringLiteral("shareable-link-420x800"));
        clickItem(findVisible(QStringLiteral("expiryField")));
        QTRY_VERIFY(findVisible(QStringLiteral("jalaliDatePickerContent")));
        QTRY_COMPARE(appWindow()->activeFocusItem()->objectName(), QStringLiteral("pickerGrid"));
        shoot(QStringLiteral("date-picker-420x800"));
        // Escape cancels: the field empties.
        QTest::keyClick(appWindow(), Qt::Key_Escape);
        QTRY_VERIFY(!findVisible(QStringLiteral("jalaliDatePickerContent")));
        QCOMPARE(findVisible(QStringLiteral("expiryField"))->property("text").toString(), QString());
        resize(1280, 800);

        // Copy puts the public address on the clipboard; share opens it as a new mail.
        const QString address = rig.server.url() + QStringLiteral("/drive/s/") + state->link()->hash;
        clickItem(findVisible(QStringLiteral("copyLinkButton")));
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), address);
        QTRY_COMPARE(Dialogs::instance()->snackMessage(), QStringLiteral("کپی باموفیت انجام شد."));
        MailtoCatcher mail;
        QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &mail, "open");
        clickItem(findVisible(QStringLiteral("shareLinkButton")));
        QTRY_COMPARE(mail.opened.size(), 1);
        QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
        const QUrlQuery mailQuery(mail.opened.first());
        QCOMPARE(mailQuery.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), file->name);
        QCOMPARE(mailQuery.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded), address);

        // Delete asks nothing; the form empties and the label goes back.
        clickItem(findVisible(QStringLiteral("deleteLinkButton")));
        QTRY_VERIFY_WITH_TIMEOUT(!state->hasLink(), 10000);
        QTRY_COMPARE(Dialogs::instance()->snackMessage(), QStringLiteral("لینک حذف شد"));
        QTRY_COMPARE(findVisible(QStringLiteral("submitLinkButton"))->property("text").toString(), QStringLiteral("ساخت"));
        QVERIFY(!findVisible(QStringLiteral("copyLinkButton"))->isEnabled());
        QVERIFY(!findVisible(QStringLiteral("expiryField")));
        QVERIFY(!findVisible(QStringLiteral("passwordField")));
    }

    void aTickedPasswordBoxWantsAPassword()
    {
        // Ticking "نیازمند رمز" and saving with nothing typed used to make an open
        // link while the box still showed it as protected.
        const FileEntryPtr file = cachedByName(QStringLiteral("خوش آمدید.txt"));
        QVERIFY(file);
        ShareableLinkState *state = openLinkScreen(file);
        QVERIFY(state);
        QTRY_VERIFY(state->fetched());
        QVERIFY(!state->hasLink());
        clickItem(findVisible(QStringLiteral("passwordBox")));
        QTRY_VERIFY(findVisible(QStringLiteral("passwordField")));
        clickItem(findVisible(QStringLiteral("submitLinkButton")));
        QTRY_COMPARE(Dialogs::instance()->snackMessage(), QStringLiteral("لطفا رمز لینک را وارد کنید."));
        QTRY_COMPARE(appWindow()->activeFocusItem()->objectName(), QStringLiteral("passwordField"));
        QTest::qWait(300);
        QVERIFY(!state->hasLink());
        QVERIFY(!state->loading());
        // Typed and erased again counts as nothing typed.
        typeText(QStringLiteral("x"));
        QTest::keyClick(appWindow(), Qt::Key_Backspace);
        clickItem(findVisible(QStringLiteral("submitLinkButton")));
        QTest::qWait(300);
        QVERIFY(!state->hasLink());
        // With a password the link is made, protected.
        clickItem(findVisible(QStringLiteral("passwordField")));
        typeText(QStringLiteral("pass1234"));
        clickItem(findVisible(QStringLiteral("submitLinkButton")));
        QTRY_VERIFY_WITH_TIMEOUT(state->hasLink(), 10000);
        QVERIFY(state->link()->hasPassword());
        clickItem(findVisible(QStringLiteral("deleteLinkButton")));
        QTRY_VERIFY_WITH_TIMEOUT(!state->hasLink(), 10000);
    }
};

ABRINAK_APP_TEST_MAIN(TestSharingScreens)
#include "test_sharing_screens.moc"
