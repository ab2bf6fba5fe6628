pragma ComponentBehavior: Bound
import QtQuick
import Abrinak

// One grid cell: its entry's data, keyboard state and accessible name. What it
// shows is a tile (FileGridTile) the grid lends it while it is shown and that
// goes back when the cell goes, so scrolling moves a screenful of tiles around
// instead of making and deleting one per cell: this Qt's GridView keeps no
// delegates for reuse, whatever reuseItems says.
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
    /// Search results: the folder the entry is in; empty elsewhere.
    required property string location
    /// No entry yet: the cell's page is on its way.
    required property bool isPlaceholder
    required property FileListController controller
    required property real gap
    /// The grid lending the tile (a FileGrid; untyped, as the grid names this type).
    required property var grid

    readonly property bool pickerMode: controller.pickerMode
    readonly property bool selected: !pickerMode && isSelected
    readonly property bool disabledEntry: pickerMode && (!isFolder || !canUpdate)
    readonly property bool current: GridView.isCurrentItem && GridView.view && GridView.view.activeFocus

    objectName: isPlaceholder ? "loadingTile" : "fileTile:" + entryId
    Accessible.role: Accessible.ListItem
    Accessible.name: isPlaceholder ? (DriveState.hasError ? App.trans("بارگذاری نشد؛ برای تلاش دوباره کلیک کنید")
                                                          : App.trans("در حال بارگذاری"))
                                   : shownName + "، " + subtitle + (location.length > 0 ? "، " + App.trans("در :folder", { folder: location }) : "")
    Accessible.selected: selected
    Accessible.selectable: !pickerMode && !isPlaceholder
    // The view holds the keyboard; its current entry is what screen readers follow.
    Accessible.focused: current
    // What a tap does, for screen readers (a plain item keeps its declared role).
    Accessible.onPressAction: controller.clicked(index, entryId, Qt.NoModifier)

    /// The tile lent (a FileGridTile, which names this type).
    property Item tile: null
    Component.onCompleted: tile = grid.lendTile(root)
    Component.onDestruction: {
        if (tile)
            tile.inUse = false;
        tile = null;
    }
}
