pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Abrinak

// The addresses to share with: the chips and then the text field, wrapped over
// as many lines as needed, no border. Enter, a comma or a space ends an address;
// a pasted list becomes one chip per address; a backspace in the empty field
// removes the last chip (the field holds an invisible sentinel for that).
FocusScope {
    id: root
    required property EmailChipsState chips
    /// The text field, for tests and for giving the focus back.
    readonly property alias field: field

    implicitHeight: content.implicitHeight
    activeFocusOnTab: true

    function caretToEnd() {
        field.cursorPosition = field.text.length;
    }

    function takeFocus() {
        field.forceActiveFocus();
        field.cursorPosition = field.text.length;
    }

    // Tapping anywhere in the area focuses the field.
    TapHandler {
        onTapped: root.takeFocus()
    }

    Column {
        id: content
        width: parent.width
        spacing: Theme.spacingCompact

        Flow {
            id: flow
            width: parent.width
            spacing: Theme.spacingSmall

            Repeater {
                model: root.chips.chips
                delegate: EmailChip {
                    required property string modelData
                    required property int index
                    objectName: "emailChip"
                    text: modelData
                    onClicked: {
                        root.chips.editChip(index);
                        root.takeFocus();
                    }
                    onDeleteClicked: root.chips.removeChip(index)
                }
            }

            TextInput {
                id: field
                objectName: "emailChipsField"
                // Beside the chips while an address fits there, else on a line of its own.
                width: Math.min(flow.width, Math.max(220, contentWidth + 24))
                height: 36
                focus: true
                verticalAlignment: TextInput.AlignVCenter
                // At the start of the line (mirrored: the right in a right-to-left page).
                horizontalAlignment: TextInput.AlignLeft
                font.family: Theme.fontFamily
                font.pixelSize: 15
                color: Theme.mainText
                selectionColor: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.3)
                selectByMouse: true
                inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                Accessible.role: Accessible.EditableText
                Accessible.name: App.trans("اضافه کردن ایمیل برای اشتراک گذاری")
                Component.onCompleted: text = root.chips.text

                onTextEdited: root.chips.setText(text)
                Keys.onReturnPressed: root.chips.submit()
                Keys.onEnterPressed: root.chips.submit()

                Text {
                    objectName: "emailChipsHint"
                    anchors.fill: parent
                    visible: root.chips.showsHint && field.preeditText.length === 0
                    text: App.trans("اضافه کردن ایمیل برای اشتراک گذاری")
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                    color: Theme.faintText
                    verticalAlignment: Text.AlignVCenter
                    horizontalAlignment: Text.AlignLeft
                    elide: Text.ElideRight
                }
            }
        }

        // Why the typed text is not a chip.
        AppText {
            objectName: "emailChipsError"
            width: parent.width
            visible: root.chips.errorText.length > 0
            source: root.chips.errorText
            translate: false
            singleLine: false
            textStyle: Theme.style(12, 400, Theme.error)
        }

        // Addresses from the address book that contain the typed text.
        Column {
            width: parent.width
            visible: root.chips.suggestions.length > 0
            Repeater {
                model: root.chips.suggestions
                delegate: ItemDelegate {
                    required property string modelData
                    width: parent ? parent.width : 0
                    height: 44
                    text: modelData
                    font.family: Theme.fontFamily
                    LayoutMirroring.enabled: false
                    onClicked: {
                        root.chips.addChip(modelData);
                        root.takeFocus();
                    }
                }
            }
        }
    }

    // The state owns the text: put its changes (sentinel, chip edits) into the
    // field, caret at the end.
    Connections {
        target: root.chips
        function onTextChanged() {
            if (field.text !== root.chips.text) {
                field.text = root.chips.text;
                // After the field has finished its own edit, which may move the caret.
                Qt.callLater(root.caretToEnd);
            }
        }
    }
}
