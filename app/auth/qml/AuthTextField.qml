import QtQuick
import QtQuick.Controls
import Abrinak

// The look of every sign-in field: the label inside the empty field (never
// floating), the icon in front, a filled card-coloured background with an
// outlined border, and an optional password eye at the end.
AppTextField {
    id: field
    /// Left-to-right text (numbers, addresses); the decoration follows the page.
    property alias leftToRight: field.textLeftToRight
    /// A password field: hidden unless `revealed`, with the eye that toggles it.
    property bool password: false
    property bool revealed: false
    signal toggleReveal()

    floatingLabel: false
    fillColor: Theme.surface
    width: parent ? parent.width : implicitWidth
    echoMode: password && !revealed ? TextInput.Password : TextInput.Normal
    suffix: password ? eye : null

    // Made by the field's suffix loader (in AppTextField), so not bound to this file
    // (pragma ComponentBehavior: Bound; Qt 6.4's Loader cannot make a bound one):
    // it reads the field through the context it was made in.
    // qmllint disable unqualified
    Component {
        id: eye
        IconButton {
            iconName: field.revealed ? "visibility" : "visibility_off"
            color: Theme.mutedText
            iconSize: Theme.iconSizeMedium
            // Reached by Tab; a click leaves the focus in the field.
            focusPolicy: Qt.TabFocus
            accessibleName: App.trans(field.revealed ? "پنهان کردن رمز عبور" : "نمایش رمز عبور")
            onClicked: field.toggleReveal()
        }
    }
    // qmllint enable unqualified
}
