// The sign-in pages as a keyboard user meets them, in the running app against the
// local backend, right to left: the first field takes the typing, Escape never
// throws a half-filled form away, a whole sign-in works from the keyboard alone,
// left-to-right fields keep the page's decoration, and numbers inside Persian
// sentences keep their order.
#include "support/app_test_main.h"
#include "support/app_window.h"
#include "auth/auth_types.h"
#include "core/navigator.h"
#include "core/text_helpers.h"
#include "main/app_facade.h"
#include "main/startup.h"
#include "support/screen_rig.h"

#include <QApplication>
#include <QDir>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(AbrinakPlugin)

namespace {

/// Pictures of the window go to $ABRINAK_TEST_SCREENSHOTS when it is set.
void shoot(const QString &name)
{
    saveScreenshot(name, "ABRINAK_TEST_SCREENSHOTS", 0);
}

QString focusName()
{
    QQuickItem *item = appWindow()->activeFocusItem();
    return item ? item->objectName() : QStringLiteral("(none)");
}

double centreX(QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, 0)).x();
}

OtpVerifyScreenArgs codePageArgs()
{
    OtpSendResult sent;
    sent.codeLength = 6;
    sent.resendAfter = 90;
    return {QStringLiteral("09121234567"), OtpPurpose::login, sent};
}

} // namespace

class TestSigninPages : public QObject
{
    Q_OBJECT
    ScreenRig rig;

    /// Opens a page over the sign-in page and waits until it is shown.
    QQuickItem *open(const QString &route, const QVariant &arguments = {})
    {
        if (route != QLatin1String("login"))
            nav()->push(route, arguments);
        QQuickItem *page = nullptr;
        [&] { QTRY_VERIFY((page = topPage()) != nullptr); }();
        return page;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(rig.start({.signedIn = false, .activate = true}));
        QTRY_COMPARE(nav()->currentRoute(), QStringLiteral("login"));
        QCOMPARE(AppFacade::instance()->layoutDirection(), Qt::RightToLeft);
    }

    void init()
    {
        nav()->pushAndClear(QStringLiteral("login"));
    }

    void cleanupTestCase()
    {
        rig.stop();
    }

    void firstFieldTakesTheTyping_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("textProperty");
        QTest::newRow("login") << "login" << "mobileField" << "text";
        QTest::newRow("register") << "register" << "emailField" << "text";
        QTest::newRow("forgotPassword") << "forgotPassword" << "emailField" << "text";
        QTest::newRow("otpVerify") << "otpVerify" << "codeInput" << "text";
    }

    void firstFieldTakesTheTyping()
    {
        QFETCH(QString, route);
        QFETCH(QString, field);
        QFETCH(QString, textProperty);
        QQuickItem *page = open(route, route == QLatin1String("otpVerify") ? QVariant::fromValue(codePageArgs()) : QVariant());
        QVERIFY(page);
        QTRY_COMPARE(focusName(), field);
        QQuickItem *focused = appWindow()->activeFocusItem();
        QVERIFY(page->isAncestorOf(focused));
        // Typing right after the page opens lands in that field.
        typeText(QStringLiteral("0912"));
        QCOMPARE(focused->property(qPrintable(textProperty)).toString(), QStringLiteral("0912"));
    }

    void escapeKeepsAHalfFilledForm()
    {
        QQuickItem *page = open(QStringLiteral("register"));
        QTRY_COMPARE(focusName(), QStringLiteral("emailField"));
        typeText(QStringLiteral("user@"));
        QTest::keyClick(appWindow(), Qt::Key_Escape);
        QCOMPARE(nav()->currentRoute(), QStringLiteral("register"));
        QCOMPARE(findVisible(page, QStringLiteral("emailField"))->property("text").toString(), QStringLiteral("user@"));
        QTest::keyClick(appWindow(), Qt::Key_Escape);
        QCOMPARE(nav()->currentRoute(), QStringLiteral("register"));

        // The code boxes take typing too.
        open(QStringLiteral("otpVerify"), QVariant::fromValue(codePageArgs()));
        QTRY_COMPARE(focusName(), QStringLiteral("codeInput"));
        QTest::keyClick(appWindow(), Qt::Key_Escape);
        QCOMPARE(nav()->currentRoute(), QStringLiteral("otpVerify"));

        // Back navigation stays on the back key and the back mouse button.
        QTest::keyClick(appWindow(), Qt::Key_Back);
        QTRY_COMPARE(nav()->currentRoute(), QStringLiteral("register"));
        QTest::mouseClick(appWindow(), Qt::BackButton, {}, QPoint(20, 20));
        QTRY_COMPARE(nav()->currentRoute(), QStringLiteral("login"));
        // The uncovered page gets its field back.
        QTRY_COMPARE(focusName(), QStringLiteral("mobileField"));
    }

    void escapeOutsideATextFieldGoesBack()
    {
        QQuickItem *page = open(QStringLiteral("forgotPassword"));
        QTRY_COMPARE(focusName(), QStringLiteral("emailField"));
        QQuickItem *button = findVisible(page, QStringLiteral("continueButton"));
        QVERIFY(button);
        button->forceActiveFocus();
        QTest::keyClick(appWindow(), Qt::Key_Escape);
        QTRY_COMPARE(nav()->currentRoute(), QStringLiteral("login"));
    }

    void theResetPageHasAWayBackByMouse()
    {
        // The reset page has no footer link: without a back button a mouse user
        // who opened it by mistake could not return to the sign-in page.
        open(QStringLiteral("forgotPassword"));
        QVERIFY(rig.settledOn(QStringLiteral("forgotPassword")));
        QQuickItem *page = topPage();
        QVERIFY(page);
        QQuickItem *back = nullptr;
        QTRY_VERIFY((back = findVisible(page, QStringLiteral("backButton"))) != nullptr);
        QVERIFY(!back->property("accessibleName").toString().isEmpty());
        clickItem(back);
        QTRY_COMPARE(nav()->currentRoute(), QStringLiteral("login"));
        QTRY_COMPARE(focusName(), QStringLiteral("mobileField"));
    }

    void aResentCodeIsTypedWithoutAClick()
    {
        // After "ارسال مجدد کد" the keyboard was nowhere: the new code went unheard.
        OtpVerifyScreenArgs args = codePageArgs();
        args.result.resendAfter = 0;
        open(QStringLiteral("otpVerify"), QVariant::fromValue(args));
        QVERIFY(rig.settledOn(QStringLiteral("otpVerify")));
        QQuickItem *page = topPage();
        QQuickItem *resend = nullptr;
        QTRY_VERIFY((resend = findVisible(page, QStringLiteral("resendButton"))) != nullptr);
        clickItem(resend);
        QTRY_VERIFY(!findVisible(page, QStringLiteral("resendButton")));
        QTRY_COMPARE(focusName(), QStringLiteral("codeInput"));
        typeText(QStringLiteral("12"));
        QCOMPARE(appWindow()->activeFocusItem()->property("text").toString(), QStringLiteral("12"));
    }

    void handedMessageThenTheField()
    {
        AuthScreenArgs args;
        args.message = QStringLiteral("لطفا دوباره وارد حساب کاربری خود شوید.");
        nav()->pushReplacement(QStringLiteral("login"), QVariant::fromValue(args));
        QTRY_VERIFY(topPage());
        QTRY_VERIFY(findVisible(appWindow()->contentItem(), QStringLiteral("messageContinue")));
        // Escape closes the dialog, not the page; the field has the keyboard again.
        QTest::keyClick(appWindow(), Qt::Key_Escape);
        QTRY_VERIFY(!findVisible(appWindow()->contentItem(), QStringLiteral("messageContinue")));
        QCOMPARE(nav()->stack(), QStringList{QStringLiteral("login")});
        QTRY_COMPARE(focusName(), QStringLiteral("mobileField"));
    }

    void leftToRightFieldsKeepThePageDecoration_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("leftToRight");
        QTest::newRow("login mobile") << "login" << "mobileField" << "0912 123 4567" << true;
        QTest::newRow("login e-mail") << "login" << "emailField" << "user@abrinak.test" << true;
        QTest::newRow("register phone") << "register" << "phoneField" << "09121234567" << true;
        QTest::newRow("register e-mail") << "register" << "emailField" << "sara@example.com" << true;
        QTest::newRow("reset e-mail or phone") << "forgotPassword" << "emailField" << "user@abrinak.test" << true;
        // A field of Persian text, for comparison: text and decoration at the start side.
        QTest::newRow("register password, Persian text") << "register" << "passwordField" << "" << false;
    }

    void leftToRightFieldsKeepThePageDecoration()
    {
        QFETCH(QString, route);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(bool, leftToRight);
        QQuickItem *page = open(route);
        if (route == QLatin1String("login") && field == QLatin1String("emailField")) {
            page->findChild<QObject *>(QStringLiteral("formState"))->setProperty("passwordMode", true);
            // Past the cross-fade.
            QTRY_VERIFY(!findVisible(page, QStringLiteral("mobileField")));
            // The reset link sits at the start of its line, under the fields' right edge.
            QQuickItem *link = findVisible(page, QStringLiteral("forgotPasswordButton"));
            QQuickItem *form = findVisible(page, QStringLiteral("passwordField"));
            QVERIFY(link && form);
            QCOMPARE(link->mapToScene(QPointF(link->width(), 0)).x(), form->mapToScene(QPointF(form->width(), 0)).x());
        }
        QQuickItem *f = nullptr;
        QTRY_VERIFY((f = findVisible(page, field)) != nullptr);
        QTRY_VERIFY(f->opacity() == 1.0);
        QQuickItem *icon = findVisible(f, QStringLiteral("prefixIcon"));
        QQuickItem *label = findVisible(f, QStringLiteral("fieldLabel"));
        QVERIFY(icon);
        QVERIFY(label);
        // Right to left: the icon and the label at the right (start) side.
        QVERIFY2(centreX(icon) > centreX(f) + f->width() / 3, "icon at the start (right) side");
        QVERIFY2(centreX(label) > centreX(f), "label at the start (right) side");
        QVERIFY(centreX(icon) > centreX(label));

        f->forceActiveFocus();
        if (leftToRight) {
            typeText(typed);
            QCOMPARE(f->property("text").toString(), typed);
        } else {
            f->setProperty("echoMode", 0);
            f->setProperty("text", QStringLiteral("رمز عبور من"));
        }
        shoot(QStringLiteral("%1-%2").arg(route, field));
        const auto caretAt = [f](int position) {
            f->setProperty("cursorPosition", position);
            return f->property("cursorRectangle").toRectF().x();
        };
        const qreal start = caretAt(0);
        const qreal end = caretAt(f->property("length").toInt());
        const qreal iconStart = icon->mapToItem(f, QPointF(0, 0)).x();
        // The text stays clear of the icon whichever way it runs.
        QVERIFY2(qMax(start, end) < iconStart, "text clear of the icon");
        if (leftToRight) {
            // Only the typed text runs left to right, from the left edge.
            QCOMPARE(f->property("effectiveHorizontalAlignment").toInt(), int(Qt::AlignLeft));
            QVERIFY2(start < 24, "the first character at the left edge");
            QVERIFY(end > start);
            // Groups of digits keep their order (a digits-only text has no strong
            // direction of its own).
            QVERIFY2(caretAt(1) < caretAt(typed.size() - 1), "first group left of the last");
        } else {
            QVERIFY2(iconStart - qMax(start, end) < 16, "Persian text starts next to the icon");
        }
    }

    void codePageKeepsThePhoneNumberInOrder()
    {
        QQuickItem *page = open(QStringLiteral("otpVerify"), QVariant::fromValue(codePageArgs()));
        QTRY_COMPARE(focusName(), QStringLiteral("codeInput"));
        shoot(QStringLiteral("otpVerify"));
        QQuickItem *subtitle = findVisible(page, QStringLiteral("headerSubtitle"));
        QVERIFY(subtitle);
        const QString text = subtitle->property("text").toString();
        const QString number = QStringLiteral("۰۹۱۲ ۱۲۳ ۴۵۶۷");
        const qsizetype at = text.indexOf(number);
        QVERIFY2(at >= 0, qPrintable(text));
        // Laid out as a right-to-left paragraph, the way the page shows it: the
        // first group of digits must stay left of the last one.
        QTextLayout layout(text);
        QTextOption option;
        option.setTextDirection(Qt::RightToLeft);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(10000);
        layout.endLayout();
        // Caret positions inside the first and the last group (at their edges the
        // caret belongs to the neighbouring run).
        const qreal first = line.cursorToX(int(at + 1));
        const qreal last = line.cursorToX(int(at + number.size() - 3));
        QVERIFY2(first < last, "0912 comes before 4567, left to right");
    }

    // Last: it signs in.
    void signingInByKeyboardOnly()
    {
        open(QStringLiteral("login"));
        QTRY_COMPARE(focusName(), QStringLiteral("mobileField"));
        typeText(QStringLiteral("09121234567"));
        QTest::keyClick(appWindow(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(nav()->currentRoute(), QStringLiteral("otpVerify"), 10000);
        QTRY_VERIFY(topPage());
        QTRY_COMPARE(focusName(), QStringLiteral("codeInput"));
        typeText(QString::fromLatin1(TestServer::otpCode));
        QTRY_COMPARE_WITH_TIMEOUT(nav()->currentRoute(), QStringLiteral("/"), 10000);
    }
};

ABRINAK_APP_TEST_MAIN(TestSigninPages)
#include "test_signin_pages.moc"
