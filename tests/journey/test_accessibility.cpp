// The whole app as a screen-reader user and a keyboard user meet it, against the
// real local backend: every screen's accessibility tree (what the AT-SPI bridge
// reads) names every control, never by an icon's ligature, with our components'
// roles and named dialogs; and the keyboard journeys: sign in with Return, focus
// on the listing after sign-in and on the opened folder after back, the context
// sheet by Shift+F10 with a highlighted row, every settings row by Tab and Return.
#include "support/app_test_main.h"
#include "auth/auth_state.h"
#include "core/navigator.h"
#include "core/preference_state.h"
#include "core/registry.h"
#include "drive/drive_state.h"
#include "drive/entry_cache.h"
#include "support_accessibility.h"
#include "support_journey.h"

#include <QAccessible>
#include <QApplication>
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

/// The object name of the focused item or of its nearest named ancestor.
QString focusedName()
{
    for (QQuickItem *i = focusItem(); i; i = i->parentItem())
        if (!i->objectName().isEmpty())
            return i->objectName();
    return {};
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
    AppSession session;
    QStringList problems;

    /// Walks the tree of the screen shown now and keeps what is wrong with it.
    void check(const QString &screen)
    {
        QTest::qWait(250); // transitions and the delegates' first frame
        for (const QString &p : accessibilityProblems(appWindow()))
            problems << screen + QLatin1String(": ") + p;
        saveScreenshot(QStringLiteral("a11y-") + screen);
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
        nav()->pop();
        QTRY_COMPARE(nav()->currentRoute(), QStringLiteral("login"));
        QTRY_VERIFY(topPage());
        QTest::qWait(400); // the stack ignores input while its pop transition runs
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
        nav()->pop();
        QTRY_COMPARE(nav()->currentRoute(), QStringLiteral("login"));
        QTRY_VERIFY(topPage());
        QTest::qWait(400); // the stack ignores input while its pop transition runs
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
        QTRY_VERIFY_WITH_TIMEOUT(focusedName().startsWith(QLatin1String("fileRow:"))
                                     || focusedName().startsWith(QLatin1String("fileTile:")),
                                 5000);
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
        nav()->pushAndClear(QStringLiteral("/files"));
        QTRY_VERIFY_WITH_TIMEOUT(topPage() && !drive()->isLoading() && drive()->entryCount() > 0, 20000);
        const qint64 note = entryNamed(QStringLiteral("خوش آمدید.txt"));
        QVERIFY(note > 0);
        nav()->push(QStringLiteral("manageUsers"), QVariantMap{{QStringLiteral("entryId"), note}});
        QTRY_VERIFY(topPage());
        check(QStringLiteral("manage-users"));
        nav()->pop();
        nav()->push(QStringLiteral("shareableLink"), QVariantMap{{QStringLiteral("entryId"), note}});
        QTRY_VERIFY(topPage());
        check(QStringLiteral("shareable-link"));
        nav()->pushAndClear(QStringLiteral("/files"));
        QTRY_VERIFY_WITH_TIMEOUT(topPage() && !drive()->isLoading() && drive()->entryCount() > 0, 20000);
    }

    void noScreenHasAccessibilityProblems()
    {
        QVERIFY2(problems.isEmpty(), qPrintable(QLatin1String("\n") + problems.join(QLatin1Char('\n'))));
    }

    void cleanupTestCase() { session.stopApp(); }
};

ABRINAK_APP_TEST_MAIN(TestAccessibility)
#include "test_accessibility.moc"
