import QtQuick
import QtQuick.Controls
import Abrinak

// One typed address: a round avatar with its first letter, the address left to
// right (also in a right-to-left page) and a delete mark. Tapping edits it.
AbstractButton {
    id: root
    signal deleteClicked()

    // An address reads left to right wherever it sits.
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true
    leftPadding: Theme.spacingXSmall
    rightPadding: Theme.spacingCompact
    topPadding: Theme.spacingXSmall
    bottomPadding: Theme.spacingXSmall
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: 36
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.name: text
    Accessible.description: App.trans("ویرایش")
    Keys.onDeletePressed: root.deleteClicked()

    contentItem: Row {
        spacing: Theme.spacingCompact
        PersonAvatar {
            size: 26
            initial: root.text.length > 0 ? root.text.charAt(0).toUpperCase() : ""
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: root.text
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: 13
            color: Theme.mainText
            anchors.verticalCenter: parent.verticalCenter
        }
        IconButton {
            objectName: "chipDelete"
            iconName: "cancel"
            iconSize: Theme.iconSizeCompact
            padding: Theme.spacingTiny
            implicitWidth: 24
            implicitHeight: 24
            color: Theme.mutedText
            tooltip: "حذف"
            focusPolicy: Qt.NoFocus
            anchors.verticalCenter: parent.verticalCenter
            onClicked: root.deleteClicked()
        }
    }
    background: Rectangle {
        radius: height / 2
        color: root.down ? Theme.surfaceHighest : root.hovered ? Theme.selectionTint : Theme.surface
        border.width: root.visualFocus ? 2 : 1
        border.color: root.visualFocus ? Theme.primary : Theme.outline
    }
}
