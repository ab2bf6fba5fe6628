import QtQuick
import QtQuick.Controls
import Abrinak

// Registration ("register"): e-mail, mobile number and password.
Page {
    id: page
    // The page's name for screen readers.
    title: App.trans("ساخت حساب کاربری")
    Accessible.name: title
    property var routeArguments
    objectName: "RegisterScreen"
    background: Rectangle { color: Theme.background }

    RegisterFormState {
        id: form
        objectName: "formState"
    }

    AuthScreenWrapper {
        anchors.fill: parent
        routeArguments: page.routeArguments
        footer: 2
        interactive: !form.loading

        header: AuthHeader {
            title: "ساخت حساب کاربری"
            subtitle: "خوش آمدید! لطفا یک حساب کاربری بسازید."
        }

        Column {
            width: parent.width
            spacing: Theme.spacingLarge

            AuthTextField {
                id: emailField
                objectName: "emailField"
                label: "ایمیل"
                prefixIcon: "email_outlined"
                leftToRight: true
                inputMethodHints: Qt.ImhEmailCharactersOnly
                errorText: form.messages.email ?? ""
                onTextChanged: form.email = text
                onAccepted: phoneField.forceActiveFocus()
                Component.onCompleted: forceActiveFocus()
            }
            AuthTextField {
                id: phoneField
                objectName: "phoneField"
                label: "شماره موبایل"
                prefixIcon: "phone_android"
                leftToRight: true
                inputMethodHints: Qt.ImhDialableCharactersOnly
                errorText: form.messages.phone ?? ""
                onTextChanged: form.phone = text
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
                onAccepted: confirmationField.forceActiveFocus()
            }
            AuthTextField {
                id: confirmationField
                objectName: "confirmationField"
                label: "تایید رمز عبور"
                prefixIcon: "lock"
                password: true
                revealed: form.passwordVisible
                onToggleReveal: form.togglePasswordView()
                errorText: form.messages.password_confirmation ?? ""
                onTextChanged: form.passwordConfirmation = text
                onAccepted: form.submit()
            }
            AuthSubmitButton {
                objectName: "registerButton"
                text: "ساخت حساب کاربری"
                loading: form.loading
                onClicked: form.submit()
            }
            AppTextButton {
                objectName: "quickRegisterButton"
                anchors.horizontalCenter: parent.horizontalCenter
                iconName: "sms_outlined"
                text: "ثبتنام سریع فقط با شماره موبایل"
                translate: false
                enabled: !form.loading
                onClicked: form.registerWithMobile()
            }
        }
    }
}
