import QtQuick
import QtQuick.Controls
import Abrinak

// The one-time-code page ("otpVerify"): signing in by code, or confirming the
// phone number after registering; a new account is asked for its name.
Page {
    id: page
    // The page's name for screen readers: its heading.
    Accessible.name: form.heading
    property var routeArguments
    objectName: "OtpVerifyScreen"
    background: Rectangle { color: Theme.background }

    OtpVerifyState {
        id: form
        objectName: "formState"
        arguments: page.routeArguments
    }

    AuthScreenWrapper {
        anchors.fill: parent
        routeArguments: page.routeArguments
        backButton: form.isLogin
        interactive: !form.loading

        header: AuthHeader {
            iconName: form.headerIcon
            title: form.heading
            subtitle: form.subtitle
        }

        Column {
            width: parent.width
            spacing: Theme.spacingLarge

            // The code step.
            Column {
                width: parent.width
                spacing: Theme.spacingLarge
                visible: !form.nameStep

                OtpCodeInput {
                    id: codeInput
                    objectName: "codeInput"
                    width: parent.width
                    length: form.codeLength
                    code: form.code
                    errorText: form.codeError
                    enabled: !form.loading
                    onCodeEdited: (code) => form.code = code
                    onCompleted: form.verify()
                    Component.onCompleted: focusInput()
                    // A resend disables the boxes (and hides its button, which had the
                    // focus): the new code is typed here once the request is over.
                    property bool refocus: false
                    onEnabledChanged: if (enabled && refocus) { refocus = false; focusInput(); }
                }
                Item {
                    width: parent.width
                    height: 40
                    AppText {
                        anchors.centerIn: parent
                        visible: !form.canResend
                        source: form.resendWaitText
                        translate: false
                        textStyle: Theme.style(13, 400, Theme.faintText)
                    }
                    AppTextButton {
                        objectName: "resendButton"
                        anchors.centerIn: parent
                        visible: form.canResend
                        iconName: "refresh"
                        text: "ارسال مجدد کد"
                        translate: false
                        enabled: !form.loading
                        onClicked: {
                            codeInput.refocus = true;
                            form.resend();
                        }
                    }
                }
                AuthSubmitButton {
                    objectName: "verifyButton"
                    text: form.submitLabel
                    loading: form.loading
                    onClicked: form.verify()
                }
                AppTextButton {
                    objectName: "secondaryButton"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: form.secondaryLabel
                    translate: false
                    enabled: !form.loading
                    onClicked: form.secondaryAction()
                }
            }

            // The name step.
            Column {
                width: parent.width
                spacing: Theme.spacingLarge
                visible: form.nameStep
                onVisibleChanged: if (visible) nameField.forceActiveFocus()

                AuthTextField {
                    id: nameField
                    objectName: "nameField"
                    label: "نام و نام خانوادگی"
                    prefixIcon: "person_outline"
                    errorText: form.messages.name ?? ""
                    onTextChanged: form.name = text
                    onAccepted: form.verify()
                }
                AuthSubmitButton {
                    objectName: "completeButton"
                    text: "تکمیل ثبتنام"
                    loading: form.loading
                    onClicked: form.verify()
                }
                AppTextButton {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "ویرایش شماره موبایل"
                    translate: false
                    enabled: !form.loading
                    onClicked: App.navigator.maybePop()
                }
            }
        }
    }
}
