import QtQuick
import Abrinak

// What a row or tile waiting for its page shows: grey bars where the picture,
// the name and the subtitle go; after a failed page, that it failed, and a click
// asks again.
Item {
    id: root
    /// Tiles put the picture above the name; rows beside it.
    property bool inTile: false
    /// What the row says, to screen readers too.
    readonly property string text: DriveState.hasError ? App.trans("بارگذاری نشد؛ برای تلاش دوباره کلیک کنید")
                                                       : App.trans("در حال بارگذاری")

    Rectangle {
        id: picture
        anchors.left: parent.left
        anchors.leftMargin: root.inTile ? 6 : Theme.spacingLarge
        anchors.right: root.inTile ? parent.right : undefined
        anchors.rightMargin: root.inTile ? 6 : 0
        anchors.top: root.inTile ? parent.top : undefined
        anchors.topMargin: 6
        anchors.verticalCenter: root.inTile ? undefined : parent.verticalCenter
        width: 40
        height: root.inTile ? parent.height - 48 - 12 : 40
        radius: Theme.radiusChip
        color: Theme.surfaceHighest
    }
    Rectangle {
        id: name
        visible: !DriveState.hasError
        anchors.left: root.inTile ? parent.left : picture.right
        anchors.leftMargin: Theme.spacingLarge
        y: root.inTile ? parent.height - 24 - height / 2 : parent.height / 2 - height - 3
        width: Math.max(24, parent.width * (root.inTile ? 0.55 : 0.3))
        height: 12
        radius: height / 2
        color: Theme.surfaceHighest
    }
    Rectangle {
        visible: !root.inTile && !DriveState.hasError
        anchors.left: name.left
        y: parent.height / 2 + 3
        width: name.width * 0.6
        height: 10
        radius: height / 2
        color: Theme.surfaceHighest
    }
    Text {
        visible: DriveState.hasError
        anchors.left: root.inTile ? parent.left : picture.right
        anchors.leftMargin: Theme.spacingLarge
        anchors.right: parent.right
        anchors.rightMargin: Theme.spacingLarge
        y: root.inTile ? parent.height - 24 - height / 2 : (parent.height - height) / 2
        text: root.text
        font.family: Theme.textFontFamily
        font.pixelSize: 13
        color: Theme.mutedText
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignLeft
        textFormat: Text.PlainText
    }
    MouseArea {
        anchors.fill: parent
        enabled: DriveState.hasError
        cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: DriveState.loadNextPage()
    }
}
