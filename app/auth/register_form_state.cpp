/*
 * Checks the registration fields, sends them to the backend and chooses the next page from the
 * answer. submit() validates and builds the JSON body, then starts _register(), which runs on
 * after submit() has returned. The answer leads to the login page, the start page or the code
 * entry page.
 */
#include "auth/register_form_state.h"

#include "auth/auth_state.h"
#include "core/backend_error.h"
#include "core/localization.h"
#include "core/navigator.h"
#include "core/text_helpers.h"
#include "auth/auth_log.h"

#include <QLoggingCategory>

namespace {
const QString emptyMessage = QStringLiteral("ایل فیلد نمی تواند خالی باشد.");
const QString emptyPasswordMessage = QStringLiteral("این فیلد نمی تواند خالی باشد.");
} // namespace

RegisterFormState::RegisterFormState(const AuthFormServices &services, QObject *parent)
    : AuthForm(services, parent)
{
}

// The same names are the branches of localCheck() and the keys of the body built in submit(); a
// new field needs all three.
QStringList RegisterFormState::fieldKeys() const
{
    return {QStringLiteral("email"), QStringLiteral("phone"), QStringLiteral("password"),
            QStringLiteral("password_confirmation")};
}

// A problem found here wins over the stored error for the key, which is returned only when the
// field passes. A password only has to be filled in.
std::optional<QString> RegisterFormState::localCheck(const QString &key) const
{
    if (key == QLatin1String("email")) {
        if (_email.isEmpty())
            return trans(emptyMessage);
        if (!isValidEmail(_email))
            return trans(QStringLiteral("این فیلد نیاز به یک آدرس ایمیل معتبر دارد."));
    } else if (key == QLatin1String("phone")) {
        if (_phone.isEmpty())
            return trans(emptyMessage);
        if (!isMobile(_phone))
            return trans(QStringLiteral("شماره موبایل وارد شده معتبر نیست."));
    } else if (key == QLatin1String("password")) {
        if (_password.isEmpty())
            return trans(emptyPasswordMessage);
    } else if (key == QLatin1String("password_confirmation")) {
        if (_passwordConfirmation.isEmpty())
            return trans(emptyPasswordMessage);
    }
    return fieldError(key);
}

void RegisterFormState::submit()
{
    if (loading())
        return;
    // localCheck() falls back to the stored errors, so those of the last attempt must go before
    // validating again.
    clearFieldErrors();
    if (!validate())
        return;
    // The two passwords are compared by the backend, not here.
    Json form = Json::object();
    form["email"] = toStd(_email);
    // Sent in normalised form; if there is none, the text goes as typed.
    form["phone"] = toStd(normalizeMobile(_phone).value_or(_phone));
    form["password"] = toStd(_password);
    form["password_confirmation"] = toStd(_passwordConfirmation);
    // The task is dropped: it starts at once and nobody awaits it, so _register() has to catch its
    // own errors.
    _register(std::move(form));
}

void RegisterFormState::registerWithMobile()
{
    if (!loading())
        navigator()->pushReplacement(QStringLiteral("login"));
}

QCoro::Task<> RegisterFormState::_register(Json form)
{
    // Taken before the first suspension: the form may be destroyed while the request runs, and no
    // member may be touched afterwards until this is checked.
    const Lifetime::Watch alive = _lifetime.watch();
    AuthState *auth = authState();
    if (!auth)
        co_return;
    try {
        const RegisterResult result = co_await auth->register_(form);
        if (!alive)
            co_return;
        if (result.response.status == QLatin1String("needs_email_verification")) {
            AuthScreenArgs args;
            if (result.response.message)
                args.message = trans(*result.response.message);
            navigator()->pushReplacement(QStringLiteral("login"), QVariant::fromValue(args));
            co_return;
        }
        const std::optional<OtpSendResult> &v = result.phoneVerification;
        // Without a sent code there is nothing to enter, so the code page is skipped; a message
        // explaining why is shown if there is one.
        if (!v || !v->otpSent) {
            if (v && v->message)
                showSnackBar(*v->message);
            navigator()->pushAndClear(QStringLiteral("/"));
            co_return;
        }
        // The backend's phone number is preferred, else the one sent. The form was passed on
        // without a move, so it can still be read here.
        OtpVerifyScreenArgs args{v->phone.value_or(toQt(form.value("phone", std::string()))), OtpPurpose::verifyPhone,
                                 *v};
        navigator()->pushAndClear(QStringLiteral("otpVerify"), QVariant::fromValue(args));
    } catch (const BackendError &e) {
        if (alive)
            showBackendError(e);
    } catch (const std::exception &e) {
        // Touches no member, so it needs no check of `alive`.
        qCWarning(lcAuth) << "registration failed:" << e.what();
    }
}
