import QtQuick
import QtQuick.Controls
import Abrinak

// The snack bar: main-text background, white text 14, elevation 4, radius 16,
// floating above the content at the bottom. Dialogs decides when it shows and
// when a new one replaces it.
Item {
    id: root
    readonly property Dialogs dialogs: App.dialogs
    /// The bar itself, for tests.
    readonly property alias bar: bar

    Elevation {
        anchors.fill: bar
        visible: bar.visible
        opacity: bar.opacity
        elevation: 4
        radius: bar.radius
    }

    Rectangle {
        id: bar
        objectName: "snackBar"
        visible: opacity > 0
        opacity: root.dialogs.snackVisible ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 150 } }
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16 + root.dialogs.snackBottomInset
        // From the message's natural width, not the row's: the row's width follows
        // the bar's, so sizing the bar by it never let a long message widen the bar.
        readonly property real naturalWidth: messageText.implicitWidth
            + (action.visible ? action.width + content.spacing : 0) + 8
            + content.anchors.leftMargin + content.anchors.rightMargin
        width: Math.min(parent.width - 32, Math.max(344, naturalWidth), 640)
        height: Math.max(48, content.implicitHeight + 28)
        radius: Theme.radiusCard
        color: Theme.inverseSurface

        // Taps on the bar do not reach the page under it.
        MouseArea { anchors.fill: parent }

        Row {
            id: content
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: Theme.spacingLarge
            anchors.rightMargin: Theme.spacingSmall
            spacing: Theme.spacingSmall
            // The action button is at the end; the message takes the rest.
            AppText {
                id: messageText
                objectName: "snackMessage"
                width: content.width - (action.visible ? action.width + content.spacing : 0) - 8
                anchors.verticalCenter: parent.verticalCenter
                source: root.dialogs.snackMessage
                translate: false
                size: 14
                color: Theme.inverseText
                textStyle: Theme.style(14, 400, Theme.inverseText)
            }
            AppTextButton {
                id: action
                objectName: "snackAction"
                visible: root.dialogs.snackActionLabel.length > 0
                anchors.verticalCenter: parent.verticalCenter
                text: root.dialogs.snackActionLabel
                translate: false
                textColor: Theme.selectionTint
                onClicked: root.dialogs.snackActionTriggered(root.dialogs.snackSerial)
            }
        }
    }
}
