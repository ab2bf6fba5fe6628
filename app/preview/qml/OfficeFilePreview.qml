import QtQuick
import Abrinak

// Office documents: this desktop build has no embedded web view for them, so the
// generic card offers to open the file in the default application.
GenericFilePreview {
    id: root
    objectName: "officeFilePreview"

    FilledButton {
        objectName: "openInDefaultAppButton"
        text: "باز کردن در برنامه پیش فرض"
        fillWidth: false
        iconName: "open_in_new"
        Accessible.name: App.trans(text)
        onClicked: FilePreviewState.openExternally(root.entry)
    }
}
