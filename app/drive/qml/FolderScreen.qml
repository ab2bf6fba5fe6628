import QtQuick
import Abrinak

// One folder's listing ({folderId} as route arguments); the app bar shows the
// back button instead of the drawer.
BaseFileListScreen {
    id: root
    objectName: "FolderScreen"
    showDrawer: false
    // The route's arguments arrive after set-up.
    onRouteArgumentsChanged: {
        const id = routeArguments && routeArguments.folderId !== undefined ? Number(routeArguments.folderId) : 0;
        if (id > 0 && !DriveState.openFolderPage(id))
            console.warn("folder screen: the folder is not known");
    }
}
