pragma ComponentBehavior: Bound
import QtQuick
import Abrinak

// A grid tile, shown over the cell it is lent to: the big thumbnail above a
// 48-high footer (name, trailing control; a search result's folder under the
// name makes it 62 high), the badges on a pill near the
// top-left corner. It covers the cell less the 10-pixel gap, split over both
// sides. The box, the picture or type icon, the footer's line and the name are
// one painted face (FileTileFace), kept until the tile shows something else:
// the grid draws a screenful of tiles every frame it scrolls.
FileTileFace {
    id: tile
    objectName: "tileFace"
    /// The cell shown (kept while free, until that cell is deleted).
    property FileGridItem cell: null
    /// Lent to a cell now; a free tile waits hidden for the next one.
    property bool inUse: false

    readonly property bool live: cell !== null
    readonly property bool selected: live && cell.selected
    readonly property bool current: live && cell.current
    readonly property bool disabledEntry: live && cell.disabledEntry
    readonly property bool pickerMode: live && cell.pickerMode
    readonly property bool isImage: live && cell.thumbnailUrl.length > 0
    readonly property string location: live ? cell.location : ""
    readonly property bool waiting: live && cell.isPlaceholder

    visible: inUse
    x: live ? cell.x + cell.gap / 2 : 0
    y: live ? cell.y + cell.gap / 2 : 0
    width: live ? cell.width - cell.gap : 0
    height: live ? cell.height - cell.gap : 0
    opacity: disabledEntry ? 0.4 : 1

    radius: Theme.radiusCard
    fillColor: selected ? Theme.selectionTint : mouse.containsMouse ? Theme.surfaceHighest : Theme.surface
    borderWidth: current ? 2 : 1
    borderColor: current || selected ? Theme.primary : Theme.outline
    footerHeight: footer.height
    separatorColor: Theme.outline
    name: live ? cell.shownName : ""
    nameFont.family: Theme.textFontFamily
    nameFont.pixelSize: 14
    nameFont.weight: Font.Medium
    nameColor: selected ? Theme.primary : Theme.mainText
    nameRect: Qt.rect(nameBox.x, footer.y + nameBox.y, nameBox.width, nameBox.height)
    rightToLeft: LayoutMirroring.enabled
    // An image entry shows its picture (with the stored copy, then the
    // placeholder, when the network has none); every other entry its type.
    pictureUrl: isImage ? cell.thumbnailUrl : ""
    pictureSvg: live && cell.isSvg
    entryId: live ? cell.entryId : 0
    iconName: live && !isImage ? cell.typeIconName : ""
    iconColor: live ? cell.typeIconColor : "transparent"
    iconSize: 50
    pictureRect: Qt.rect(thumb.x, thumb.y, thumb.width, thumb.height)

    FileViewTileMouseArea {
        id: mouse
        anchors.fill: parent
        controller: tile.live ? tile.cell.controller : null
        row: tile.live ? tile.cell.index : -1
        entryId: tile.live ? tile.cell.entryId : 0
        disabledEntry: !tile.live || tile.disabledEntry || tile.waiting
    }
    // A cell waiting for its page: grey bars for the picture and the name.
    LoadingRowFace {
        anchors.fill: parent
        inTile: true
        visible: tile.waiting
    }

    // The picture's box, inset so a picture never covers the tile's rounded corners.
    Item {
        id: thumb
        x: 6
        y: 6
        width: tile.width - 12
        height: tile.height - footer.height - 12
    }

    // Alignment (-0.92, -0.92): physically near the top-left, in both directions.
    EntryBadges {
        x: 6 + (thumb.width - width) * 0.04
        y: 6 + (thumb.height - height) * 0.04
        pill: true
        isShared: tile.live && tile.cell.isShared
        isStarred: tile.live && tile.cell.isStarred
        isOfflined: tile.live && tile.cell.isOfflined
    }

    Item {
        id: footer
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: tile.location.length > 0 ? 62 : 48

        // Where the face draws the name.
        Item {
            id: nameBox
            anchors.left: parent.left
            anchors.leftMargin: Theme.spacingMedium
            anchors.right: trailing.left
            anchors.rightMargin: Theme.spacingXSmall
            anchors.top: parent.top
            anchors.topMargin: tile.location.length > 0 ? 6 : 0
            height: tile.location.length > 0 ? 28 : parent.height
        }
        Item {
            // Where a search result is: a folder icon and the folder's name, under the name.
            id: locationRow
            visible: tile.location.length > 0
            anchors.left: nameBox.left
            anchors.right: nameBox.right
            anchors.top: nameBox.bottom
            height: locationText.height
            MaterialIcon {
                id: locationIcon
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                name: "folder_open"
                size: 14
                color: Theme.mutedText
            }
            Text {
                id: locationText
                objectName: "entryLocation"
                anchors.left: locationIcon.right
                anchors.leftMargin: Theme.spacingXSmall
                anchors.right: parent.right
                text: tile.location
                font.family: Theme.textFontFamily
                font.pixelSize: 12
                color: Theme.mutedText
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
            }
        }
        FileViewTitleTrailingAction {
            id: trailing
            anchors.right: parent.right
            anchors.rightMargin: Theme.spacingXSmall
            anchors.verticalCenter: parent.verticalCenter
            width: implicitWidth
            visible: !tile.waiting
            entryId: tile.live ? tile.cell.entryId : 0
            entryName: tile.name
            selected: tile.selected
            pickerMode: tile.pickerMode
            selectionMode: tile.live && tile.cell.controller.selectionMode
            onMoreClicked: if (tile.live) tile.cell.controller.moreClicked(tile.cell.entryId)
        }
    }
}
