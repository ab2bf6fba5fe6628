import QtQuick
import QtQuick.Controls
import Abrinak

// The add-new-item sheet: a new folder, or files picked from the computer that
// are queued into the folder on display (the transfers screen stays closed).
BottomSheet {
    id: root
    objectName: "addNewItemSheet"
    title: App.trans("افزودن")

    // The desktop's chooser, a window of its own: the sheet closes first.
    UploadFilePicker {
        id: picker
        opensTransfers: false
    }
    /// A chooser was opened from the sheet: the sheet (and its picker, which takes
    /// the chosen files) lives on after it closes.
    property bool _picking: false
    function openFileDialog() {
        _picking = true;
        close();
        picker.pickAndUploadFiles();
    }

    contentHeight: 114
    contentItem: Column {
        Accessible.role: Accessible.Dialog
        Accessible.name: root.title
        LayoutMirroring.enabled: root.rtl
        LayoutMirroring.childrenInherit: true
        SheetRow {
            objectName: "newFolderRow"
            width: parent.width
            focus: true
            iconName: "create_new_folder"
            label: App.trans("ساخت پوشه جدید")
            onClicked: {
                root.close();
                EntryActions.createFolder();
            }
        }
        SheetRow {
            objectName: "pickFilesRow"
            width: parent.width
            iconName: "upload_file"
            label: App.trans("انتخاب فایل")
            onClicked: root.openFileDialog()
        }
    }
    onClosed: if (!_picking) destroy()
}
