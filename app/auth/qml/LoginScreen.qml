import QtQuick
import QtQuick.Controls
import Abrinak

// Sign-in ("login"): by a one-time code sent to a mobile number (the default) or
// by e-mail or phone and password.
Page {
    id: page
    // The page's name for screen readers.
    title: App.trans("ورود به حساب کاربری")
    Accessible.name: title
    property var routeArguments
    objectName: "LoginScreen"
    background: Rectangle { color: Theme.background }

    LoginFormState {
        id: form
        objectName: "formState"
    }

    AuthScreenWrapper {
        anchors.fill: parent
        routeArguments: page.routeArguments
        footer: 1
        interactive: !form.loading

        header: AuthHeader {
            title: "ورود به حساب کاربری"
            subtitle: form.passwordMode ? "خوش آمدید! لطفا وارد حساب کاربری خود شوید."
                                        : "شماره موبایل خود را وارد کنید تا کد ورود برایتان ارسال شود."
        }

        Column {
            width: parent.width
            spacing: Theme.spacingRoomy

            LoginModeSwitch {
                objectName: "modeSwitch"
                width: parent.width
                passwordMode: form.passwordMode
                enabled: !form.loading
                onSelected: (password) => form.passwordMode = password
            }

            // The two forms cross-fade over 200 ms when the mode changes.
            Item {
                width: parent.width
                height: form.passwordMode ? passwordForm.height : otpForm.height
                Behavior on height { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }

                Column {
                    id: otpForm
                    width: parent.width
                    spacing: Theme.spacingLarge
                    opacity: form.passwordMode ? 0 : 1
                    visible: opacity > 0
                    enabled: !form.passwordMode
                    Behavior on opacity { NumberAnimation { duration: 200 } }

                    AuthTextField {
                        id: mobileField
                        objectName: "mobileField"
                        label: "شماره موبایل (مثال: 09121234567)"
                        prefixIcon: "phone_android"
                        leftToRight: true
                        inputMethodHints: Qt.ImhDialableCharactersOnly
                        errorText: form.messages.phone ?? ""
                        focus: true
                        onTextChanged: form.phone = text
                        onAccepted: form.submit()
                        Component.onCompleted: forceActiveFocus()
                    }
                    AuthSubmitButton {
                        objectName: "sendCodeButton"
                        text: "دریافت کد تایید"
                        loading: form.loading
                        onClicked: form.submit()
                    }
                    AppText {
                        width: parent.width
                        source: "اگر حساب کاربری ندارید، با تایید شماره بهصورت خودکار ثبتنام میشوید."
                        translate: false
                        singleLine: false
                        align: Text.AlignHCenter
                        textStyle: Theme.style(12, 400, Theme.faintText)
                    }
                }

                Column {
                    id: passwordForm
                    width: parent.width
                    spacing: Theme.spacingLarge
                    opacity: form.passwordMode ? 1 : 0
                    visible: opacity > 0
                    enabled: form.passwordMode
                    Behavior on opacity { NumberAnimation { duration: 200 } }

                    AuthTextField {
                        id: emailField
                        objectName: "emailField"
                        label: "ایمیل یا تلفن همراه"
                        prefixIcon: "email_outlined"
                        leftToRight: true
                        inputMethodHints: Qt.ImhEmailCharactersOnly
                        errorText: form.messages.email ?? ""
                        onTextChanged: form.email = text
                        onAccepted: passwordField.forceActiveFocus()
                    }
                    AuthTextField {
                        id: passwordField
                        objectName: "passwordField"
                        label: "رمز عبور"
                        prefixIcon: "lock_outline"
                        password: true
                        revealed: form.passwordVisible
                        onToggleReveal: form.togglePasswordView()
                        errorText: form.messages.password ?? ""
                        onTextChanged: form.password = text
                        onAccepted: form.submit()
                    }
                    AppTextButton {
                        objectName: "forgotPasswordButton"
                        // At the start of the line (mirrored: the right in right-to-left pages).
                        anchors.left: parent.left
                        text: "رمز عبور خود را فراموش کردید؟"
                        enabled: !form.loading
                        onClicked: App.navigator.push("forgotPassword")
                    }
                    AuthSubmitButton {
                        objectName: "loginButton"
                        text: "ورود به حساب"
                        loading: form.loading
                        onClicked: form.submit()
                    }
                }
            }
        }
    }

    // Each mode's field takes the focus when its form appears.
    Connections {
        target: form
        function onModeChanged() {
            if (form.passwordMode)
                emailField.forceActiveFocus();
            else
                mobileField.forceActiveFocus();
        }
    }
}
