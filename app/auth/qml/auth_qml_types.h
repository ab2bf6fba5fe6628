/*
 * Gives QML the sign-in state, the sign-out action and the sign-in forms under their plain names.
 * QML can construct an object only from a parent, so thin subclasses fetch the services their C++
 * bases need from the app-wide accessors. AuthState is not created here at all: its factory hands
 * out the registry's object. The registry should therefore hold the AuthState before QML first
 * uses one of these types.
 */
#pragma once
// QML registration of the sign-in state and the sign-in pages' state classes.
#include "auth/auth_state.h"
#include "auth/forgot_password_state.h"
#include "auth/login_form_state.h"
#include "auth/otp_verify_state.h"
#include "auth/register_form_state.h"
#include "auth/sign_out.h"
#include "core/dialogs.h"
#include "core/navigator.h"
#include "core/registry.h"

#include <QJSEngine>
#include <QQmlEngine>
#include <QtQml/qqmlregistration.h>

/// The app's sign-in state, owned by the registry.
struct AuthStateForeign
{
    Q_GADGET
    QML_FOREIGN(AuthState)
    QML_NAMED_ELEMENT(AuthState)
    QML_SINGLETON
public:
    static AuthState *create(QQmlEngine *, QJSEngine *)
    {
        AuthState *state = Registry::instance().get<AuthState>();
        // The engine would otherwise own what a singleton factory returns and delete the
        // registry's object along with itself.
        if (state)
            QJSEngine::setObjectOwnership(state, QJSEngine::CppOwnership);
        return state;
    }
};

/// Signing out after asking, for the sidebar and the drawer.
class SignOutActionForQml : public SignOutAction
{
    Q_OBJECT
    QML_NAMED_ELEMENT(SignOutAction)
public:
    // The state is looked up once, here; an AuthState registered later does not reach an action
    // that already exists.
    explicit SignOutActionForQml(QObject *parent = nullptr)
        : SignOutAction(Registry::instance().get<AuthState>(), Dialogs::instance(), parent)
    {
    }
};

// Lets QML use the common base as a property type, while creating one is refused.
struct AuthFormForeign
{
    Q_GADGET
    QML_FOREIGN(AuthForm)
    QML_NAMED_ELEMENT(AuthForm)
    QML_UNCREATABLE("base of the sign-in forms")
};

/// The sign-in forms as QML makes them: with the app's sign-in state, navigator and snack bars.
inline AuthFormServices appAuthFormServices()
{
    // Looked up afresh on each call, so each form gets what is registered when it is made.
    return {Registry::instance().get<AuthState>(), Navigator::instance(), Dialogs::instance()};
}

class LoginFormStateForQml : public LoginFormState
{
    Q_OBJECT
    QML_NAMED_ELEMENT(LoginFormState)
public:
    explicit LoginFormStateForQml(QObject *parent = nullptr)
        : LoginFormState(appAuthFormServices(), parent)
    {
    }
};

class RegisterFormStateForQml : public RegisterFormState
{
    Q_OBJECT
    QML_NAMED_ELEMENT(RegisterFormState)
public:
    explicit RegisterFormStateForQml(QObject *parent = nullptr)
        : RegisterFormState(appAuthFormServices(), parent)
    {
    }
};

class ForgotPasswordStateForQml : public ForgotPasswordState
{
    Q_OBJECT
    QML_NAMED_ELEMENT(ForgotPasswordState)
public:
    explicit ForgotPasswordStateForQml(QObject *parent = nullptr)
        : ForgotPasswordState(appAuthFormServices(), parent)
    {
    }
};

class OtpVerifyStateForQml : public OtpVerifyState
{
    Q_OBJECT
    QML_NAMED_ELEMENT(OtpVerifyState)
public:
    explicit OtpVerifyStateForQml(QObject *parent = nullptr)
        : OtpVerifyState(appAuthFormServices(), parent)
    {
    }
};
