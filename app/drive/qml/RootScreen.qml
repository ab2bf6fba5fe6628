import QtQuick
import Abrinak

// The "root" listing in the drive scaffold, drawer shown.
BaseFileListScreen {
    objectName: "RootScreen"
    pageKind: "root"
}
