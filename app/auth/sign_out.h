#pragma once
// Signing out on the user's word: every way out (the settings row, the sidebar,
// the drawer) asks first, since one mis-click must not sign a user out.
#include <QCoroTask>
#include <QObject>
#include <QPointer>

class AuthState;
class Confirmer;

/// Asks with the confirmation dialog (confirm "خروج", "آیا مطمین به خروج از این
/// حساب کاربری هستید؟", title "خروج") and signs out on confirmation; true then.
QCoro::Task<bool> confirmAndSignOut(QPointer<AuthState> auth, Confirmer *confirmer);

/// The same for QML: `request()` starts it.
class SignOutAction : public QObject
{
    Q_OBJECT
public:
    SignOutAction(AuthState *auth, Confirmer *confirmer, QObject *parent = nullptr);
    Q_INVOKABLE void request();

private:
    QPointer<AuthState> _auth;
    Confirmer *_confirmer;
};
