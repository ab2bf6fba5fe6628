import QtQuick
import Abrinak

// The upload buttons' file picker: several files of any kind, queued by the
// drive state into the folder on display. Call pickAndUploadFiles().
Item {
    id: root
    /// Whether the calling screen is still shown when the picker returns.
    property bool screenShown: true
    /// Made when first needed: the dialog module stays out of the start.
    property QtObject dialog: null

    function pickAndUploadFiles() {
        state.opened();
        if (!dialog) {
            dialog = Qt.createComponent("UploadFileDialog.qml").createObject(root);
            dialog.accepted.connect(() => state.closed(root.dialog.selectedFiles, root.screenShown));
            dialog.rejected.connect(() => state.closed([], root.screenShown));
        }
        dialog.open();
    }

    UploadPickerState { id: state }
}
