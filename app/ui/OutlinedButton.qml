import QtQuick
import QtQuick.Controls
import Abrinak

// The outlined button: corner radius 16, a 1-pixel outline (2 in the primary
// colour with the keyboard focus), primary text; the icon alone when no text.
AppButtonBase {
    id: root
    leftPadding: shownLabel.length > 0 ? 20 : 10
    rightPadding: leftPadding
    topPadding: Theme.spacingSnug
    bottomPadding: Theme.spacingSnug
    implicitHeight: Math.max(40, implicitContentHeight + topPadding + bottomPadding)

    background: Rectangle {
        radius: Theme.radiusButton
        color: root.down ? Qt.rgba(root.textColor.r, root.textColor.g, root.textColor.b, 0.14)
                         : root.hovered ? Qt.rgba(root.textColor.r, root.textColor.g, root.textColor.b, 0.06) : "transparent"
        border.width: root.visualFocus ? 2 : 1
        border.color: root.visualFocus ? Theme.primary : Theme.outline
    }
}
