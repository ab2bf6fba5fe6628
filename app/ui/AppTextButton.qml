import QtQuick
import QtQuick.Controls
import Abrinak

// The text button: primary text "Vazirmatn" 14/600, inset 12 by 8, no background
// until hovered or pressed.
Button {
    id: root
    property bool translate: true
    property var replacements
    property color textColor: Theme.primary
    /// Material icon name shown before the label (optional).
    property string iconName
    readonly property string shownLabel: translate ? App.trans(text, replacements === undefined ? null : replacements) : text

    flat: true
    leftPadding: 12
    rightPadding: 12
    topPadding: 8
    bottomPadding: 8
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
            size: 18
            color: label.color
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            id: label
            text: root.shownLabel
            font: root.font
            color: root.enabled ? root.textColor : Theme.faintText
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    background: Rectangle {
        radius: Theme.radiusButton
        color: root.down ? Qt.rgba(root.textColor.r, root.textColor.g, root.textColor.b, 0.16)
                         : root.hovered || root.visualFocus ? Qt.rgba(root.textColor.r, root.textColor.g, root.textColor.b, 0.08)
                                                            : "transparent"
    }
}
