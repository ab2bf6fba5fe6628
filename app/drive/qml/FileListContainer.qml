import QtQuick
import QtQuick.Controls
import Abrinak

// The listing of the drive state's active page: a spinner while the first page
// loads, the large error, the empty state or the entries (grid or list by the
// list-mode preference), with pull-to-refresh and F5, keyboard conventions, and
// files dropped from the file manager uploaded into the folder shown.
// Inside the destination picker it runs in picker mode.
FocusScope {
    id: root
    property bool pickerMode: DestinationPickerState.pickerMode
    readonly property FileListController controller: FileListController { pickerMode: root.pickerMode }

    readonly property string bodyState: DriveState.bodyState
    readonly property bool gridMode: App.preferences !== null && App.preferences.gridMode
    readonly property FilePage page: DriveState.activePage
    /// Drops upload into the folder shown: only the root and folder listings show one.
    readonly property bool acceptsDrops: !pickerMode && page !== null && page.acceptsUploads
    /// Scrolls with the rows, above them (the home screen's greeting and search box).
    property Component header: null
    /// The list or grid while entries are shown.
    /// (A ListView or a GridView, which share no type with an index and a count:
    /// set by the one the loader makes.)
    property var view: null
    property bool refreshing: false

    objectName: "fileListContainer"
    focus: true
    clip: true

    function reload() {
        refreshing = true;
        DriveState.reload();
    }
    Connections {
        target: DriveState
        function onListingChanged() {
            if (!DriveState.isLoading)
                root.refreshing = false;
        }
    }

    Shortcut {
        sequence: "F5"
        enabled: root.visible
        onActivated: root.reload()
    }

    // Rows from a saved answer say so, above the listing.
    StaleListingBar {
        id: staleBar
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: visible ? Theme.spacingSmall : 0
        visible: DriveState.listingFromCache && !root.pickerMode
        onRetry: root.reload()
    }
    Item {
        id: area
        anchors.top: staleBar.bottom
        anchors.topMargin: staleBar.visible ? Theme.spacingXSmall : 0
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

    // ---- states other than the entries (still pullable) ----
    // Each part is made only while its state is shown.
    Loader {
        anchors.fill: parent
        active: root.bodyState !== "entries"
        sourceComponent: statesComponent
    }
    // Qt 6.4's Loader cannot make components bound to this file (pragma
    // ComponentBehavior: Bound): the ones it makes here read the file's ids unbound.
    // qmllint disable unqualified
    Component {
        id: statesComponent
        Item {
            Flickable {
                id: stateFlick
                anchors.fill: parent
                // The header above the state, all of it scrolling when the window is short.
                contentHeight: Math.max(height, stateHeader.height + 320)
                boundsBehavior: Flickable.DragOverBounds
                clip: true

                Loader {
                    id: stateHeader
                    width: stateFlick.width
                    sourceComponent: root.header
                }
                Item {
                    id: stateArea
                    y: stateHeader.height
                    width: stateFlick.width
                    height: stateFlick.contentHeight - stateHeader.height
                Loader {
                    anchors.centerIn: parent
                    active: root.bodyState === "spinner"
                    sourceComponent: Spinner { objectName: "firstPageSpinner" }
                }
                Loader {
                    anchors.fill: parent
                    anchors.margins: 30
                    active: root.bodyState === "error"
                    sourceComponent: ErrorIndicator {
                        objectName: "firstPageError"
                        noInternet: DriveState.lastErrorNoInternet
                        message: DriveState.lastErrorMessage
                        hasRetry: true
                        onRetryRequested: root.reload()
                    }
                }
                Loader {
                    anchors.centerIn: parent
                    width: Math.min(parent.width - 20, 420)
                    height: Math.min(parent.height - 20, 320)
                    active: root.bodyState === "noResults"
                    sourceComponent: NoResultsIndicator {
                        objectName: "noResults"
                        pickerMode: root.pickerMode
                    }
                }
                }
            }
            PullToRefresh {
                flickable: stateFlick
                anchors.horizontalCenter: parent.horizontalCenter
                onRefresh: root.reload()
            }
        }
    }

    // ---- the entries ----
    Loader {
        id: entriesLoader
        anchors.fill: parent
        active: root.bodyState === "entries"
        focus: true
        sourceComponent: root.gridMode ? gridComponent : listComponent
    }

    Component {
        id: listComponent
        FocusScope {
            focus: true
            Component.onCompleted: root.view = list
            Component.onDestruction: if (root.view === list) root.view = null
            FileList {
                id: list
                anchors.fill: parent
                focus: true
                controller: root.controller
                listHeader: root.header
                Keys.onPressed: event => root.handleKey(event, list)
                Component.onCompleted: root.restoreFocusedRow(list)
            }
            PullToRefresh {
                flickable: list
                anchors.horizontalCenter: parent.horizontalCenter
                refreshing: root.refreshing
                onRefresh: root.reload()
            }
            ScrollReporter {
                flickable: list
                count: list.count
            }
        }
    }
    Component {
        id: gridComponent
        FocusScope {
            id: gridScope
            focus: true
            Component.onCompleted: root.view = grid
            Component.onDestruction: if (root.view === grid) root.view = null
            FileGrid {
                id: grid
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                anchors.horizontalCenter: parent.horizontalCenter
                availableWidth: gridScope.width - 24
                focus: true
                controller: root.controller
                listHeader: root.header
                Keys.onPressed: event => root.handleKey(event, grid)
                Component.onCompleted: root.restoreFocusedRow(grid)
            }
            PullToRefresh {
                flickable: grid
                anchors.horizontalCenter: parent.horizontalCenter
                refreshing: root.refreshing
                onRefresh: root.reload()
            }
            ScrollReporter {
                flickable: grid
                count: grid.count
                columns: grid.columns
            }
        }
    }
    // qmllint enable unqualified

    }

    // The entry the keyboard was on, by listing. A page that covers the listing
    // (the preview) discards it; built anew, it puts the keyboard back there.
    readonly property string pageKey: page ? page.hash : ""
    function rememberRow(row: int) {
        if (row >= 0 && pageKey.length > 0)
            EntryActions.focusedEntries[pageKey] = DriveState.entries.idAt(row);
    }
    Connections {
        target: root.view
        function onCurrentIndexChanged() { root.rememberRow(root.view.currentIndex) }
    }
    // Another listing in the same view: the keyboard row it had there means nothing
    // here. One that was on a row goes to the first row of the new listing.
    property bool _firstRowWhenListed: false
    onPageKeyChanged: {
        const v = view;
        if (!v)
            return;
        const hadRow = v.currentIndex >= 0;
        v.currentIndex = -1;
        restoreFocusedRow(v);
        _firstRowWhenListed = hadRow && v.currentIndex < 0;
        if (_firstRowWhenListed && v.count > 0)
            _takeFirstRow();
    }
    function _takeFirstRow() {
        _firstRowWhenListed = false;
        view.currentIndex = 0;
        view.positionViewAtBeginning();
    }
    Connections {
        target: root.view
        enabled: root._firstRowWhenListed
        function onCountChanged() {
            if (root.view.count > 0)
                root._takeFirstRow();
        }
    }
    // The listing takes the keyboard when nothing in particular has it (a page just
    // opened after sign-in, came back after its folder, or a popup closed): on
    // the row it had, else the first. Focus on one of the listing's containers
    // counts as nothing in particular.
    function _takeKeyboardIfFree() {
        const v = view;
        const w = root.Window.window;
        if (!v || !w || !root.visible || v.count === 0)
            return;
        const now = w.activeFocusItem;
        // The view itself with no current entry counts too: arrows would start nowhere.
        let free = !now || now === w.contentItem || (now === v && v.currentIndex < 0);
        for (let i = root.parent; i && !free; i = i.parent)
            free = i === now;
        if (!free)
            return;
        restoreFocusedRow(v);
        if (v.currentIndex < 0)
            v.currentIndex = 0;
        v.forceActiveFocus(Qt.OtherFocusReason);
    }
    Connections {
        target: root.view
        function onCountChanged() { Qt.callLater(root._takeKeyboardIfFree) }
        function onActiveFocusChanged() { Qt.callLater(root._takeKeyboardIfFree) }
    }
    Connections {
        target: root.Window.window
        function onActiveFocusItemChanged() { Qt.callLater(root._takeKeyboardIfFree) }
    }
    onVisibleChanged: Qt.callLater(root._takeKeyboardIfFree)
    Component.onCompleted: Qt.callLater(root._takeKeyboardIfFree)

    function restoreFocusedRow(view: var) {
        const kept = EntryActions.focusedEntries[pageKey];
        if (kept === undefined || view.currentIndex >= 0)
            return;
        const row = DriveState.entries.rowOf(kept);
        if (row >= 0) {
            view.currentIndex = row;
            view.positionViewAtIndex(row, ListView.Contain);
        }
    }

    // Letters typed in the listing move the keyboard to the entry named so.
    // A name on a page not fetched yet is found once its page comes.
    TypeToFind {
        id: finder
        model: DriveState.entries
        drive: DriveState
        onFound: row => {
            if (root._findingIn)
                root._moveToFound(root._findingIn, row)
        }
    }
    property var _findingIn: null
    function _moveToFound(view: var, found: int) {
        view.currentIndex = found;
        rememberRow(found);
        view.positionViewAtIndex(found, ListView.Contain);
    }
    function handleKey(event: var, view: var) {
        if (finder.takes(event.text, event.modifiers)) {
            _findingIn = view;
            const found = finder.type(event.text, view.currentIndex);
            if (found >= 0)
                _moveToFound(view, found);
            event.accepted = true;
            return;
        }
        // Another key moves the keyboard itself: a find waiting for pages ends.
        if ([Qt.Key_Shift, Qt.Key_Control, Qt.Key_Alt, Qt.Key_AltGr, Qt.Key_Meta].indexOf(event.key) < 0)
            finder.cancel();
        // Home, End, Page Up, Page Down: anywhere at once, the rows' pages follow.
        const target = FileListActions.moveTarget(event.key, event.modifiers, view.currentIndex, view.count,
                                                  rowsPerScreen(view));
        if (target >= 0) {
            view.currentIndex = target;
            rememberRow(target);
            if (target === 0)
                view.positionViewAtBeginning();
            else if (target === view.count - 1)
                view.positionViewAtEnd();
            else
                view.positionViewAtIndex(target, ListView.Contain);
            event.accepted = true;
            return;
        }
        const row = view.currentIndex;
        // A row waiting for its page has no entry to act on: Ctrl+A still selects
        // every entry, and Return asks again for a page that failed.
        const entryId = row >= 0 && row < view.count ? DriveState.entries.idAt(row) : 0;
        if (entryId <= 0) {
            const action = FileListActions.keyAction(event.key, event.modifiers, pickerMode);
            if (action === "selectAll") {
                DriveState.selectAll();
                event.accepted = true;
            } else if (action === "open" && row >= 0 && DriveState.hasError) {
                DriveState.loadNextPage();
                event.accepted = true;
            }
            return;
        }
        if (controller.key(event, row, entryId))
            event.accepted = true;
    }
    // The rows (cells of a grid) a page of the view holds, less one line kept in sight.
    function rowsPerScreen(view: var): int {
        if (view.cellHeight !== undefined)
            return Math.max(1, Math.floor(view.height / view.cellHeight) - 1) * Math.max(1, view.columns);
        const rowHeight = view.currentItem ? view.currentItem.height : 72;
        return Math.max(1, Math.floor(view.height / Math.max(1, rowHeight)) - 1);
    }
    Connections {
        target: root.controller
        function onFocusRow(row: int) {
            const v = root.view;
            if (!v)
                return;
            v.currentIndex = row;
            root.rememberRow(row);
            v.forceActiveFocus();
        }
    }

    // ---- dropping files from the file manager ----
    DropArea {
        id: drop
        objectName: "fileDropArea"
        anchors.fill: parent
        enabled: root.acceptsDrops
        keys: ["text/uri-list"]
        onEntered: drag => {
            drag.accepted = drag.hasUrls;
        }
        onDropped: drop => {
            if (!drop.hasUrls)
                return;
            const queued = FileListActions.uploadDropped(drop.urls);
            if (queued > 0)
                drop.accept(Qt.CopyAction);
        }
    }
    Rectangle {
        objectName: "dropTarget"
        anchors.fill: parent
        anchors.margins: Theme.spacingSmall
        visible: drop.containsDrag
        radius: Theme.radiusCard
        color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.08)
        border.width: 2
        border.color: Theme.primary
        z: 20
        Column {
            anchors.centerIn: parent
            spacing: Theme.spacingSmall
            MaterialIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "cloud_upload"
                size: 48
                color: Theme.primary
            }
            AppText {
                anchors.horizontalCenter: parent.horizontalCenter
                source: "فایل ها را اینجا رها کنید تا در این پوشه آپلود شوند"
                textStyle: Theme.titleMediumStyle
                color: Theme.primary
            }
        }
    }
}
