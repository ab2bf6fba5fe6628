import QtQuick
import QtQuick.Controls
import Abrinak

// One row of a sheet: 57 high, a Material icon and a label (already translated).
ItemDelegate {
    id: root
    property string iconName
    property color iconColor: Theme.mainText
    property string label

    implicitHeight: 57
    width: parent ? parent.width : implicitWidth
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.MenuItem
    Accessible.name: label
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    contentItem: Row {
        spacing: 16
        leftPadding: 8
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
            color: Theme.mainText
        }
    }
    background: Rectangle {
        color: root.down ? Theme.selectionTint : (root.hovered || root.visualFocus ? Theme.surfaceHighest : "transparent")
    }
}
