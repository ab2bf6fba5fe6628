/*
 * Runs the sign-in page in two modes, a one-time code sent to a phone or a password. submit()
 * validates the fields of the current mode and starts the matching coroutine. _sendCode() leads on
 * to the code page and _login() to the start page, while a BackendError from either goes to
 * showBackendError().
 */
#include "auth/login_form_state.h"

#include "auth/auth_state.h"
#include "core/backend_error.h"
#include "core/localization.h"
#include "core/navigator.h"
#include "core/text_helpers.h"
#include "auth/auth_log.h"

#include <QLoggingCategory>

LoginFormState::LoginFormState(const AuthFormServices &services, QObject *parent)
    : AuthForm(services, parent)
{
}

void LoginFormState::setMode(LoginMode mode)
{
    if (_mode == mode)
        return;
    // Both modes look up backend errors under `email`, so one left over from the old mode would
    // appear in the new one.
    clearFieldErrors();
    clearMessages();
    _mode = mode;
    Q_EMIT modeChanged();
}

QStringList LoginFormState::fieldKeys() const
{
    // Only the current mode's fields are listed, so an empty password does not block a code
    // request.
    if (_mode == LoginMode::otp)
        return {QStringLiteral("phone")};
    return {QStringLiteral("email"), QStringLiteral("password")};
}

std::optional<QString> LoginFormState::localCheck(const QString &key) const
{
    if (key == QLatin1String("phone")) {
        if (_phone.trimmed().isEmpty())
            return QStringLiteral("لطفا شماره موبایل خود را وارد کنید.");
        if (!isMobile(_phone))
            return QStringLiteral("شماره موبایل وارد شده معتبر نیست.");
        // The backend may name the number by any of these keys.
        for (const char *k : {"email", "phone", "captcha_token"}) {
            // The first key with a message wins: an error under `email` hides one under `phone`.
            if (auto e = fieldError(QLatin1String(k)))
                return e;
        }
        return std::nullopt;
    }
    if (key == QLatin1String("email")) {
        if (_email.isEmpty())
            return trans(QStringLiteral("این فیلد نباید خالی باشد."));
        if (!isValidEmail(_email) && !isMobile(_email))
            return trans(QStringLiteral("این فیلد نیاز به یک ایمیل معتبر و یا تلفن معتر دارد."));
        return fieldError(key);
    }
    if (key == QLatin1String("password")) {
        if (_password.isEmpty())
            return trans(QStringLiteral("این فیلد نمیتواند خالی باشد."));
        return fieldError(key);
    }
    return std::nullopt;
}

void LoginFormState::submit()
{
    if (loading())
        return;
    // Old backend errors would make validate() fail again before the new values are sent.
    clearFieldErrors();
    if (!validate())
        return;
    // In password mode, text that normalizeMobile() cannot turn into a number is sent as typed,
    // which lets an e-mail address through.
    if (_mode == LoginMode::otp)
        _sendCode(_phone);
    else
        _login(normalizeMobile(_email).value_or(_email), _password);
}

QCoro::Task<> LoginFormState::_sendCode(QString phoneText)
{
    const Lifetime::Watch alive = _lifetime.watch();
    AuthState *auth = authState();
    if (!auth)
        co_return;
    const QString number = normalizeMobile(phoneText).value_or(phoneText);
    try {
        const OtpSendResult result = co_await auth->sendLoginOtp(number);
        if (!alive)
            co_return;
        // The backend's form of the number wins over the typed one, because the code page verifies
        // against it. The result goes along for the code length and the resend wait.
        OtpVerifyScreenArgs args{result.phone.value_or(number), OtpPurpose::login, result};
        navigator()->push(QStringLiteral("otpVerify"), QVariant::fromValue(args));
    } catch (const BackendError &e) {
        if (alive)
            showBackendError(e);
    } catch (const std::exception &e) {
        qCWarning(lcAuth) << "code request failed:" << e.what();
    }
}

QCoro::Task<> LoginFormState::_login(QString email, QString password)
{
    const Lifetime::Watch alive = _lifetime.watch();
    AuthState *auth = authState();
    if (!auth)
        co_return;
    Json form = Json::object();
    form["email"] = toStd(email);
    form["password"] = toStd(password);
    try {
        co_await auth->login(form);
        // By now login() has set any user from the response and the client's token, so the start
        // page opens with them.
        if (alive)
            navigator()->pushAndClear(QStringLiteral("/"));
    } catch (const BackendError &e) {
        if (alive)
            showBackendError(e);
    } catch (const std::exception &e) {
        // Other failures are only logged; the page stays as it is.
        qCWarning(lcAuth) << "sign-in failed:" << e.what();
    }
}
