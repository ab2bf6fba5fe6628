import QtQuick
import Abrinak

// The "recent" listing in the drive scaffold, drawer shown.
BaseFileListScreen {
    objectName: "RecentScreen"
    pageKind: "recent"
}
