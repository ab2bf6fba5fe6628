#pragma once
// QML registration of the sign-in state and the sign-in pages' state classes.
#include "auth/auth_state.h"
#include "auth/forgot_password_state.h"
#include "auth/login_form_state.h"
#include "auth/otp_verify_state.h"
#include "auth/register_form_state.h"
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
        if (state)
            QJSEngine::setObjectOwnership(state, QJSEngine::CppOwnership);
        return state;
    }
};

struct AuthFormForeign
{
    Q_GADGET
    QML_FOREIGN(AuthForm)
    QML_NAMED_ELEMENT(AuthForm)
    QML_UNCREATABLE("base of the sign-in forms")
};

struct LoginFormStateForeign
{
    Q_GADGET
    QML_FOREIGN(LoginFormState)
    QML_NAMED_ELEMENT(LoginFormState)
};

struct RegisterFormStateForeign
{
    Q_GADGET
    QML_FOREIGN(RegisterFormState)
    QML_NAMED_ELEMENT(RegisterFormState)
};

struct ForgotPasswordStateForeign
{
    Q_GADGET
    QML_FOREIGN(ForgotPasswordState)
    QML_NAMED_ELEMENT(ForgotPasswordState)
};

struct OtpVerifyStateForeign
{
    Q_GADGET
    QML_FOREIGN(OtpVerifyState)
    QML_NAMED_ELEMENT(OtpVerifyState)
};
