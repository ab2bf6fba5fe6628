import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Abrinak

// The download folder: shown, opened in the file manager, changed and reset.
ColumnLayout {
    id: root
    spacing: 0
    DownloadLocationSectionState { id: state }

    // The desktop's folder chooser, a window of its own beside the app's.
    function pickFolder() {
        state.pickFolder();
    }

    SectionTitle { Layout.fillWidth: true; text: "محل ذخیره دانلودها" }
    SettingsRow {
        objectName: "downloadFolderRow"
        Layout.fillWidth: true
        iconName: "folder"
        title: "پوشه دانلود"
        subtitle: state.folder
        subtitleLeftToRight: true
        onClicked: root.pickFolder()
        IconButton {
            objectName: "openDownloadFolder"
            iconName: "open_in_new"
            tooltip: "باز کردن پوشه"
            onClicked: state.openFolder()
        }
    }
    Flow {
        Layout.fillWidth: true
        Layout.leftMargin: Theme.spacingSmall
        Layout.rightMargin: Theme.spacingSmall
        Layout.bottomMargin: Theme.spacingSmall
        spacing: Theme.spacingSmall
        OutlinedButton {
            objectName: "changeDownloadFolder"
            text: "تغییر پوشه"
            iconName: "drive_folder_upload"
            onClicked: root.pickFolder()
        }
        OutlinedButton {
            objectName: "resetDownloadFolder"
            visible: state.custom
            text: "بازگشت به پیشفرض"
            iconName: "restore"
            onClicked: state.reset()
        }
    }
}
