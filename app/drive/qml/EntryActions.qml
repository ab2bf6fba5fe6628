pragma Singleton
import QtQuick
import Abrinak

// The entry actions that rows, tiles and screens start.
QtObject {
    /// Opens the context-action sheet for the entries (ids as text).
    function openContextSheet(entryIds: var, hidePreview: bool) {
    }
    function renameEntry(entryId: string) {
    }
    /// The delete action with its confirmation.
    function deleteEntries(entryIds: var) {
    }
    /// A folder opens its listing; a file opens its preview.
    function openEntry(entryId: string) {
    }
    function restoreFolderInTrash(entryId: string) {
    }
}
