// The sign-in pages' state classes against the local backend: validation, the
// field-error pattern, where each page leads, and the code page's flow.
#include "auth/forgot_password_state.h"
#include "auth/login_form_state.h"
#include "auth/otp_verify_state.h"
#include "auth/register_form_state.h"
#include "core/dialogs.h"
#include "setup/app_registration.h"
#include "support/await.h"
#include "support_auth.h"

#include <QSignalSpy>
#include <QTest>

namespace {

Navigator *nav()
{
    // One navigator serves the whole process, and AuthRun hands the same instance to its sign-in
    // state. A stack left by one test therefore stays until init() sets the initial route again.
    return Navigator::instance();
}

// A key without an entry comes out as an empty string, so the tests read isEmpty() as "no message
// under this field". Keys follow the backend's spelling (password_confirmation), while the form's
// properties use passwordConfirmation.
QString message(const AuthForm &form, const char *key)
{
    return form.messages().value(QLatin1String(key)).toString();
}

} // namespace

class TestAuthForms : public QObject
{
    Q_OBJECT
    TestServer server;
    std::unique_ptr<QTemporaryDir> dir;
    // The forms hold a raw pointer to this run's sign-in state. Each test keeps its forms as
    // locals, so they are gone before init() replaces the run.
    std::unique_ptr<AuthRun> run;

    template<class T>
    std::unique_ptr<T> make()
    {
        return std::make_unique<T>(AuthFormServices{run->auth.get(), nav(), Dialogs::instance()});
    }

    // Asks the backend for a real code and blocks until it answers, without going through the
    // login form. The returned arguments are what the code page would get from navigation, so
    // verify() has a code to match.
    OtpVerifyScreenArgs codeSentTo(const QString &phone, OtpPurpose purpose)
    {
        const OtpSendResult sent = awaitTask(run->auth->sendLoginOtp(phone));
        return {phone, purpose, sent};
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Registered once, because the navigator outlives the single tests. When this function
        // fails, Qt Test runs none of the tests.
        registerAppRoutes(*nav());
        QVERIFY(server.start());
    }

    // Runs before each test and each data row. The folder has to exist before the run that stores
    // into it, and the new secret store keeps a token from an earlier test out. The backend is not
    // restarted, so its accounts remain: tests that send codes or register use phone numbers of
    // their own (ending in 10, 20, 40, 50).
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        run = std::make_unique<AuthRun>(server, dir->path(), std::make_shared<MemorySecretStore>());
        nav()->setInitialRoute(QStringLiteral("login"));
    }

    void codeModeValidatesTheNumber_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << QString() << QStringLiteral("لطفا شماره موبایل خود را وارد کنید.");
        // Spaces alone count as no number and get the "enter your number" text, not the "not
        // valid" one.
        QTest::newRow("blank") << QStringLiteral("   ") << QStringLiteral("لطفا شماره موبایل خود را وارد کنید.");
        QTest::newRow("not mobile") << QStringLiteral("0212345") << QStringLiteral("شماره موبایل وارد شده معتبر نیست.");
    }
    void codeModeValidatesTheNumber()
    {
        QFETCH(QString, phone);
        auto form = make<LoginFormState>();
        form->setProperty("phone", phone);
        form->submit();
        // Checked straight after submit(), without running the event loop: the number has to be
        // refused locally, before a request starts. The idle loading flag and the unchanged stack
        // confirm it.
        QTEST(message(*form, "phone"), "message");
        QVERIFY(!run->auth->loading());
        QCOMPARE(nav()->stack(), QStringList{QStringLiteral("login")});
    }

    void persianDigitsNumberIsSentInLatinDigits()
    {
        auto form = make<LoginFormState>();
        form->setProperty("phone", QStringLiteral("۰۹۳۵۱۱۱۰۰۱۰"));
        form->submit();
        // The code request is asynchronous, so this polls while events are processed. A plain
        // QCOMPARE would still see the login page.
        QTRY_COMPARE(nav()->currentRoute(), QStringLiteral("otpVerify"));
        QVERIFY(form->messages().isEmpty());
        const auto args = nav()->currentArguments().value<OtpVerifyScreenArgs>();
        // The Latin form has to travel on to the code page, since that page sends the number back
        // to the backend along with the code.
        QCOMPARE(args.phone, QStringLiteral("09351110010"));
        QCOMPARE(args.purpose, OtpPurpose::login);
        QCOMPARE(args.result.codeLength, 6);
    }

    void backendErrorsLandUnderTheirFields()
    {
        auto form = make<LoginFormState>();
        form->setProperty("phone", QStringLiteral("09121234567"));
        // A rejected captcha names its own key; the message shows under the number.
        form->applyFieldErrors({{QStringLiteral("captcha_token"), QStringLiteral("کپچا نادرست است")}});
        QCOMPARE(message(*form, "phone"), QStringLiteral("کپچا نادرست است"));

        // Switching the mode must drop the messages of the fields that go out of view; otherwise
        // the captcha text would still be there for the next check.
        form->setPasswordMode(true);
        QVERIFY(form->messages().isEmpty());
        form->setProperty("email", QString::fromLatin1(TestServer::demoEmail));
        form->setProperty("password", QStringLiteral("wrong-password"));
        form->submit();
        QTRY_VERIFY(!message(*form, "email").isEmpty());
        QCOMPARE(message(*form, "email"), QStringLiteral("ایمیل، شماره موبایل یا رمز عبور اشتباه است."));
        // The backend's refusal does not say which of the two values was wrong, so the text sits
        // under the first field and the password stays unmarked.
        QVERIFY(message(*form, "password").isEmpty());
        QCOMPARE(nav()->currentRoute(), QStringLiteral("login"));
    }

    void passwordModeValidatesAndSignsIn()
    {
        auto form = make<LoginFormState>();
        form->setPasswordMode(true);
        form->submit();
        // Both fields report at once: checking does not stop at the first empty one.
        QCOMPARE(message(*form, "email"), QStringLiteral("این فیلد نباید خالی باشد."));
        QCOMPARE(message(*form, "password"), QStringLiteral("این فیلد نمیتواند خالی باشد."));
        form->setProperty("email", QStringLiteral("not an address"));
        form->submit();
        QCOMPARE(message(*form, "email"), QStringLiteral("این فیلد نیاز به یک ایمیل معتبر و یا تلفن معتر دارد."));

        form->setProperty("email", QString::fromLatin1(TestServer::demoEmail));
        form->setProperty("password", QString::fromLatin1(TestServer::demoPassword));
        form->submit();
        // The stack holds the drive alone, so going back cannot return to the login page.
        QTRY_COMPARE(nav()->stack(), QStringList{QStringLiteral("/")});
        QVERIFY(run->auth->hasUser());
    }

    void registrationLeadsToPhoneVerification()
    {
        auto form = make<RegisterFormState>();
        form->submit();
        QCOMPARE(message(*form, "email"), QStringLiteral("ایل فیلد نمی تواند خالی باشد."));
        QCOMPARE(message(*form, "phone"), QStringLiteral("ایل فیلد نمی تواند خالی باشد."));
        QCOMPARE(message(*form, "password"), QStringLiteral("این فیلد نمی تواند خالی باشد."));
        QCOMPARE(message(*form, "password_confirmation"), QStringLiteral("این فیلد نمی تواند خالی باشد."));

        // This address already has an account and the two passwords below differ. One answer must
        // therefore mark two fields, while the number in Persian digits passes without a message.
        form->setProperty("email", QString::fromLatin1(TestServer::demoEmail));
        form->setProperty("phone", QStringLiteral("۰۹۳۵۱۱۱۰۰۲۰"));
        form->setProperty("password", QStringLiteral("secret-pass-1"));
        form->setProperty("passwordConfirmation", QStringLiteral("secret-pass-2"));
        form->submit();
        // The backend compares the passwords and knows the address.
        QTRY_VERIFY(!message(*form, "email").isEmpty());
        QVERIFY(!message(*form, "password_confirmation").isEmpty());
        QVERIFY(message(*form, "phone").isEmpty());

        // Just the two refused values change; the number and the password are kept by the form
        // from the first attempt.
        form->setProperty("email", QStringLiteral("form.user@abrinak.test"));
        form->setProperty("passwordConfirmation", QStringLiteral("secret-pass-1"));
        form->submit();
        QTRY_COMPARE(nav()->stack(), QStringList{QStringLiteral("otpVerify")});
        const auto args = nav()->currentArguments().value<OtpVerifyScreenArgs>();
        QCOMPARE(args.purpose, OtpPurpose::verifyPhone);
        QCOMPARE(args.phone, QStringLiteral("09351110020"));
        // Registering signs the user in before the number is confirmed, which is why the code page
        // can offer to do it later.
        QVERIFY(run->auth->hasUser());

        // Confirming the number on the code page shows the snack bar and opens the drive.
        auto code = make<OtpVerifyState>();
        // No page is loaded in this test, so the arguments the navigator carries are handed to the
        // page's state by hand.
        code->setArguments(args);
        QCOMPARE(code->submitLabel(), QStringLiteral("تایید شماره"));
        QCOMPARE(code->secondaryLabel(), QStringLiteral("بعدا تایید میکنم"));
        code->setCode(QString::fromLatin1(TestServer::otpCode));
        code->verify();
        QTRY_COMPARE(nav()->stack(), QStringList{QStringLiteral("/")});
        QCOMPARE(Dialogs::instance()->snackMessage(), QStringLiteral("شماره موبایل شما تایید شد."));
    }

    void registrationNeedingEmailVerificationShowsTheMessageOnSignIn()
    {
        // The option applies to a whole server process, so this test starts a second backend with
        // its own run instead of changing the shared one.
        TestServer strict({QStringLiteral("--require-email-verification")});
        QVERIFY(strict.start());
        AuthRun strictRun(strict, dir->path(), std::make_shared<MemorySecretStore>());
        nav()->push(QStringLiteral("register"));
        // Built by hand because make() ties a form to the shared run. Declared after strictRun, it
        // is destroyed first and its pointer stays valid.
        RegisterFormState form(AuthFormServices{strictRun.auth.get(), nav(), Dialogs::instance()});
        form.setProperty("email", QStringLiteral("mail.check@abrinak.test"));
        form.setProperty("phone", QStringLiteral("09351110030"));
        form.setProperty("password", QStringLiteral("secret-pass-1"));
        form.setProperty("passwordConfirmation", QStringLiteral("secret-pass-1"));
        form.submit();
        // The new login page takes the place of "register" and the first one stays below: login,
        // register becomes login, login. The extra parentheses keep the macro from splitting the
        // list at its comma.
        QTRY_COMPARE(nav()->stack(), (QStringList{QStringLiteral("login"), QStringLiteral("login")}));
        const auto args = nav()->currentArguments().value<AuthScreenArgs>();
        QVERIFY(args.message.has_value() && !args.message->isEmpty());
    }

    void passwordResetAcceptsOnlyLatinDigits()
    {
        nav()->push(QStringLiteral("forgotPassword"));
        auto form = make<ForgotPasswordState>();
        form->submit();
        QCOMPARE(message(*form, "email"), QStringLiteral("اين فيلد نميتواند خالي بماند"));
        // Unlike the login form, this one does not convert Persian digits, so the demo-style
        // number is refused locally as neither address nor phone.
        form->setProperty("email", QStringLiteral("۰۹۱۲۱۲۳۴۵۶۷"));
        form->submit();
        QCOMPARE(message(*form, "email"), QStringLiteral("اين فیلد نیاز به ایمیل معتبر دارد."));
        form->setProperty("email", QStringLiteral("nobody@abrinak.test"));
        form->submit();
        QTRY_COMPARE(message(*form, "email"), QStringLiteral("کاربری با این مشخصات پیدا نشد."));

        form->setProperty("email", QString::fromLatin1(TestServer::demoEmail));
        form->submit();
        QTRY_COMPARE(nav()->stack(), (QStringList{QStringLiteral("login"), QStringLiteral("login")}));
        QVERIFY(!nav()->currentArguments().value<AuthScreenArgs>().messageText().isEmpty());
    }

    void codePageCountdown()
    {
        auto code = make<OtpVerifyState>();
        // A made-up send result, so no request is needed: 75 seconds must read 01:15, and a length
        // of 5 must appear in the subtitle.
        OtpSendResult r;
        r.resendAfter = 75;
        r.codeLength = 5;
        code->setArguments(OtpVerifyScreenArgs{QStringLiteral("09121234567"), OtpPurpose::login, r});
        QVERIFY(!code->canResend());
        // Numbers inside the sentences are isolated (U+2068 ... U+2069).
        QCOMPARE(code->resendWaitText(), QStringLiteral("ارسال مجدد کد تا \u2068۰۱:۱۵\u2069"));
        QCOMPARE(code->subtitle(), QStringLiteral("کد \u2068۵\u2069 رقمی ارسالشده به شماره \u2068۰۹۱۲ ۱۲۳ ۴۵۶۷\u2069 را وارد کنید."));
        QCOMPARE(code->heading(), QStringLiteral("کد تایید را وارد کنید"));
        // Created after setArguments(), so the signal waited for is a later tick. One tick takes
        // 75 to 74, and 1500 ms leaves room for one that comes late.
        QSignalSpy ticks(code.get(), &OtpVerifyState::countdownChanged);
        QVERIFY(ticks.wait(1500));
        QCOMPARE(code->secondsUntilResend(), 74);

        // No wait at all: the resend button from the start; the timer stops after one tick.
        r.resendAfter = 0;
        code->setArguments(OtpVerifyScreenArgs{QStringLiteral("09121234567"), OtpPurpose::login, r});
        QVERIFY(code->canResend());
        QVERIFY(code->resendWaitText().isEmpty());
        QVERIFY(ticks.wait(1500));
        QVERIFY(!code->timerRunning());
    }

    void codePageRejectsAndAsksForTheName()
    {
        const QString phone = QStringLiteral("09351110040");
        auto code = make<OtpVerifyState>();
        code->setArguments(codeSentTo(phone, OtpPurpose::login));
        code->setCode(QStringLiteral("123"));
        code->verify();
        QCOMPARE(code->codeError(), QStringLiteral("لطفا کد تایید را کامل وارد کنید."));

        // A wrong code: the message under the boxes and the boxes cleared.
        code->setCode(QStringLiteral("999999"));
        code->verify();
        QTRY_COMPARE(code->codeError(), QStringLiteral("کد تایید نادرست است."));
        QVERIFY(code->code().isEmpty());

        // This number has no account yet, so the right code leads to the name step instead of
        // signing in.
        code->setCode(QString::fromLatin1(TestServer::otpCode));
        code->verify();
        QTRY_VERIFY(code->nameStep());
        QVERIFY(code->codeError().isEmpty());
        QCOMPARE(code->heading(), QStringLiteral("تکمیل ثبتنام"));

        // Three letters are not a name: no request.
        code->setProperty("name", QStringLiteral("  علی  "));
        // The spy starts before verify(), so a request started by the short name would be counted.
        QSignalSpy loading(run->auth.get(), &AuthState::loadingChanged);
        code->verify();
        QCOMPARE(message(*code, "name"), QStringLiteral("لطفا نام خود را وارد کنید."));
        QCOMPARE(loading.count(), 0);

        code->setProperty("name", QStringLiteral("علی رضایی"));
        code->verify();
        QTRY_COMPARE(nav()->stack(), QStringList{QStringLiteral("/")});
        // The full name is split at the space, and its first word becomes the first name.
        QCOMPARE(run->auth->user()->firstName, QStringLiteral("علی"));
    }

    void resendTakesTheNewCodeLength()
    {
        const QString phone = QStringLiteral("09351110050");
        auto code = make<OtpVerifyState>();
        OtpVerifyScreenArgs args = codeSentTo(phone, OtpPurpose::login);
        // The backend sends codes of 6 digits. Pretending the first had 4 makes the change
        // visible, and the two digits typed for it must go, as they belong to the old code.
        args.result.codeLength = 4;
        code->setArguments(args);
        code->setCode(QStringLiteral("12"));
        code->resend();
        QTRY_COMPARE(code->codeLength(), 6);
        QVERIFY(code->code().isEmpty());
        QCOMPARE(code->secondsUntilResend(), 30);
        QVERIFY(Dialogs::instance()->snackMessage().contains(phone));
    }

    // Last: it makes this address wait (and ends by signing in, which clears that).
    void tooManyWrongPasswordsShowTheBackendsMessage()
    {
        auto form = make<LoginFormState>();
        form->setPasswordMode(true);
        form->setProperty("email", QString::fromLatin1(TestServer::demoEmail));
        const QString wrong = QStringLiteral("ایمیل، شماره موبایل یا رمز عبور اشتباه است.");
        for (int k = 0; k < 10; ++k) {
            form->setProperty("password", QStringLiteral("wrong-password-%1").arg(k));
            form->submit();
            QTRY_COMPARE(message(*form, "email"), wrong);
        }
        // The backend slows the guessing down; its own message says how long to wait.
        Dialogs::instance()->hideSnackBar();
        // The right password is refused too while the wait lasts. That answer concerns no field,
        // so it shows in the snack bar and the field message has to be empty.
        form->setProperty("password", QString::fromLatin1(TestServer::demoPassword));
        form->submit();
        QTRY_VERIFY(Dialogs::instance()->snackMessage().contains(QStringLiteral("ثانیه دیگر دوباره تلاش کنید")));
        QVERIFY(message(*form, "email").isEmpty());
        QCOMPARE(nav()->currentRoute(), QStringLiteral("login"));
        // After that short wait the rightful user is in.
        QTest::qWait(1100);
        // The form still holds the right password, so submitting again is enough.
        form->submit();
        QTRY_COMPARE(nav()->stack(), QStringList{QStringLiteral("/")});
    }
};

// Runs on QCoreApplication: an event loop for network and timers, with no display needed.
QTEST_GUILESS_MAIN(TestAuthForms)
#include "test_auth_forms.moc"
