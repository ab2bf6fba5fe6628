import QtQuick
import QtQuick.Controls
import Abrinak

// The text button: primary text "Vazirmatn" 14/600, inset 12 by 8, no background
// until hovered, pressed or focused (then an outline in the primary colour too).
AppButtonBase {
    id: root
    flat: true
    iconSize: Theme.iconSizeCompact
    leftPadding: Theme.spacingMedium
    rightPadding: Theme.spacingMedium
    topPadding: Theme.spacingSmall
    bottomPadding: Theme.spacingSmall
    implicitHeight: Math.max(40, implicitContentHeight + topPadding + bottomPadding)

    background: Rectangle {
        radius: Theme.radiusButton
        color: root.down ? Qt.rgba(root.textColor.r, root.textColor.g, root.textColor.b, 0.16)
                         : root.hovered || root.visualFocus ? Qt.rgba(root.textColor.r, root.textColor.g, root.textColor.b, 0.08)
                                                            : "transparent"
        border.width: root.visualFocus ? 2 : 0
        border.color: root.textColor
    }
}
