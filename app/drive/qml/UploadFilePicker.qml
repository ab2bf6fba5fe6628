import QtQuick
import QtQuick.Dialogs
import Abrinak

// The upload buttons' file picker: several files of any kind, queued by the
// drive state into the folder on display. Call pickAndUploadFiles().
Item {
    id: root
    /// Whether the calling screen is still shown when the picker returns.
    property bool screenShown: true

    function pickAndUploadFiles() {
        state.opened();
        dialog.open();
    }

    UploadPickerState { id: state }

    FileDialog {
        id: dialog
        fileMode: FileDialog.OpenFiles
        onAccepted: state.closed(selectedFiles, root.screenShown)
        onRejected: state.closed([], root.screenShown)
    }
}
