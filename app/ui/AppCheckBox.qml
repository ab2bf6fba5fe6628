import QtQuick
import QtQuick.Controls
import Abrinak

// A check box: filled primary with a white check when ticked, transparent with a
// 1-pixel outline otherwise, corner radius 5.
CheckBox {
    id: root
    property bool translate: true
    /// What screen readers read: the label unless given.
    property string accessibleName: translate ? App.trans(text) : text
    padding: Theme.spacingCompact
    spacing: Theme.spacingSmall
    font.family: Theme.fontFamily
    font.pixelSize: 14
    hoverEnabled: true
    Accessible.name: accessibleName
    // Return and Enter tick it as Space does.
    Keys.onReturnPressed: { toggle(); toggled(); clicked(); }
    Keys.onEnterPressed: { toggle(); toggled(); clicked(); }
    implicitWidth: (text.length > 0 ? contentItem.implicitWidth : indicator.implicitWidth) + leftPadding + rightPadding
    implicitHeight: Math.max(indicator.implicitHeight, contentItem.implicitHeight) + topPadding + bottomPadding

    indicator: Rectangle {
        implicitWidth: 20
        implicitHeight: 20
        x: root.text.length > 0 ? (root.mirrored ? root.width - width - root.rightPadding : root.leftPadding)
                                : (root.width - width) / 2
        y: (root.height - height) / 2
        radius: 5
        color: root.checked ? (root.enabled ? Theme.primary : Theme.faintText) : "transparent"
        border.width: root.checked ? 0 : 1
        border.color: root.visualFocus ? Theme.primary : Theme.outline
        MaterialIcon {
            anchors.centerIn: parent
            visible: root.checked
            name: "check"
            size: Theme.iconSizeXSmall
            color: Theme.textOnPrimary
        }
        // Hover and press halo.
        Rectangle {
            z: -1
            anchors.centerIn: parent
            width: 36
            height: 36
            radius: 18
            color: Theme.primary
            opacity: root.down ? 0.16 : root.hovered ? 0.08 : 0
        }
    }
    contentItem: Text {
        visible: root.text.length > 0
        text: root.translate ? App.trans(root.text) : root.text
        font: root.font
        color: root.enabled ? Theme.mainText : Theme.faintText
        verticalAlignment: Text.AlignVCenter
        horizontalAlignment: Text.AlignLeft
        leftPadding: root.text.length > 0 && !root.mirrored ? root.indicator.width + root.spacing : 0
        rightPadding: root.text.length > 0 && root.mirrored ? root.indicator.width + root.spacing : 0
    }
}
