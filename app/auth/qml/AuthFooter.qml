import QtQuick
import Abrinak

// The footer of a sign-in page: a link to the registration page or back to
// sign-in. kind: 0 none, 1 to registration, 2 to sign-in.
Row {
    id: footer
    property int kind: 0
    property bool interactive: true
    readonly property bool toRegister: kind === 1

    visible: kind !== 0
    spacing: Theme.spacingTiny
    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined

    AppText {
        anchors.verticalCenter: parent.verticalCenter
        source: footer.toRegister ? "اکانت کاربری ندارید؟" : "اکانت کاربری دارید؟"
        textStyle: Theme.bodyMediumStyle
    }
    AppTextButton {
        objectName: "footerLink"
        anchors.verticalCenter: parent.verticalCenter
        text: footer.toRegister ? "ثبت نام" : "ورود"
        onClicked: App.navigator.push(footer.toRegister ? "register" : "login")
    }
}
