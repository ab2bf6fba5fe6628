import QtQuick
import Abrinak

// Hosts the app-wide dialogs above every page: snack bars, the message and
// confirmation dialogs, and the loading overlay. It lets input through except
// where one of them shows.
Item {
    id: root
    readonly property alias snackBarHost: snackBarHost
    readonly property alias messageDialog: messageDialog
    readonly property alias confirmationDialog: confirmationDialog
    readonly property alias loadingOverlay: loadingOverlay

    SnackBarHost {
        id: snackBarHost
        anchors.fill: parent
    }
    MessageDialog {
        id: messageDialog
        rtl: root.LayoutMirroring.enabled
    }
    ConfirmationDialog {
        id: confirmationDialog
        rtl: root.LayoutMirroring.enabled
    }
    LoadingOverlay {
        id: loadingOverlay
        rtl: root.LayoutMirroring.enabled
    }
}
