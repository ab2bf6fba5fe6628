import QtQuick
import QtQuick.Controls
import Abrinak

// A switch: thumb white when on and faint when off; track primary when on and
// the highest surface colour when off, outlined in the outline colour.
Switch {
    id: root
    /// What screen readers read.
    property string accessibleName
    padding: Theme.spacingXSmall
    hoverEnabled: true
    Accessible.name: accessibleName
    // Return and Enter turn it as Space does.
    Keys.onReturnPressed: { toggle(); toggled(); clicked(); }
    Keys.onEnterPressed: { toggle(); toggled(); clicked(); }
    implicitWidth: indicator.implicitWidth + leftPadding + rightPadding
    implicitHeight: indicator.implicitHeight + topPadding + bottomPadding

    indicator: Rectangle {
        implicitWidth: 52
        implicitHeight: 32
        x: root.mirrored ? root.width - width - root.rightPadding : root.leftPadding
        y: (root.height - height) / 2
        radius: height / 2
        color: root.checked ? (root.enabled ? Theme.primary : Theme.faintText) : Theme.surfaceHighest
        border.width: root.visualFocus ? 2 : root.checked ? 0 : 2
        border.color: root.visualFocus ? Theme.mainText : Theme.outline

        Rectangle {
            readonly property real d: root.checked || root.down ? 24 : 16
            width: d
            height: d
            radius: d / 2
            y: (parent.height - d) / 2
            // On sits at the end side (mirrored right to left).
            x: (root.checked !== root.mirrored) ? parent.width - d - (parent.height - d) / 2 : (parent.height - d) / 2
            color: root.checked ? Theme.textOnPrimary : Theme.faintText
            Behavior on x { NumberAnimation { duration: 120 } }
            Behavior on width { NumberAnimation { duration: 120 } }
        }
    }
    contentItem: Item {}
}
