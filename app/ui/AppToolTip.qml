import QtQuick
import QtQuick.Controls
import Abrinak

// The tooltip look: main-text background with radius 12, white text 12.
ToolTip {
    id: root
    delay: 600
    padding: 8
    leftPadding: 12
    rightPadding: 12
    font.family: Theme.fontFamily
    font.pixelSize: 12
    contentItem: Text {
        text: root.text
        font: root.font
        color: Theme.textOnPrimary
        wrapMode: Text.Wrap
    }
    background: Rectangle {
        radius: 12
        color: Theme.mainText
    }
}
