import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Abrinak

// "درایو در پوشه": the whole drive as a folder of the computer while the app runs.
ColumnLayout {
    id: root
    spacing: 0
    MountSectionState { id: state }

    FolderDialog {
        id: chooser
        objectName: "mountFolderChooser"
        title: App.trans("انتخاب پوشه درایو")
        onAccepted: state.setFolderUrl(selectedFolder)
    }

    SettingsRow {
        objectName: "mountRow"
        Layout.fillWidth: true
        iconName: "folder_shared"
        title: "درایو در پوشه"
        subtitle: state.error.length > 0 ? state.error : state.folder
        subtitleLeftToRight: true
        onClicked: state.setEnabled(!state.enabled)
        IconButton {
            objectName: "openMountFolder"
            visible: state.mounted
            iconName: "open_in_new"
            tooltip: "باز کردن پوشه"
            onClicked: state.openFolder()
        }
        IconButton {
            objectName: "changeMountFolder"
            iconName: "drive_folder_upload"
            tooltip: "تغییر پوشه"
            onClicked: {
                chooser.currentFolder = state.folderUrl();
                chooser.open();
            }
        }
        AppSwitch {
            objectName: "mountSwitch"
            Accessible.name: App.trans("درایو در پوشه")
            checked: state.enabled
            onToggled: {
                const wanted = checked;
                checked = Qt.binding(() => state.enabled);
                state.setEnabled(wanted);
            }
        }
    }
}
