import QtQuick
import QtQuick.Controls
import Abrinak

// A sidebar row: dense, radius 16; selected rows are tinted with the primary
// colour at 10% and drawn in the primary colour, bold. Icon 22, text 14.
ItemDelegate {
    id: root
    property string title
    property string iconName
    property string assetName
    property bool selected: false
    /// A place of the drive (a tab of the sidebar, checked when shown); false for
    /// an action such as signing out.
    property bool destination: true
    readonly property color tint: selected ? Theme.primary : Theme.mainText

    implicitHeight: 44
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.name: title
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    AccessibleControl {
        role: root.destination ? Accessible.PageTab : Accessible.Button
        name: root.title
        checkable: root.destination
        checked: root.selected
        pressable: true
        onPressAction: root.clicked()
    }

    contentItem: Row {
        spacing: Theme.spacingMedium
        leftPadding: Theme.spacingXSmall
        Item {
            width: 22
            height: 22
            anchors.verticalCenter: parent.verticalCenter
            MaterialIcon {
                visible: root.assetName.length === 0
                anchors.centerIn: parent
                name: root.iconName
                size: Theme.iconSizeMedium
                color: root.tint
            }
            Icon {
                visible: root.assetName.length > 0
                anchors.centerIn: parent
                name: root.assetName
                size: Theme.iconSizeMedium
                color: root.tint
            }
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: root.title
            font.family: Theme.fontFamily
            font.pixelSize: 14
            font.weight: root.selected ? Font.Bold : Font.Normal
            color: root.tint
        }
    }
    background: Rectangle {
        radius: Theme.radiusCard
        color: root.selected ? Theme.primaryAlpha(0.10)
                             : root.hovered || root.visualFocus ? Theme.surfaceHighest : "transparent"
        border.width: root.visualFocus ? 2 : 0
        border.color: Theme.primary
    }
}
