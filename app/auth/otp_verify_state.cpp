/*
 * Runs the page where a one-time code is typed, for signing in or for confirming a phone number.
 * The route arguments set the number, the code length and the resend wait, and a timer counts that
 * wait down. verify() sends the code; if the backend wants a name, the page moves to a name step
 * and the next verify() sends the same code with the name. Rejections are kept as field errors,
 * from which codeError() and validate() take their text.
 */
#include "auth/otp_verify_state.h"

#include "auth/auth_state.h"
#include "core/backend_error.h"
#include "core/navigator.h"
#include "core/text_helpers.h"
#include "auth/auth_log.h"

#include <QLoggingCategory>

OtpVerifyState::OtpVerifyState(const AuthFormServices &services, QObject *parent)
    : AuthForm(services, parent)
{
    _timer.setInterval(1000);
    connect(&_timer, &QTimer::timeout, this, &OtpVerifyState::tick);
}

void OtpVerifyState::setArguments(const QVariant &arguments)
{
    // Arguments of another type are ignored and leave the page as it was.
    if (arguments.canConvert<OtpVerifyScreenArgs>())
        setArguments(arguments.value<OtpVerifyScreenArgs>());
}

void OtpVerifyState::setArguments(const OtpVerifyScreenArgs &arguments)
{
    // All values are in place before the signals go out, so a handler does not see a mix of old
    // and new.
    _args = arguments;
    _codeLength = arguments.result.codeLength;
    _secondsUntilResend = arguments.result.resendAfter;
    startCountdown();
    Q_EMIT argumentsChanged();
    Q_EMIT stateChanged();
    Q_EMIT countdownChanged();
}

void OtpVerifyState::startCountdown()
{
    // Restarting gives a renewed wait a full first second instead of the rest of the running one.
    _timer.stop();
    _timer.start();
}

void OtpVerifyState::tick()
{
    --_secondsUntilResend;
    // A wait of 30 ends after 30 ticks. A wait of 0 still gets one tick, down to -1, which
    // resendWaitText() treats like 0.
    if (_secondsUntilResend <= 0)
        _timer.stop();
    Q_EMIT countdownChanged();
}

QString OtpVerifyState::resendWaitText() const
{
    if (_secondsUntilResend < 1)
        return {};
    // 95 seconds give 1 and 35, padded to 01:35.
    const int minutes = _secondsUntilResend / 60;
    const int seconds = _secondsUntilResend % 60;
    const QString mmss = QStringLiteral("%1:%2").arg(minutes, 2, 10, QLatin1Char('0')).arg(seconds, 2, 10, QLatin1Char('0'));
    return QStringLiteral("ارسال مجدد کد تا ") + isolate(toPersianDigits(mmss));
}

void OtpVerifyState::setCode(const QString &code)
{
    if (_code == code)
        return;
    _code = code;
    Q_EMIT codeChanged();
}

QString OtpVerifyState::codeError() const
{
    // An `otp` error wins over a `phone` error; with neither the text is empty.
    return fieldError(QStringLiteral("otp")).value_or(fieldError(QStringLiteral("phone")).value_or(QString()));
}

QString OtpVerifyState::heading() const
{
    if (_nameStep)
        return QStringLiteral("تکمیل ثبتنام");
    return isLogin() ? QStringLiteral("کد تایید را وارد کنید") : QStringLiteral("تایید شماره موبایل");
}

QString OtpVerifyState::subtitle() const
{
    if (_nameStep)
        return QStringLiteral("حساب کاربری جدید برای شما ساخته میشود. لطفا نام خود را وارد کنید.");
    // Isolated, or the digit groups of the number read right to left in the sentence.
    return QStringLiteral("کد ") + isolate(toPersianDigits(QString::number(_codeLength)))
        + QStringLiteral(" رقمی ارسالشده به شماره ") + isolate(toPersianDigits(formatMobile(_args.phone)))
        + QStringLiteral(" را وارد کنید.");
}

QString OtpVerifyState::headerIcon() const
{
    return _nameStep ? QStringLiteral("person_add_alt_1") : QStringLiteral("sms");
}

QString OtpVerifyState::submitLabel() const
{
    return isLogin() ? QStringLiteral("ورود") : QStringLiteral("تایید شماره");
}

QString OtpVerifyState::secondaryLabel() const
{
    return isLogin() ? QStringLiteral("ویرایش شماره موبایل") : QStringLiteral("بعدا تایید میکنم");
}

QStringList OtpVerifyState::fieldKeys() const
{
    // The code is not listed: verify() checks its length itself, and codeError() supplies its
    // message.
    return {QStringLiteral("name")};
}

std::optional<QString> OtpVerifyState::localCheck(const QString &key) const
{
    if (key != QLatin1String("name"))
        return std::nullopt;
    // Blanks at the ends do not count: ` Sara ` has four characters and passes, while three are
    // too few.
    if (_name.trimmed().size() <= 3)
        return QStringLiteral("لطفا نام خود را وارد کنید.");
    return fieldError(key);
}

void OtpVerifyState::setFieldErrorsAndNotify(Json errors)
{
    setFieldErrors(std::move(errors));
    // codeError() reads the field errors directly, so the page has to be told when they change.
    Q_EMIT stateChanged();
}

void OtpVerifyState::verify()
{
    if (loading())
        return;
    // An incomplete code is answered here, without a request. The expected length is the one the
    // backend last gave.
    if (_code.size() != _codeLength) {
        Json errors = Json::object();
        errors["otp"] = "لطفا کد تایید را کامل وارد کنید.";
        setFieldErrorsAndNotify(std::move(errors));
        return;
    }
    // Cleared before validate(), which would otherwise find the name's old backend error again.
    setFieldErrorsAndNotify(Json::object());
    if (_nameStep && !validate())
        return;
    _verify(_code, _nameStep ? std::optional<QString>(_name.trimmed()) : std::nullopt);
}

QCoro::Task<> OtpVerifyState::_verify(QString code, std::optional<QString> name)
{
    const Lifetime::Watch alive = _lifetime.watch();
    AuthState *auth = authState();
    if (!auth)
        co_return;
    try {
        const OtpVerifyResult result = co_await auth->verifyOtp(_args.phone, code, name);
        if (!alive)
            co_return;
        if (result == OtpVerifyResult::needsName) {
            // The code stays in _code, so the user adds only the name.
            _nameStep = true;
            Q_EMIT stateChanged();
            co_return;
        }
        if (!isLogin())
            showSnackBar(QStringLiteral("شماره موبایل شما تایید شد."));
        navigator()->pushAndClear(QStringLiteral("/"));
    } catch (const BackendError &e) {
        if (!alive)
            co_return;
        Json errors = e.errors.is_object() ? e.errors : Json::object();
        // Without field errors the general message goes under `otp`, and is then handled below
        // like a rejected code.
        if (errors.empty())
            errors["otp"] = toStd(e.message);
        setFieldErrors(errors);
        if (errors.contains("otp")) {
            // A rejected code starts over from the code step.
            _nameStep = false;
            // Emptying the code leaves the field errors alone, so the reason stays readable.
            setCode(QString());
            clearMessages();
        }
        // Still in the name step, so the error is not about the code; validate() brings one under
        // `name` to its field.
        if (_nameStep)
            validate();
        Q_EMIT stateChanged();
    } catch (const std::exception &e) {
        qCWarning(lcAuth) << "code verification failed:" << e.what();
    }
}

void OtpVerifyState::resend()
{
    if (loading())
        return;
    _resend();
}

QCoro::Task<> OtpVerifyState::_resend()
{
    const Lifetime::Watch alive = _lifetime.watch();
    AuthState *auth = authState();
    if (!auth)
        co_return;
    try {
        // Not a conditional expression: GCC 12 mishandles the lifetime of a
        // co_await result inside one.
        OtpSendResult result;
        if (isLogin())
            result = co_await auth->sendLoginOtp(_args.phone);
        else
            result = co_await auth->sendPhoneVerificationOtp(_args.phone);
        if (!alive)
            co_return;
        // A new code makes the typed one and its errors void, and the new response may carry
        // another length and wait.
        setFieldErrors(Json::object());
        setCode(QString());
        _codeLength = result.codeLength;
        _secondsUntilResend = result.resendAfter;
        startCountdown();
        Q_EMIT stateChanged();
        Q_EMIT countdownChanged();
        showSnackBar(result.message.value_or(QStringLiteral("کد تایید مجددا ارسال شد.")));
    } catch (const BackendError &e) {
        // A failed resend leaves the typed code and the countdown untouched.
        if (alive)
            showSnackBar(e.message);
    } catch (const std::exception &e) {
        qCWarning(lcAuth) << "code resend failed:" << e.what();
    }
}

void OtpVerifyState::secondaryAction()
{
    if (loading())
        return;
    // When signing in, this goes back so that the number can be changed. When confirming a number,
    // it skips the confirmation and opens the start page.
    if (isLogin())
        navigator()->maybePop();
    else
        navigator()->pushAndClear(QStringLiteral("/"));
}
