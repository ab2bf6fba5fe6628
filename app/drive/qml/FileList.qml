import QtQuick
import QtQuick.Controls
import Abrinak

// The entries as list rows, followed by the footer and a 100-pixel blank so the
// last row scrolls clear of the floating button and the bottom bar.
ListView {
    id: view
    required property FileListController controller
    objectName: "fileList"
    model: DriveState.entries
    reuseItems: true
    cacheBuffer: 360
    boundsBehavior: Flickable.DragOverBounds
    keyNavigationEnabled: true
    currentIndex: -1
    activeFocusOnTab: true
    topMargin: 6
    highlightMoveDuration: 0
    ScrollBar.vertical: ScrollBar {}
    Accessible.role: Accessible.List

    delegate: FileListItem {
        width: view.width
        controller: view.controller
    }
    footer: Column {
        width: view.width
        FileListFooter { width: parent.width }
        Item { width: parent.width; height: 100 }
    }
}
