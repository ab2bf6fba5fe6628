pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Abrinak

// One grid tile: the big thumbnail above a 48-high footer (name, trailing
// control), the badges on a pill near the top-left corner. The tile fills its
// cell less the 10-pixel gap, split over both sides.
Item {
    id: root
    required property int index
    required property double entryId
    required property string shownName
    required property string subtitle
    required property bool isFolder
    required property bool canUpdate
    required property bool isSelected
    required property bool isStarred
    required property bool isOfflined
    required property bool isShared
    required property string thumbnailUrl
    required property bool isSvg
    required property string typeIconName
    required property color typeIconColor
    required property FileListController controller
    required property real gap

    readonly property bool pickerMode: controller.pickerMode
    readonly property bool selected: !pickerMode && isSelected
    readonly property bool disabledEntry: pickerMode && (!isFolder || !canUpdate)
    readonly property bool current: GridView.isCurrentItem && GridView.view && GridView.view.activeFocus

    objectName: "fileTile:" + entryId
    Accessible.role: Accessible.ListItem
    Accessible.name: shownName + "، " + subtitle
    Accessible.selected: selected
    Accessible.selectable: !pickerMode

    Rectangle {
        id: tile
        anchors.fill: parent
        anchors.margins: root.gap / 2
        radius: 16
        clip: true
        color: root.selected ? Theme.selectionTint : mouse.containsMouse ? Theme.surfaceHighest : Theme.surface
        border.width: root.current ? 2 : 1
        border.color: root.current ? Theme.primary : root.selected ? Theme.primary : Theme.outline
        opacity: root.disabledEntry ? 0.4 : 1

        FileViewTileMouseArea {
            id: mouse
            anchors.fill: parent
            controller: root.controller
            row: root.index
            entryId: root.entryId
            disabledEntry: root.disabledEntry
        }

        FileThumbnail {
            id: thumb
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: footer.top
            // Inset, so a picture never covers the tile's rounded corners
            // (items clip to rectangles only).
            anchors.margins: 6
            big: true
            entryId: root.entryId
            thumbnailUrl: root.thumbnailUrl
            isSvg: root.isSvg
            typeIconName: root.typeIconName
            typeIconColor: root.typeIconColor
            clip: true
        }

        // Alignment (-0.92, -0.92): physically near the top-left, in both directions.
        EntryBadges {
            x: 6 + (thumb.width - width) * 0.04
            y: 6 + (thumb.height - height) * 0.04
            pill: true
            isShared: root.isShared
            isStarred: root.isStarred
            isOfflined: root.isOfflined
        }

        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: footer.top
            height: 1
            color: Theme.outline
        }

        RowLayout {
            id: footer
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 48
            anchors.leftMargin: 12
            anchors.rightMargin: 4
            spacing: 4
            Text {
                objectName: "entryName"
                Layout.fillWidth: true
                text: root.shownName
                font.family: Theme.textFontFamily
                font.pixelSize: 14
                font.weight: Font.Medium
                color: root.selected ? Theme.primary : Theme.mainText
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
            }
            FileViewTitleTrailingAction {
                entryId: root.entryId
                entryName: root.shownName
                selected: root.selected
                pickerMode: root.pickerMode
                selectionMode: root.controller.selectionMode
                onMoreClicked: root.controller.moreClicked(root.entryId)
            }
        }
    }
}
