import QtQuick
import Abrinak

// What rows and tiles share: picker and selection mode, and carrying out the
// pointer and keyboard conventions, whose rules live in FileListActions (Ctrl+click
// toggles, Shift+click selects a range from the last entry clicked, right-click,
// the Menu key and Shift+F10 open the actions, ...).
QtObject {
    id: root
    property bool pickerMode: false
    readonly property bool selectionMode: DriveState.selectionMode
    /// The row a Shift+click range starts from.
    property int anchorRow: -1

    /// A row was clicked: the view moves its keyboard focus there.
    signal focusRow(int row)

    function idsFor(entryId: double): var {
        const selected = DriveState.selectedEntryIds;
        for (let i = 0; i < selected.length; ++i) {
            if (Number(selected[i]) === entryId)
                return selected.map(id => String(id));
        }
        return [String(entryId)];
    }

    // A row waiting for its page (entry id 0) takes no action but the focus.
    function clicked(row: int, entryId: double, modifiers: int) {
        focusRow(row);
        if (entryId <= 0)
            return;
        const action = FileListActions.clickAction(modifiers, pickerMode, anchorRow >= 0);
        if (action === "range") {
            DriveState.selectRange(anchorRow, row);
            return;
        }
        anchorRow = row;
        if (action === "toggle")
            DriveState.toggleEntryId(entryId);
        else
            FileListActions.onTap(entryId, pickerMode);
    }
    function longPressed(row: int, entryId: double) {
        if (entryId <= 0)
            return;
        anchorRow = row;
        FileListActions.onLongPress(entryId, pickerMode);
    }
    function contextRequested(entryId: double) {
        if (!pickerMode && entryId > 0)
            EntryActions.openContextSheet(idsFor(entryId), false);
    }
    function moreClicked(entryId: double) {
        if (entryId > 0)
            EntryActions.openContextSheet([String(entryId)], false);
    }
    /// Keys on the focused entry (the rules are FileListActions.keyAction's);
    /// true when the key was used.
    function key(event: var, row: int, entryId: double): bool {
        const action = FileListActions.keyAction(event.key, event.modifiers, pickerMode);
        switch (action) {
        case "open":
            FileListActions.open(entryId, pickerMode);
            return true;
        case "toggle":
            anchorRow = row;
            DriveState.toggleEntryId(entryId);
            return true;
        case "delete":
            EntryActions.deleteEntries(idsFor(entryId));
            return true;
        case "rename":
            EntryActions.renameEntry(String(entryId));
            return true;
        case "contextSheet":
            contextRequested(entryId);
            return true;
        case "selectAll":
            DriveState.selectAll();
            return true;
        }
        return false;
    }
}
