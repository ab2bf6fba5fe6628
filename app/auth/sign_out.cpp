/*
 * Signs the user out only after a confirmed question; request() starts this from QML and does not
 * wait for the result.
 */
#include "auth/sign_out.h"

#include "auth/auth_state.h"
#include "core/screen_services.h"

QCoro::Task<bool> confirmAndSignOut(QPointer<AuthState> auth, Confirmer *confirmer)
{
    if (!confirmer || !auth)
        co_return false;
    // Named first: GCC 12 fails on string literals inside a co_await expression.
    const QString title = QStringLiteral("خروج");
    const QString message = QStringLiteral("آیا مطمین به خروج از این حساب کاربری هستید؟");
    const auto confirmed = co_await confirmer->askConfirmation(title, message, title);
    // A dialog closed without an answer counts as no. The state is checked again because it may
    // have been destroyed while the dialog was open.
    if (!confirmed.value_or(false) || !auth)
        co_return false;
    auth->logout();
    co_return true;
}

SignOutAction::SignOutAction(AuthState *auth, Confirmer *confirmer, QObject *parent)
    : QObject(parent)
    , _auth(auth)
    , _confirmer(confirmer)
{
}

void SignOutAction::request()
{
    confirmAndSignOut(_auth, _confirmer);
}
