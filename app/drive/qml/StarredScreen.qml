import QtQuick
import Abrinak

// The "starred" listing in the drive scaffold, drawer shown.
BaseFileListScreen {
    objectName: "StarredScreen"
    pageKind: "starred"
}
