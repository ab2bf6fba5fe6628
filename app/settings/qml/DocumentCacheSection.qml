import QtQuick
import QtQuick.Layouts
import Abrinak

// The local file cache: its size and clearing it (no confirmation).
ColumnLayout {
    spacing: 0
    DocumentCacheSectionState { id: state }

    SectionTitle { Layout.fillWidth: true; text: "کش فایل ها" }
    SettingsRow {
        objectName: "clearCacheRow"
        Layout.fillWidth: true
        title: "حذف کش"
        subtitle: state.sizeLine
        translateSubtitle: false
        onClicked: state.clear()
    }
}
