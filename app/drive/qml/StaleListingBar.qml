import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Abrinak

// A quiet bar above a listing drawn from a saved answer (the backend could not be
// asked): when it was saved, and a retry.
Rectangle {
    id: root
    signal retry()
    objectName: "staleListingBar"
    implicitHeight: visible ? Math.max(44, row.implicitHeight + Theme.spacingSmall) : 0
    color: Theme.surfaceHighest
    radius: Theme.radiusCard
    Accessible.role: Accessible.AlertMessage
    Accessible.name: message.text

    RowLayout {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: Theme.spacingMedium
        anchors.rightMargin: Theme.spacingXSmall
        spacing: Theme.spacingSmall
        MaterialIcon {
            id: icon
            name: "cloud_off"
            size: 20
            color: Theme.mutedText
        }
        Text {
            id: message
            objectName: "staleListingText"
            Layout.fillWidth: true
            text: App.trans("فهرست ذخیره شده در :time؛ ممکن است به روز نباشد", { time: DriveState.listingSavedAtText })
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            font.family: Theme.fontFamily
            font.pixelSize: Theme.bodyMedium
            color: Theme.mutedText
        }
        AppTextButton {
            id: retryButton
            objectName: "staleListingRetry"
            text: "تلاش دوباره"
            iconName: "refresh"
            onClicked: root.retry()
        }
    }
}
