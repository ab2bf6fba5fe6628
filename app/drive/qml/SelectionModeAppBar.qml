import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Abrinak

// The selection bar: close (deselect all), the count, move, select all and more.
ToolBar {
    id: root
    readonly property var ids: DriveState.selectedEntryIds
    readonly property var selected: DriveContextActions.cachedIds(ids)
    objectName: "selectionAppBar"
    implicitHeight: Theme.appBarHeight
    background: Rectangle { color: Theme.selectionTint }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: Theme.spacingXSmall
        anchors.rightMargin: Theme.spacingSmall
        spacing: Theme.spacingXSmall
        IconButton {
            objectName: "deselectButton"
            iconName: "close"
            tooltip: "لغو انتخاب"
            onClicked: DriveState.deselectAll()
        }
        AppText {
            objectName: "selectionTitle"
            Layout.fillWidth: true
            source: "انتخاب شده :count"
            replacements: ({ count: App.isolate(String(root.selected.length)) })
            size: Theme.iconSizeCompact
            weight: 400
        }
        IconButton {
            objectName: "selectionMove"
            iconName: "drive_file_move"
            tooltip: "انتقال / کپی"
            onClicked: DriveContextActions.trigger("move", root.selected)
        }
        IconButton {
            objectName: "selectAllButton"
            iconName: "select_all"
            tooltip: "انتخاب همه"
            onClicked: DriveState.selectAll()
        }
        IconButton {
            objectName: "selectionMore"
            iconName: "more_vert"
            tooltip: "بیشتر"
            onClicked: EntryActions.openContextSheet(root.selected, false)
        }
    }
}
