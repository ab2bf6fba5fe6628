import QtQuick
import Abrinak

// The upload buttons' file picker: the desktop's chooser for several files of any
// kind, queued by the drive state into the folder on display; then the transfers
// screen. Call pickAndUploadFiles().
Item {
    id: root
    /// Whether the calling screen is still shown when the chooser returns.
    property bool screenShown: true
    /// The add sheet keeps the transfers screen closed.
    property bool opensTransfers: true

    function pickAndUploadFiles() {
        state.pick();
    }

    UploadPickerState {
        id: state
        screenShown: root.screenShown
        opensTransfers: root.opensTransfers
    }
}
