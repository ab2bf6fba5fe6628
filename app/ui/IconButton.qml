import QtQuick
import QtQuick.Controls
import Abrinak

// A round icon button with a Material icon (iconName) or an SVG asset (assetName),
// 24 by default, with an optional tooltip (translated).
ToolButton {
    id: root
    property string iconName
    property string assetName
    property color color: Theme.mainText
    property real iconSize: Theme.iconSize
    property string tooltip

    implicitWidth: iconSize + 16
    implicitHeight: iconSize + 16
    padding: 8
    hoverEnabled: true
    Accessible.name: tooltip.length > 0 ? App.trans(tooltip) : iconName

    // Hidden from a press until the pointer leaves: a tip left standing after a
    // click lingers over whatever the click opened.
    property bool _tipDismissed: false
    onPressed: _tipDismissed = true
    onHoveredChanged: if (!hovered) _tipDismissed = false
    AppToolTip {
        visible: root.tooltip.length > 0 && root.hovered && !root._tipDismissed
        text: App.trans(root.tooltip)
    }

    contentItem: Item {
        MaterialIcon {
            anchors.centerIn: parent
            visible: root.assetName.length === 0
            name: root.iconName
            size: root.iconSize
            color: root.enabled ? root.color : Theme.faintText
        }
        Icon {
            anchors.centerIn: parent
            visible: root.assetName.length > 0
            name: root.assetName
            size: root.iconSize
            color: root.enabled ? root.color : Theme.faintText
        }
    }
    background: Rectangle {
        radius: width / 2
        color: root.down ? Theme.pressWash : root.hovered || root.visualFocus ? Theme.hoverWash : "transparent"
    }
}
