import QtQuick
import Abrinak

// The trash: tapping a folder offers to restore it.
PlainFileListScreen {
    objectName: "TrashScreen"
    pageKind: "trash"
    screenTitle: "زباله دان"
}
