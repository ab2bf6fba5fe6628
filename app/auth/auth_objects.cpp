/*
 * Tells the navigator which QML page belongs to each sign-in route. The forms open pages by these
 * names, such as "login" and "otpVerify", so a renamed route must be changed there too.
 */
#include "auth/auth_objects.h"

#include "core/navigator.h"

void registerAuthRoutes(Navigator &navigator)
{
    using Kind = Navigator::RouteKind;
    navigator.addRoute({QStringLiteral("login"), QStringLiteral("auth/qml/LoginScreen.qml"), Kind::standard, false});
    navigator.addRoute({QStringLiteral("register"), QStringLiteral("auth/qml/RegisterScreen.qml"), Kind::standard, false});
    navigator.addRoute({QStringLiteral("otpVerify"), QStringLiteral("auth/qml/OtpVerifyScreen.qml"), Kind::standard, true});
    navigator.addRoute({QStringLiteral("forgotPassword"), QStringLiteral("auth/qml/ForgotPasswordScreen.qml"), Kind::standard, false});
}
