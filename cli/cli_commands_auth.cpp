// login, logout, whoami: through the app's sign-in state, so the record and the
// keychain entry are the app's own.
#include "cli/cli_commands.h"
#include "cli/cli_entries.h"
#include "cli/cli_secret_input.h"

#include "auth/auth_state.h"
#include "core/text_helpers.h"

// Signs in by one of two routes: with --code it has a code sent and then asks for it, otherwise it
// asks for the password and submits a form. Both routes meet at the hasUser() check. The account
// is read with first(), so positional must not be empty.
QCoro::Task<> cmdLogin(CliSession &s, CliArgs args)
{
    const QString account = args.positional.first().trimmed();
    AuthState *auth = s.auth();
    if (args.has(QStringLiteral("code"))) {
        // Digits are converted to English ones before the number is normalised, and isMobile()
        // must also accept the result before a code is requested.
        const std::optional<QString> mobile = normalizeMobile(toEnglishDigits(account));
        if (!mobile || !isMobile(*mobile))
            throw CliError(CliExit::usage, QStringLiteral("--code needs a mobile number, not \"%1\".").arg(account));
        co_await auth->sendLoginOtp(*mobile);
        const QString code = readSecretInput(s, QStringLiteral("Code sent to %1: ").arg(*mobile)).trimmed();
        if (code.isEmpty())
            throw CliError(CliExit::usage, QStringLiteral("No code given."));
        const OtpVerifyResult result = co_await auth->verifyOtp(*mobile, toEnglishDigits(code));
        if (result == OtpVerifyResult::needsName)
            throw CliError(CliExit::refused,
                           QStringLiteral("This number has no account yet: register in the app first."));
    } else {
        // The password is used exactly as read, since spaces may belong to it; the one-time code
        // above is trimmed and has its digits converted.
        const QString password = readSecretInput(s, QStringLiteral("Password for %1: ").arg(account));
        if (password.isEmpty())
            throw CliError(CliExit::usage, QStringLiteral("No password given."));
        Json form = Json::object();
        form["email"] = toStd(account);
        form["password"] = toStd(password);
        co_await auth->login(std::move(form));
    }
    // A call that returned without throwing is not taken as proof of a sign-in: the lines below
    // dereference the user.
    if (!auth->hasUser())
        throw CliError(CliExit::refused, QStringLiteral("The sign-in did not succeed."));
    if (s.json) {
        Json j = auth->user()->toJson();
        // Keeps the access token out of output that may end up in a pipe or a file.
        j.erase("access_token");
        s.outJson(j);
    } else {
        s.out(QStringLiteral("Signed in as %1.").arg(printableName(auth->user()->email.value_or(account))));
    }
}

QCoro::Task<> cmdLogout(CliSession &s, CliArgs)
{
    // Read before logout(), so that the message can tell whether anyone was signed in.
    const bool had = s.auth()->hasUser();
    s.auth()->logout();
    if (!s.json)
        s.out(had ? QStringLiteral("Signed out.") : QStringLiteral("Not signed in."));
    // Nothing is awaited here; this statement is what makes the function a coroutine.
    co_return;
}

QCoro::Task<> cmdWhoami(CliSession &s, CliArgs)
{
    // Has to come before user() is dereferenced on the next line.
    s.requireUser();
    const User &u = *s.auth()->user();
    if (s.json) {
        Json j = u.toJson();
        j.erase("access_token");
        s.outJson(j);
        co_return;
    }
    QString name = u.displayName.value_or(QString());
    // A missing or empty display name falls back to the first and last names. trimmed() drops the
    // joining space when one of them is missing; with both missing the name is empty and the
    // brackets are left out.
    if (name.isEmpty())
        name = (u.firstName.value_or(QString()) + QLatin1Char(' ') + u.lastName.value_or(QString())).trimmed();
    s.out(printableName(u.email.value_or(QString())) + (name.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(printableName(name))));
    co_return;
}
