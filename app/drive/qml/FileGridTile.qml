pragma ComponentBehavior: Bound
import QtQuick
import Abrinak

// A grid tile, shown over the cell it is lent to: the big thumbnail above a
// 48-high footer (name, trailing control), the badges on a pill near the
// top-left corner. It covers the cell less the 10-pixel gap, split over both
// sides. Plain items only (no layouts, no clipping): the grid paints a
// screenful of these every frame it scrolls.
Rectangle {
    id: tile
    /// The cell shown (kept while free, until that cell is deleted).
    property FileGridItem cell: null
    /// Lent to a cell now; a free tile waits hidden for the next one.
    property bool inUse: false

    readonly property bool live: cell !== null
    readonly property bool selected: live && cell.selected
    readonly property bool current: live && cell.current
    readonly property bool disabledEntry: live && cell.disabledEntry
    readonly property bool pickerMode: live && cell.pickerMode
    readonly property string shownName: live ? cell.shownName : ""

    visible: inUse
    x: live ? cell.x + cell.gap / 2 : 0
    y: live ? cell.y + cell.gap / 2 : 0
    width: live ? cell.width - cell.gap : 0
    height: live ? cell.height - cell.gap : 0
    radius: 16
    color: selected ? Theme.selectionTint : mouse.containsMouse ? Theme.surfaceHighest : Theme.surface
    border.width: current ? 2 : 1
    border.color: current || selected ? Theme.primary : Theme.outline
    opacity: disabledEntry ? 0.4 : 1

    FileViewTileMouseArea {
        id: mouse
        anchors.fill: parent
        controller: tile.live ? tile.cell.controller : null
        row: tile.live ? tile.cell.index : -1
        entryId: tile.live ? tile.cell.entryId : 0
        disabledEntry: !tile.live || tile.disabledEntry
    }

    FileThumbnail {
        id: thumb
        x: 6
        y: 6
        width: tile.width - 12
        height: tile.height - footer.height - 12
        // Inset, so a picture never covers the tile's rounded corners; a cropped
        // picture stays within its own bounds.
        big: true
        entryId: tile.live ? tile.cell.entryId : 0
        thumbnailUrl: tile.live ? tile.cell.thumbnailUrl : ""
        isSvg: tile.live && tile.cell.isSvg
        typeIconName: tile.live ? tile.cell.typeIconName : ""
        typeIconColor: tile.live ? tile.cell.typeIconColor : "transparent"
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
        height: 48

        Rectangle {
            y: -1
            width: parent.width
            height: 1
            color: Theme.outline
        }
        Text {
            objectName: "entryName"
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.right: trailing.left
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            text: tile.shownName
            font.family: Theme.textFontFamily
            font.pixelSize: 14
            font.weight: Font.Medium
            color: tile.selected ? Theme.primary : Theme.mainText
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
        }
        FileViewTitleTrailingAction {
            id: trailing
            anchors.right: parent.right
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            width: implicitWidth
            entryId: tile.live ? tile.cell.entryId : 0
            entryName: tile.shownName
            selected: tile.selected
            pickerMode: tile.pickerMode
            selectionMode: tile.live && tile.cell.controller.selectionMode
            onMoreClicked: if (tile.live) tile.cell.controller.moreClicked(tile.cell.entryId)
        }
    }
}
