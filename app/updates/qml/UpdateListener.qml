import QtQuick
import QtQuick.Window
import Abrinak

// Placed once around the whole app: runs the automatic update checks from the
// first frame on and hosts the update dialog, which the checker opens (one at a time).
Item {
    id: root

    UpdatePromptListener {
        id: listener
    }

    function _firstFrame() {
        root.Window.window.frameSwapped.disconnect(root._firstFrame);
        listener.startChecks();
    }
    Component.onCompleted: {
        if (root.Window.window)
            root.Window.window.frameSwapped.connect(root._firstFrame);
        else
            listener.startChecks();
    }

    Connections {
        target: UpdateState
        function onDialogOpenChanged() {
            if (UpdateState.dialogOpen)
                dialog.open();
            else if (dialog.opened)
                dialog.close();
        }
    }

    UpdateDialog {
        id: dialog
    }
}
