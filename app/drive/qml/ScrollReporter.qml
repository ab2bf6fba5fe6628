import QtQuick
import Abrinak

// Ties a listing's view to the drive state's scroll controller: every movement
// and the rows shown are reported (the pages of those rows are fetched), and
// jumps asked by the state (scroll to the top) are performed.
QtObject {
    id: root
    required property Flickable flickable
    /// The view's rows (cells of a grid), and the cells across a grid's line.
    required property int count
    property int columns: 1
    readonly property DriveScrollController controller: DriveState.scrollController
    // The rows shown are reported once the view's moves of this turn are done.
    onCountChanged: _rowsLater.restart()
    property Timer _rowsLater: Timer {
        interval: 0
        onTriggered: root.reportRows()
    }

    function report() {
        const f = flickable;
        root.controller.onScrolled(f.contentY - f.originY + f.topMargin,
                                   Math.max(0, f.contentHeight + f.topMargin + f.bottomMargin - f.height));
        root._rowsLater.restart();
    }

    // The row at height `y` of the view (content coordinates), looking further
    // down (or up) past a header, a gap or an empty end; -1 when there is none.
    function _rowAt(y: real, down: bool): int {
        const f = flickable;
        const xs = [f.width / 2, f.width / 4, f.width * 3 / 4];
        for (let d = 0; d < f.height; d += 8) {
            for (let i = 0; i < xs.length; ++i) {
                const row = f.indexAt(xs[i], down ? y + d : y - d);
                if (row >= 0)
                    return row;
            }
        }
        return -1;
    }
    function reportRows() {
        const f = flickable;
        if (!f || root.count === 0 || f.height <= 0)
            return;
        let first = _rowAt(f.contentY + 1, true);
        let last = f.atYEnd ? root.count - 1 : _rowAt(f.contentY + f.height - 1, false);
        if (first < 0 || last < 0)
            return;
        // A grid shows whole lines of cells.
        const columns = Math.max(1, root.columns);
        first -= first % columns;
        last = Math.min(root.count - 1, last - last % columns + columns - 1);
        if (last >= first)
            root.controller.onRowsShown(first, last);
    }

    property Connections _moves: Connections {
        target: root.flickable
        function onContentYChanged() { root.report(); }
        function onContentHeightChanged() { root.report(); }
        function onHeightChanged() { root.report(); }
    }
    property Connections _jumps: Connections {
        target: root.controller
        function onJumpRequested(offset: real) {
            root.flickable.contentY = root.flickable.originY - root.flickable.topMargin + offset;
        }
    }
    Component.onCompleted: {
        controller.attach();
        root._rowsLater.restart();
    }
    Component.onDestruction: controller.detach()
}
