import QtQuick
import QtQuick.Controls
import Abrinak

// The entry name dialog: creates a folder in the folder on display or renames an
// entry; the backend's messages show under the one field.
AppDialog {
    id: root
    property alias entryId: state.entryId
    property alias fileType: state.fileType
    /// The created or renamed entry's id; 0 when cancelled.
    property int resultId: 0
    signal finished(int entryId)

    objectName: "crupdateFileDialog"
    titleText: state.title

    EntryNameDialogState {
        id: state
        onDone: (id) => {
            root.resultId = id;
            root.close();
        }
    }

    function submit() {
        state.submit(field.text);
    }

    // Its ids make it at once rather than deferred: nothing derived replaces it.
    contentItem: Column { // qmllint disable deferred-property-id
        LayoutMirroring.enabled: root.rtl
        LayoutMirroring.childrenInherit: true
        spacing: Theme.spacingRoomy
        AppTextField {
            id: field
            objectName: "entryNameField"
            width: parent.width
            label: "نام جدید"
            floatingLabel: false
            errorText: state.nameError
            focus: true
            Accessible.name: App.trans("نام جدید")
            onAccepted: root.submit()
            // Set once: the typed text stays while the server's message shows.
            // The name as shown (one line, no direction controls) but not
            // isolated: the isolate marks would become part of the new name.
            // A file's name is selected without its extension, so typing keeps the type.
            Component.onCompleted: {
                text = App.plainName(state.initialName);
                select(0, state.nameSelectionEnd(text, state.isFolder()));
            }
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: Theme.spacingMedium
            AppTextButton {
                anchors.verticalCenter: parent.verticalCenter
                objectName: "cancelButton"
                text: "لغو"
                textColor: Theme.bodyText
                onClicked: root.close()
            }
            RaisedButton {
                objectName: "submitButton"
                fillWidth: false
                minimumHeight: 42
                leftPadding: Theme.spacingRoomy
                rightPadding: Theme.spacingRoomy
                translate: false
                text: state.submitLabel
                enabled: !state.submitting
                onClicked: root.submit()
            }
        }
    }
    onOpened: field.forceActiveFocus()
    onClosed: {
        finished(resultId);
        destroy();
    }
}
