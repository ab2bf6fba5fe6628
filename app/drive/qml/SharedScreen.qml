import QtQuick
import Abrinak

// The "shares" listing in the drive scaffold, drawer shown.
BaseFileListScreen {
    objectName: "SharedScreen"
    pageKind: "shares"
}
