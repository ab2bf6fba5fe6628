import QtQuick
import QtQuick.Dialogs
import Abrinak

// The upload buttons' file picker: several files of any kind, queued into the
// folder `parentId` (empty for the root). Call pickAndUploadFiles().
Item {
    id: root
    /// Id of the folder on display; empty at the root.
    property string parentId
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
        onAccepted: state.closed(selectedFiles, root.parentId, root.screenShown)
        onRejected: state.closed([], root.parentId, root.screenShown)
    }
}
