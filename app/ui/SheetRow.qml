import QtQuick
import QtQuick.Controls
import Abrinak

// One row of a sheet: 57 high, a Material icon and a label (already translated).
// The row with the keyboard focus is tinted and ringed (arrows move it, so it
// shows whatever moved it there); Return and Enter press it; screen readers read
// a button named by the label, with a press action.
ItemDelegate {
    id: root
    property string iconName
    property color iconColor: Theme.mainText
    property string label
    /// A row that stands for a choice reads as a radio button, checked when current.
    property bool choice: false
    property bool current: false

    implicitHeight: 57
    width: parent ? parent.width : implicitWidth
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.name: label
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    AccessibleControl {
        role: root.choice ? Accessible.RadioButton : Accessible.Button
        name: root.label
        checkable: root.choice
        checked: root.current
        pressable: true
        onPressAction: root.clicked()
    }

    contentItem: Row {
        spacing: Theme.spacingLarge
        leftPadding: Theme.spacingSmall
        MaterialIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: root.iconName
            color: root.iconColor
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: root.label
            font.family: Theme.fontFamily
            font.pixelSize: Theme.bodyLarge
            font.weight: root.current ? 600 : 400
            color: root.current ? Theme.primary : Theme.mainText
        }
    }
    background: Rectangle {
        color: root.down ? Theme.selectionTint
                         : root.activeFocus ? Theme.selectionTint
                                            : root.current ? Theme.selectionTint
                                                           : root.hovered ? Theme.surfaceHighest : "transparent"
        FocusRing { shown: root.activeFocus; radius: 0 }
    }
}
