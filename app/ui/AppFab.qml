import QtQuick
import QtQuick.Controls
import Abrinak

// The floating action button: primary background, white icon, radius 20,
// elevation 5 (6 on focus and hover), with an optional tooltip (translated).
RoundButton {
    id: root
    property string iconName: "add"
    property string tooltip
    /// What screen readers read: the tooltip unless given (never the icon's name).
    property string accessibleName: tooltip.length > 0 ? App.trans(tooltip) : ""

    implicitWidth: 56
    implicitHeight: Theme.rowHeight
    padding: 0
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.name: accessibleName
    Keys.onReturnPressed: if (enabled) clicked()
    Keys.onEnterPressed: if (enabled) clicked()

    AccessibleControl {
        role: Accessible.Button
        name: root.accessibleName
        pressable: true
        onPressAction: if (root.enabled) root.clicked()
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

    contentItem: MaterialIcon {
        name: root.iconName
        color: Theme.textOnPrimary
        size: Theme.iconSize
    }
    background: Item {
        Elevation {
            anchors.fill: parent
            elevation: root.hovered || root.visualFocus ? 6 : 5
            radius: Theme.radiusFab
        }
        Rectangle {
            anchors.fill: parent
            radius: Theme.radiusFab
            color: root.down ? Qt.darker(Theme.primary, 1.15) : root.hovered ? Qt.darker(Theme.primary, 1.07) : Theme.primary
            border.width: root.visualFocus ? 2 : 0
            border.color: Theme.textOnPrimary
        }
    }
}
