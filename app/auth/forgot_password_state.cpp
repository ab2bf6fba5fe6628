/*
 * Requests a password reset link for an e-mail address or a phone number. submit() checks the
 * single field and starts _sendResetLink(), which either opens the sign-in page with the backend's
 * text or puts the rejection under the field.
 */
#include "auth/forgot_password_state.h"

#include "auth/auth_state.h"
#include "core/backend_error.h"
#include "core/localization.h"
#include "core/navigator.h"
#include "auth/auth_log.h"

#include <QLoggingCategory>
#include <QRegularExpression>

ForgotPasswordState::ForgotPasswordState(const AuthFormServices &services, QObject *parent)
    : AuthForm(services, parent)
{
}

QStringList ForgotPasswordState::fieldKeys() const
{
    return {QStringLiteral("email")};
}

std::optional<QString> ForgotPasswordState::localCheck(const QString &key) const
{
    if (key != QLatin1String("email"))
        return std::nullopt;
    if (_email.isEmpty())
        return trans(QStringLiteral("اين فيلد نميتواند خالي بماند"));
    // A phone number passes only in Latin digits.
    static const QRegularExpression latinDigits(QStringLiteral("^[0-9]+$"));
    if (!isValidEmail(_email) && !latinDigits.match(_email).hasMatch())
        return trans(QStringLiteral("اين فیلد نیاز به ایمیل معتبر دارد."));
    // The backend's message comes last, so it shows only when the local checks pass.
    return fieldError(key);
}

void ForgotPasswordState::submit()
{
    if (loading())
        return;
    // localCheck() would return an old backend error again and keep validate() failing, so it has
    // to go first.
    clearFieldErrors();
    if (!validate())
        return;
    _sendResetLink(_email);
}

QCoro::Task<> ForgotPasswordState::_sendResetLink(QString email)
{
    const Lifetime::Watch alive = _lifetime.watch();
    AuthState *auth = authState();
    if (!auth)
        co_return;
    try {
        const std::optional<QString> data = co_await auth->sendPasswordResetLink(email);
        if (!alive)
            co_return;
        AuthScreenArgs args;
        args.message = data;
        navigator()->pushReplacement(QStringLiteral("login"), QVariant::fromValue(args));
    } catch (const BackendError &e) {
        if (!alive)
            co_return;
        Json errors = Json::object();
        // With one field on the page, the general message goes under it.
        errors["email"] = toStd(e.message);
        setFieldErrors(std::move(errors));
        // Runs localCheck() again, which picks up the error just set.
        validate();
    } catch (const std::exception &e) {
        qCWarning(lcAuth) << "password reset failed:" << e.what();
    }
}
