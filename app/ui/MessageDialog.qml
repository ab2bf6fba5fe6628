import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Abrinak

// The one-button message dialog: the message wraps; "ادامه" closes it.
AppDialog {
    id: root
    objectName: "messageDialog"
    readonly property Dialogs dialogs: App.dialogs
    property string shownMessage
    accessibleName: shownMessage

    function sync() {
        if (dialogs.message.length > 0) {
            shownMessage = dialogs.message;
            open();
        } else if (opened) {
            close();
        }
    }
    Component.onCompleted: sync()
    Connections {
        target: root.dialogs
        function onMessageChanged() { root.sync(); }
    }
    // Closing in any way takes the message away (and shows the next one).
    onClosed: if (dialogs.message.length > 0) dialogs.dismissMessage()

    contentItem: AppText {
        LayoutMirroring.enabled: root.rtl
        LayoutMirroring.childrenInherit: true
        source: root.shownMessage
        translate: false
        singleLine: false
        textStyle: Theme.style(14, 400, Theme.mutedText)
    }
    footer: Item {
        LayoutMirroring.enabled: root.rtl
        LayoutMirroring.childrenInherit: true
        implicitHeight: Theme.rowHeight
        AppTextButton {
            objectName: "messageContinue"
            // At the end side of the dialog (the left, right to left).
            anchors.right: parent.right
            anchors.rightMargin: Theme.spacingLarge
            anchors.verticalCenter: parent.verticalCenter
            text: "ادامه"
            onClicked: root.close()
        }
    }
}
