import QtQuick
import Abrinak

// The app bar of the drive frame: the selection bar while entries are selected,
// else the main bar with the fixed title. 56 high.
Item {
    id: root
    property string title: ""
    property Component titleItem: null
    property bool showMenu: false
    signal menuRequested()

    implicitHeight: Theme.appBarHeight
    height: implicitHeight

    MainAppBar {
        anchors.fill: parent
        visible: !DriveState.selectionMode
        fixedTitle: root.title
        titleItem: root.titleItem
        showMenu: root.showMenu
        onMenuRequested: root.menuRequested()
    }
    // Not bound (pragma ComponentBehavior: Bound): Qt 6.4's Loader cannot make a
    // bound component.
    Loader {
        anchors.fill: parent
        active: DriveState.selectionMode
        sourceComponent: SelectionModeAppBar {}
    }
}
