import QtQuick
import QtQuick.Controls
import Abrinak

// The common frame of the root, folder, recent, shared and starred screens: opens
// its page in the drive state when it is set up and shows the listing inside the
// drive scaffold (with the drawer unless it lists a folder).
// A focus scope, so that the focus the route gives the screen reaches the listing.
FocusScope {
    id: root
    property var routeArguments
    /// The page kind opened at set-up ("root", "recent", "shares", "starred");
    /// empty for a screen that opens its page itself.
    property string pageKind
    property bool showDrawer: true
    readonly property alias container: listing

    Component.onCompleted: {
        if (pageKind.length > 0)
            DriveState.openPageOfKind(pageKind);
    }

    DriveScaffold {
        anchors.fill: parent
        showDrawer: root.showDrawer
        FileListContainer {
            id: listing
            anchors.fill: parent
        }
    }
}
