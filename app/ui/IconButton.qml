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
    /// What screen readers read: the tooltip unless given (never the icon's name).
    property string accessibleName: tooltip.length > 0 ? App.trans(tooltip) : ""

    /// Presses the button as a click does (Return, Enter, a screen reader's press).
    function activate() {
        if (!enabled)
            return;
        if (checkable)
            toggle();
        clicked();
    }

    implicitWidth: iconSize + 16
    implicitHeight: iconSize + 16
    padding: Theme.spacingSmall
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.name: accessibleName
    Keys.onReturnPressed: root.activate()
    Keys.onEnterPressed: root.activate()

    AccessibleControl {
        role: Accessible.Button
        name: root.accessibleName
        checkable: root.checkable
        checked: root.checked
        pressable: true
        onPressAction: root.activate()
    }

    // Hidden from a press until the pointer leaves: a tip left standing after a
    // click lingers over whatever the click opened.
    property bool _tipDismissed: false
    onPressed: _tipDismissed = true
    onHoveredChanged: if (!hovered) _tipDismissed = false
    // The tip is made on the first hover: a button is made with every screen, a tip
    // (a popup of its own) costs more than the button. Not bound (pragma
    // ComponentBehavior: Bound): Qt 6.4's Loader cannot make a bound component.
    // qmllint disable unqualified
    Loader {
        anchors.fill: parent
        active: root.tooltip.length > 0 && root.hovered
        sourceComponent: AppToolTip {
            parent: root
            visible: !root._tipDismissed
            text: App.trans(root.tooltip)
        }
    }
    // qmllint enable unqualified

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
        // The keyboard focus shows as a ring, not only as the hover wash.
        border.width: root.visualFocus ? 2 : 0
        border.color: Theme.primary
    }
}
