import QtQuick
import Abrinak

// What rows and tiles share: picker and selection mode, and the pointer and
// keyboard conventions (Ctrl+click toggles, Shift+click selects a range from
// the last entry clicked, right-click opens the actions). The tap rules
// themselves live in FileListActions.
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

    function clicked(row: int, entryId: double, modifiers: int) {
        focusRow(row);
        if (!pickerMode && (modifiers & Qt.ShiftModifier) && anchorRow >= 0) {
            DriveState.selectRange(anchorRow, row);
            return;
        }
        anchorRow = row;
        if (!pickerMode && (modifiers & Qt.ControlModifier)) {
            DriveState.toggleEntryId(entryId);
            return;
        }
        FileListActions.onTap(entryId, pickerMode);
    }
    function longPressed(row: int, entryId: double) {
        anchorRow = row;
        FileListActions.onLongPress(entryId, pickerMode);
    }
    function contextRequested(entryId: double) {
        if (!pickerMode)
            EntryActions.openContextSheet(idsFor(entryId), false);
    }
    function moreClicked(entryId: double) {
        EntryActions.openContextSheet([String(entryId)], false);
    }
    /// Keys on the focused entry; true when the key was used.
    function key(event: var, row: int, entryId: double): bool {
        if (pickerMode) {
            if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                FileListActions.open(entryId, true);
                return true;
            }
            return false;
        }
        switch (event.key) {
        case Qt.Key_Return:
        case Qt.Key_Enter:
            FileListActions.open(entryId, false);
            return true;
        case Qt.Key_Space:
            anchorRow = row;
            DriveState.toggleEntryId(entryId);
            return true;
        case Qt.Key_Delete:
            EntryActions.deleteEntries(idsFor(entryId));
            return true;
        case Qt.Key_F2:
            EntryActions.renameEntry(String(entryId));
            return true;
        case Qt.Key_Menu:
            contextRequested(entryId);
            return true;
        case Qt.Key_A:
            if (event.modifiers & Qt.ControlModifier) {
                DriveState.selectAll();
                return true;
            }
            return false;
        }
        return false;
    }
}
