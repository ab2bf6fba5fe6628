import QtQuick
import QtQuick.Controls
import Abrinak

// The confirmation dialog: title, wrapping message, "لغو" (body text colour, no
// value) and a raised confirm button (true). Closing it any other way (outside
// tap, Escape) also answers with no value.
AppDialog {
    id: root
    objectName: "confirmationDialog"
    readonly property Dialogs dialogs: App.dialogs
    property int shownId: 0
    property string shownMessage
    property string shownConfirm
    property bool _confirmed: false

    function sync() {
        if (shownId !== 0 && dialogs.confirmationId !== shownId) {
            // Answered elsewhere: close without answering again.
            close();
            return;
        }
        if (dialogs.confirmationId !== 0 && dialogs.confirmationId !== shownId) {
            shownId = dialogs.confirmationId;
            titleText = dialogs.confirmationTitle;
            shownMessage = dialogs.confirmationMessage;
            shownConfirm = dialogs.confirmationConfirmText;
            _confirmed = false;
            open();
        }
    }
    Component.onCompleted: sync()
    Connections {
        target: root.dialogs
        function onConfirmationChanged() { root.sync(); }
    }
    onClosed: {
        const id = shownId;
        shownId = 0;
        dialogs.answerConfirmation(id, _confirmed);
        // A queued confirmation shows next.
        Qt.callLater(sync);
    }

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
        implicitHeight: 72
        Row {
            anchors.right: parent.right
            anchors.rightMargin: Theme.spacingRoomy
            anchors.verticalCenter: parent.verticalCenter
            spacing: Theme.spacingSmall
            AppTextButton {
                objectName: "confirmationCancel"
                anchors.verticalCenter: parent.verticalCenter
                text: "لغو"
                textColor: Theme.bodyText
                // The keyboard starts on the safe answer.
                focus: true
                onClicked: root.close()
            }
            RaisedButton {
                objectName: "confirmationConfirm"
                anchors.verticalCenter: parent.verticalCenter
                fillWidth: false
                minimumHeight: 44
                topPadding: Theme.spacingSnug
                bottomPadding: Theme.spacingSnug
                text: root.shownConfirm
                translate: false
                onClicked: {
                    root._confirmed = true;
                    root.close();
                }
            }
        }
    }
}
