import QtQuick
import QtQuick.Dialogs

// The computer's file picker for uploads: several files of any kind. Loaded by
// address on first use, so the dialog module stays out of the start.
FileDialog {
    fileMode: FileDialog.OpenFiles
}
