pragma Singleton
import QtQuick
import QtQuick.Templates as T
import Abrinak

// The entry actions that rows, tiles and screens start: the context sheet, the
// name dialog, deleting with its confirmation.
// Route arguments: "folder" and "destinationPicker" take {folderId}, the entry
// screens ("filePreview", "manageUsers", "shareableLink") take {entryId, entry}.
QtObject {
    id: root
    // Compiled on first use, not with this singleton: the sheet and the dialog use
    // Theme, whose module loads this singleton, so compiling them here is a cycle.
    property Component _sheetComponent: null
    property Component _dialogComponent: null
    function _sheet(): Component {
        if (!_sheetComponent)
            _sheetComponent = Qt.createComponent("DriveContextActionsSheet.qml");
        return _sheetComponent;
    }
    function _dialog(): Component {
        if (!_dialogComponent)
            _dialogComponent = Qt.createComponent("CrupdateFileDialog.qml");
        return _dialogComponent;
    }
    /// Listing key to the entry its keyboard was on, kept while the listing is
    /// discarded (covered by a preview or a folder opened from it).
    property var focusedEntries: ({})

    /// Opens the context-action sheet for the entries (ids as text or numbers).
    function openContextSheet(entryIds: var, hidePreview: bool): var {
        const ids = [];
        for (let i = 0; i < entryIds.length; ++i)
            ids.push(Number(entryIds[i]));
        const sheet = _sheet().createObject(PopupHost.item(), { entryIds: ids, hidePreview: !!hidePreview });
        if (!sheet) {
            console.warn("context sheet:", _sheet().errorString());
            return null;
        }
        sheet.open();
        return sheet;
    }
    /// The name dialog: renames `entryId`, or creates a folder when it is 0 or empty.
    function showCrupdateEntryDialog(entryId: var, fileType: string): var {
        const dialog = _dialog().createObject(PopupHost.item(), {
            entryId: entryId ? Number(entryId) : 0,
            fileType: fileType.length > 0 ? fileType : "file"
        });
        if (!dialog) {
            console.warn("name dialog:", _dialog().errorString());
            return null;
        }
        (dialog as T.Popup).open();
        return dialog;
    }
    function renameEntry(entryId: var) {
        showCrupdateEntryDialog(entryId, "");
    }
    function createFolder(): var {
        return showCrupdateEntryDialog(0, "folder");
    }
    /// The delete action with its confirmation.
    function deleteEntries(entryIds: var) {
        const ids = [];
        for (let i = 0; i < entryIds.length; ++i)
            ids.push(Number(entryIds[i]));
        DriveContextActions.trigger("delete", ids);
    }
    readonly property Connections _rename: Connections {
        target: DriveContextActions
        function onRenameRequested(entryId: int) {
            root.renameEntry(entryId);
        }
    }
}
