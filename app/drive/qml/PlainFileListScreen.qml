import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Abrinak

// The trash and offline screens: a plain app bar and the listing centred at most
// 1400 wide, no drive scaffold.
Page {
    id: root
    property var routeArguments
    property string pageKind
    property string screenTitle
    // The page's name for screen readers: its title.
    Accessible.name: App.trans(screenTitle)
    readonly property alias container: listing
    /// The trash page offers to empty it (outside selection mode).
    readonly property bool emptiesTrash: DriveState.activePage !== null && DriveState.activePage.isTrash
                                         && !DriveState.selectionMode
    background: Rectangle { color: Theme.background }

    Component.onCompleted: DriveState.openPageOfKind(pageKind)

    Keys.onEscapePressed: event => {
        if (DriveState.selectionMode) {
            DriveState.deselectAll();
            event.accepted = true;
        } else {
            event.accepted = App.navigator.maybePop();
        }
    }
    Shortcut {
        sequences: ["Alt+Left"]
        enabled: root.visible
        onActivated: App.navigator.maybePop()
    }

    header: AppBar {
        id: bar
        title: root.screenTitle
        readonly property bool narrow: width < 600
        ListingViewControls {
            visible: !DriveState.selectionMode
            compact: bar.narrow
            Layout.alignment: Qt.AlignVCenter
        }
        // The trash can be emptied at once (it asks first: it cannot be undone).
        AppTextButton {
            objectName: "emptyTrashButton"
            visible: !bar.narrow && root.emptiesTrash
            enabled: DriveState.entryCount > 0
            text: "خالی کردن زباله دان"
            iconName: "delete_forever"
            Layout.alignment: Qt.AlignVCenter
            onClicked: DriveContextActions.emptyTrash()
        }
        IconButton {
            objectName: "emptyTrashIcon"
            visible: bar.narrow && root.emptiesTrash
            enabled: DriveState.entryCount > 0
            iconName: "delete_forever"
            tooltip: "خالی کردن زباله دان"
            onClicked: DriveContextActions.emptyTrash()
        }
        IconButton {
            visible: DriveState.selectionMode
            iconName: "close"
            tooltip: "لغو انتخاب"
            onClicked: DriveState.deselectAll()
        }
        IconButton {
            visible: DriveState.selectionMode
            iconName: "more_vert"
            tooltip: "گزینه های بیشتر"
            onClicked: EntryActions.openContextSheet(DriveState.selectedEntryIds.map(id => String(id)), false)
        }
    }

    ResponsiveBody {
        anchors.fill: parent
        maxWidth: 1400
        FileListContainer {
            id: listing
            focus: true
        }
    }
}
