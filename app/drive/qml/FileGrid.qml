import QtQuick
import QtQuick.Controls
import Abrinak

// The entries as square tiles at most 210 pixels across, as many columns as fit,
// 10 pixels apart in both directions; the footer below, and a blank so the last
// row scrolls clear of the floating button and the bottom bar.
GridView {
    id: view
    required property FileListController controller
    /// Scrolls above the entries (the home screen's greeting); none for other listings.
    property Component listHeader: null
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
    // No cells made ahead of time: those are made asynchronously, and a listing
    // replaced meanwhile (another folder opened) makes Qt warn about the cancelled
    // one. Cells are light (their tiles are lent), so scrolling stays smooth
    // without them.
    cacheBuffer: 0
    boundsBehavior: Flickable.DragOverBounds
    keyNavigationEnabled: true
    currentIndex: -1
    activeFocusOnTab: true
    topMargin: 4
    highlightMoveDuration: 0
    /// What the floating button and the bottom bar cover at the bottom of a narrow
    /// window; the keyboard's entry stays above it (and the list's footer leaves as
    /// much blank, so the last row scrolls clear).
    readonly property real floatingClearance: App.isWideLayout(Window.width) ? 100 : 160
    // The entry the keyboard is on stays clear of the floating button and the
    // bottom bar, which would hide it.
    highlightRangeMode: GridView.ApplyRange
    preferredHighlightBegin: 0
    // A header above the first row (the home greeting) is not pushed away by it.
    preferredHighlightEnd: Math.max(cellHeight + (headerItem ? headerItem.height : 0), height - floatingClearance)
    ScrollBar.vertical: ScrollBar { z: 2 }
    Accessible.role: Accessible.List
    // Rows in the order they are shown: Qt's follows the reuse of delegates.
    AccessibleControl {
        readingOrder: true
        rightToLeft: view.LayoutMirroring.enabled
    }

    // Shown from its top, the view stays at its top when the header's height
    // changes (the home greeting is laid out after the rows saved from the last run
    // are shown): else the header is left above the view, out of sight.
    property bool _showsTop: true
    onContentYChanged: _showsTop = atYBeginning
    function _keepTop() {
        // Once the view has placed the header anew.
        if (_showsTop && !moving)
            contentY = originY - topMargin;
    }
    // Qt 6.4's views cannot make a header, footer or highlight bound to this file
    // (pragma ComponentBehavior: Bound), so its delegates read the view's id unbound.
    // qmllint disable unqualified
    header: Item {
        width: view.width
        height: headerLoader.implicitHeight
        onHeightChanged: Qt.callLater(view._keepTop)
        Loader {
            id: headerLoader
            width: parent.width
            sourceComponent: view.listHeader
        }
    }
    delegate: FileGridItem {
        width: view.cellWidth
        height: view.cellHeight
        gap: view.gap
        controller: view.controller
        grid: view
    }

    // The tiles made so far, each lent to a cell or free. They are drawn on a
    // layer of their own over the content (the cells draw nothing), moving with it: a cell leaving the
    // window takes nothing drawn with it, and a tile keeps its drawing nodes
    // from one cell to the next. As many exist as cells were ever shown at once;
    // they belong to the view.
    property var _tiles: []
    property Item _tileLayer: null
    Component {
        id: tileLayerComponent
        Item {
            z: 1
            x: view.contentItem.x
            y: view.contentItem.y
            width: view.contentItem.width
            height: view.contentItem.height
        }
    }
    Component {
        id: tileComponent
        FileGridTile {}
    }
    function lendTile(cell: Item): Item {
        if (!_tileLayer)
            _tileLayer = tileLayerComponent.createObject(view);
        let tile = _tiles.find(t => !t.inUse);
        if (!tile) {
            tile = tileComponent.createObject(_tileLayer);
            _tiles.push(tile);
        }
        tile.cell = cell;
        tile.inUse = true;
        return tile;
    }
    footer: Column {
        width: view.width
        FileListFooter { width: parent.width }
        Item { width: parent.width; height: view.floatingClearance }
    }
    // qmllint enable unqualified
}
