import QtQuick
import QtQuick.Controls
import Abrinak

// The tooltip look: inverse-surface background with radius 12, inverse text 12.
ToolTip {
    id: root
    delay: 600
    padding: Theme.spacingSmall
    leftPadding: Theme.spacingMedium
    rightPadding: Theme.spacingMedium
    font.family: Theme.fontFamily
    font.pixelSize: 12
    contentItem: Text {
        text: root.text
        font: root.font
        color: Theme.inverseText
        wrapMode: Text.Wrap
    }
    background: Rectangle {
        radius: Theme.radiusRow
        color: Theme.inverseSurface
    }
}
