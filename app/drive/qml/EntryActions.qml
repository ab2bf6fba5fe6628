pragma Singleton
import QtQuick
import Abrinak

// The entry actions that rows, tiles and screens start: the context sheet, the
// name dialog, deleting with its confirmation and opening an entry.
// Route arguments: "folder" and "destinationPicker" take {folderId}, the entry
// screens ("filePreview", "manageUsers", "shareableLink") take {entryId, entry}.
QtObject {
    id: root
    readonly property Component sheetComponent: Qt.createComponent("DriveContextActionsSheet.qml")
    readonly property Component dialogComponent: Qt.createComponent("CrupdateFileDialog.qml")
    /// {page, id}: the entry a listing's keyboard was on, kept while the listing is discarded.
    property var focusedEntry: null

    /// Opens the context-action sheet for the entries (ids as text or numbers).
    function openContextSheet(entryIds: var, hidePreview: bool): var {
        const ids = [];
        for (let i = 0; i < entryIds.length; ++i)
            ids.push(Number(entryIds[i]));
        const sheet = sheetComponent.createObject(PopupHost.item(), { entryIds: ids, hidePreview: !!hidePreview });
        if (!sheet) {
            console.warn("context sheet:", sheetComponent.errorString());
            return null;
        }
        sheet.open();
        return sheet;
    }
    /// The name dialog: renames `entryId`, or creates a folder when it is 0 or empty.
    function showCrupdateEntryDialog(entryId: var, fileType: string): var {
        const dialog = dialogComponent.createObject(PopupHost.item(), {
            entryId: entryId ? Number(entryId) : 0,
            fileType: fileType.length > 0 ? fileType : "file"
        });
        if (!dialog) {
            console.warn("name dialog:", dialogComponent.errorString());
            return null;
        }
        dialog.open();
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
    /// A folder opens its listing (in the picker while picking); a file opens its preview.
    function openEntry(entryId: var) {
        const e = DriveContextActions.entryData(Number(entryId));
        if (e.id === undefined)
            return;
        if (e.isFolder) {
            if (DestinationPickerState.pickerMode)
                DestinationPickerState.openFolder(e.id);
            else if (DriveState.activePage && DriveState.activePage.isTrash)
                restoreFolderInTrash(e.id);
            else
                App.navigator.push("folder", { folderId: e.id });
        } else if (!DestinationPickerState.pickerMode) {
            App.navigator.push("filePreview", FileListActions.previewRouteArguments(e.id));
        }
    }
    function restoreFolderInTrash(entryId: var) {
        DriveContextActions.restoreFolderInTrash(Number(entryId));
    }

    readonly property Connections _rename: Connections {
        target: DriveContextActions
        function onRenameRequested(entryId: int) {
            root.renameEntry(entryId);
        }
    }
}
