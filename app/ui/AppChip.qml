import QtQuick
import QtQuick.Controls
import Abrinak

// A chip: white, FFEDE7FA when selected (checked), FFF0EBF7 when disabled;
// inset 8 by 4, 1-pixel outline, radius 12, label main text 13. An optional avatar
// (SVG asset or Material icon) and a delete button (`deletable`).
AbstractButton {
    id: root
    property bool translate: true
    property string iconName
    property string assetName
    property color iconColor: Theme.mutedText
    property bool deletable: false
    signal deleteClicked()

    checkable: false
    leftPadding: Theme.spacingSmall
    rightPadding: Theme.spacingSmall
    topPadding: Theme.spacingXSmall
    bottomPadding: Theme.spacingXSmall
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: Math.max(32, implicitContentHeight + topPadding + bottomPadding)
    font.family: Theme.fontFamily
    font.pixelSize: 13
    hoverEnabled: true

    contentItem: Row {
        spacing: Theme.spacingCompact
        Icon {
            visible: root.assetName.length > 0
            name: root.assetName
            color: root.iconColor
            size: Theme.iconSizeCompact
            anchors.verticalCenter: parent.verticalCenter
        }
        MaterialIcon {
            visible: root.iconName.length > 0
            name: root.iconName
            color: root.iconColor
            size: Theme.iconSizeCompact
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: root.translate ? App.trans(root.text) : root.text
            font: root.font
            color: root.enabled ? Theme.mainText : Theme.faintText
            anchors.verticalCenter: parent.verticalCenter
        }
        MaterialIcon {
            visible: root.deletable
            name: "cancel"
            size: Theme.iconSizeCompact
            color: Theme.mutedText
            anchors.verticalCenter: parent.verticalCenter
            TapHandler { onTapped: root.deleteClicked() }
        }
    }
    background: Rectangle {
        radius: Theme.radiusChip
        color: !root.enabled ? Theme.surfaceHighest : root.checked ? Theme.selectionTint
                                                     : root.down ? Theme.surfaceHighest : Theme.surface
        border.width: 1
        border.color: root.visualFocus ? Theme.primary : Theme.outline
    }
}
