import QtQuick
import Abrinak

// The entries kept offline.
PlainFileListScreen {
    objectName: "OfflineEntriesScreen"
    pageKind: "offlined"
    screenTitle: "آفلاین ها"
}
