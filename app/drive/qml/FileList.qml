import QtQuick
import QtQuick.Controls
import Abrinak

// The entries as list rows, followed by the footer and a blank so the last row
// scrolls clear of the floating button and the bottom bar.
ListView {
    id: view
    required property FileListController controller
    /// Scrolls above the entries (the home screen's greeting); none for other listings.
    property Component listHeader: null
    objectName: "fileList"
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
    topMargin: 6
    highlightMoveDuration: 0
    /// What the floating button and the bottom bar cover at the bottom of a narrow
    /// window; the keyboard's entry stays above it (and the list's footer leaves as
    /// much blank, so the last row scrolls clear).
    readonly property real floatingClearance: App.isWideLayout(Window.width) ? 100 : 160
    // The entry the keyboard is on stays clear of the floating button and the
    // bottom bar, which would hide it.
    highlightRangeMode: ListView.ApplyRange
    preferredHighlightBegin: 0
    // A header above the first row (the home greeting) is not pushed away by it.
    preferredHighlightEnd: Math.max(56, (headerItem ? headerItem.height + 80 : 0), height - floatingClearance)
    ScrollBar.vertical: ScrollBar {}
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
    delegate: FileListItem {
        width: view.width
        controller: view.controller
    }
    footer: Column {
        width: view.width
        FileListFooter { width: parent.width }
        Item { width: parent.width; height: view.floatingClearance }
    }
    // qmllint enable unqualified
}
