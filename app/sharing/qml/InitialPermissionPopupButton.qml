pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Abrinak

// The level newcomers get: its text in the primary colour; a menu offers the
// three levels (the current one in the primary colour). Nothing is sent.
AbstractButton {
    id: root
    required property ManageEntryUsersState state

    text: state.newUsersLevelText
    padding: Theme.spacingSmall
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: Theme.touchTarget
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.ButtonMenu
    Accessible.name: text
    onClicked: menu.open()

    contentItem: Row {
        spacing: Theme.spacingTiny
        Text {
            text: root.text
            font.family: Theme.fontFamily
            font.pixelSize: 14
            font.weight: 600
            color: Theme.primary
            anchors.verticalCenter: parent.verticalCenter
        }
        MaterialIcon {
            name: "arrow_drop_down"
            color: Theme.primary
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    background: Rectangle {
        radius: 10
        color: root.down ? Theme.surfaceHighest : root.hovered || root.visualFocus ? Theme.selectionTint : "transparent"
    }

    Menu {
        id: menu
        objectName: "newUsersLevelMenu"
        y: root.height
        Repeater {
            model: root.state.levels
            delegate: MenuItem {
                id: item
                required property var modelData
                objectName: "level_" + modelData.name
                text: modelData.text
                height: 48
                font.family: Theme.fontFamily
                LayoutMirroring.enabled: App.layoutDirection === Qt.RightToLeft
                contentItem: Text {
                    text: item.text
                    font: item.font
                    color: item.modelData.name === root.state.newUsersLevel ? Theme.primary : Theme.mainText
                    verticalAlignment: Text.AlignVCenter
                    horizontalAlignment: Text.AlignLeft
                }
                onTriggered: root.state.chooseNewUsersLevel(modelData.name)
            }
        }
    }
}
