import QtQuick
import QtQuick.Controls
import Abrinak

// The outlined button: corner radius 16, a 1-pixel outline, primary text.
Button {
    id: root
    property bool translate: true
    property var replacements
    property color textColor: Theme.primary
    /// Material icon name shown before the label (optional); alone when no text.
    property string iconName
    readonly property string shownLabel: translate ? App.trans(text, replacements === undefined ? null : replacements) : text

    leftPadding: shownLabel.length > 0 ? 20 : 10
    rightPadding: leftPadding
    topPadding: 10
    bottomPadding: 10
    leftInset: 0
    rightInset: 0
    topInset: 0
    bottomInset: 0
    implicitHeight: Math.max(40, implicitContentHeight + topPadding + bottomPadding)
    font.family: Theme.fontFamily
    font.pixelSize: 14
    font.weight: 600
    hoverEnabled: true
    Accessible.name: shownLabel

    contentItem: Row {
        spacing: 6
        MaterialIcon {
            visible: root.iconName.length > 0
            name: root.iconName
            size: 20
            color: label.color
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            id: label
            visible: text.length > 0
            text: root.shownLabel
            font: root.font
            color: root.enabled ? root.textColor : Theme.faintText
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    background: Rectangle {
        radius: Theme.radiusButton
        color: root.down ? Qt.rgba(root.textColor.r, root.textColor.g, root.textColor.b, 0.14)
                         : root.hovered ? Qt.rgba(root.textColor.r, root.textColor.g, root.textColor.b, 0.06) : "transparent"
        border.width: root.visualFocus ? 2 : 1
        border.color: root.visualFocus ? Theme.primary : Theme.outline
    }
}
