pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Abrinak

// The app bar's view controls of a listing: list or grid (kept as "fileListMode")
// and the sort menu (name, modified, size, type; ascending or descending), kept
// as a preference. The sort menu shows only where the listing follows it (not
// the home listing, which keeps newest first, nor the offline page). Compact (a
// narrow app bar) both sit in one menu.
Row {
    id: root
    /// One button for both, so that a narrow app bar keeps room for its title.
    property bool compact: false
    readonly property bool grid: App.preferences !== null && App.preferences.gridMode
    readonly property FilePage page: DriveState.activePage
    readonly property bool sortable: page !== null && page.sortable
    spacing: 0

    function toggleView() {
        if (App.preferences)
            App.preferences.setGridMode(!grid);
    }

    IconButton {
        objectName: "viewModeButton"
        visible: !root.compact
        iconName: root.grid ? "view_list" : "grid_view"
        tooltip: root.grid ? "نمایش فهرستی" : "نمایش شبکه ای"
        onClicked: root.toggleView()
    }
    IconButton {
        id: sortButton
        objectName: root.compact ? "viewOptionsButton" : "sortButton"
        visible: root.compact || root.sortable
        iconName: root.compact ? "tune" : "sort"
        tooltip: root.compact ? "نمایش و مرتب سازی" : "مرتب سازی"
        Accessible.role: Accessible.ButtonMenu
        onClicked: root.openSortMenu()
    }
    // Made on the first click: a menu and its items cost more to make than the
    // rest of the app bar.
    property DriveMenu _sortMenu: null
    function openSortMenu() {
        if (!_sortMenu)
            _sortMenu = sortMenuComponent.createObject(sortButton);
        _sortMenu.open();
    }
    Component {
        id: sortMenuComponent
        DriveMenu {
            id: sortMenu
            objectName: "sortMenu"
            y: sortButton.height
            // Opens toward the page, from the button's end side.
            x: App.layoutDirection === Qt.RightToLeft ? 0 : sortButton.width - width
            title: App.trans("مرتب سازی")

            SortMenuItem {
                objectName: "viewModeItem"
                visible: root.compact
                height: visible ? 44 : 0
                text: App.trans(root.grid ? "نمایش فهرستی" : "نمایش شبکه ای")
                iconName: root.grid ? "view_list" : "grid_view"
                onTriggered: root.toggleView()
            }
            MenuSeparator {
                visible: root.compact && root.sortable
                height: visible ? implicitHeight : 0
            }
            Repeater {
                model: root.sortable ? [
                    { value: "name", label: "نام" },
                    { value: "updatedAt", label: "تاریخ تغییر" },
                    { value: "fileSize", label: "حجم" },
                    { value: "type", label: "نوع" }
                ] : []
                delegate: SortMenuItem {
                    required property var modelData
                    objectName: "sort:" + modelData.value
                    text: App.trans(modelData.label)
                    chosen: DriveState.orderBy === modelData.value
                    onTriggered: DriveState.setListingOrder(modelData.value, DriveState.orderDir)
                }
            }
            MenuSeparator {
                visible: root.sortable
                height: visible ? implicitHeight : 0
            }
            SortMenuItem {
                objectName: "sortDir:asc"
                visible: root.sortable
                height: visible ? 44 : 0
                text: App.trans("صعودی")
                iconName: "arrow_upward"
                chosen: DriveState.orderDir === "asc"
                onTriggered: DriveState.setListingOrder(DriveState.orderBy, "asc")
            }
            SortMenuItem {
                objectName: "sortDir:desc"
                visible: root.sortable
                height: visible ? 44 : 0
                text: App.trans("نزولی")
                iconName: "arrow_downward"
                chosen: DriveState.orderDir === "desc"
                onTriggered: DriveState.setListingOrder(DriveState.orderBy, "desc")
            }
        }
    }

    component SortMenuItem: MenuItem {
        id: item
        /// The order in use: drawn with a check mark in the primary colour.
        property bool chosen: false
        property string iconName: ""
        height: 44
        font.family: Theme.fontFamily
        LayoutMirroring.enabled: App.layoutDirection === Qt.RightToLeft
        LayoutMirroring.childrenInherit: true
        Accessible.role: Accessible.MenuItem
        Accessible.name: text
        Accessible.checkable: true
        Accessible.checked: chosen
        contentItem: Row {
            spacing: Theme.spacingSmall
            MaterialIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "check"
                size: 18
                color: Theme.primary
                opacity: item.chosen ? 1 : 0
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: item.text
                font: item.font
                color: item.chosen ? Theme.primary : Theme.mainText
            }
            MaterialIcon {
                anchors.verticalCenter: parent.verticalCenter
                visible: item.iconName.length > 0
                name: item.iconName
                size: 16
                color: Theme.mutedText
            }
        }
    }
}
