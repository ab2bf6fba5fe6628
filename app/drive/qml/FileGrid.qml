import QtQuick
import QtQuick.Controls
import Abrinak

// The entries as square tiles at most 210 pixels across, as many columns as fit,
// 10 pixels apart in both directions; the footer below, no blank.
GridView {
    id: view
    required property FileListController controller
    /// The width the tiles share (the view itself is as wide as its columns).
    required property real availableWidth
    readonly property real gap: 10
    readonly property int columns: Math.max(1, Math.ceil((availableWidth + gap) / (210 + gap)))
    readonly property real tile: Math.floor((availableWidth - gap * (columns - 1)) / columns)

    objectName: "fileGrid"
    width: columns * cellWidth + 0.5
    cellWidth: tile + gap
    cellHeight: tile + gap
    model: DriveState.entries
    reuseItems: true
    // No rows made ahead of time: those are made asynchronously, and a listing
    // replaced meanwhile (another folder opened) makes Qt warn about the cancelled
    // one. Reused delegates keep scrolling as smooth without them.
    cacheBuffer: 0
    boundsBehavior: Flickable.DragOverBounds
    keyNavigationEnabled: true
    currentIndex: -1
    activeFocusOnTab: true
    topMargin: 4
    highlightMoveDuration: 0
    ScrollBar.vertical: ScrollBar {}
    Accessible.role: Accessible.List

    delegate: FileGridItem {
        width: view.cellWidth
        height: view.cellHeight
        gap: view.gap
        controller: view.controller
    }
    footer: FileListFooter { width: view.width }
}
