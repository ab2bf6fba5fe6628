import QtQuick
import QtQuick.Controls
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
        title: root.screenTitle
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
