import QtQuick
import QtQuick.Controls
import Abrinak

// Password reset request ("forgotPassword").
Page {
    id: page
    // The page's name for screen readers.
    title: App.trans("فراموشی رمز عبور")
    Accessible.name: title
    property var routeArguments
    objectName: "ForgotPasswordScreen"
    background: Rectangle { color: Theme.background }

    ForgotPasswordState {
        id: form
        objectName: "formState"
    }

    AuthScreenWrapper {
        anchors.fill: parent
        routeArguments: page.routeArguments
        interactive: !form.loading
        // The page has no footer link: the arrow is the mouse's way back to sign-in.
        backButton: true

        header: AuthHeader {
            title: "فراموشی رمز عبور"
            subtitle: "لطفا ایمیل و یا شماره تلفن خود را وارد کنید."
        }

        Column {
            width: parent.width
            spacing: Theme.spacingLarge

            AuthTextField {
                objectName: "emailField"
                label: "ایمیل و یا شماره تلفن"
                prefixIcon: "email_outlined"
                leftToRight: true
                inputMethodHints: Qt.ImhEmailCharactersOnly
                errorText: form.messages.email ?? ""
                onTextChanged: form.email = text
                onAccepted: form.submit()
                Component.onCompleted: forceActiveFocus()
            }
            RaisedButton {
                objectName: "continueButton"
                text: "ادامه"
                minimumHeight: 51
                enabled: !form.loading
                onClicked: form.submit()
            }
        }
    }
}
