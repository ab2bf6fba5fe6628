pragma ComponentBehavior: Bound
import QtQuick
import Abrinak

// The code entry: one box per digit, always left to right, over an invisible
// input that takes the typing (Persian and Arabic-Indic digits become Latin ones,
// everything else is dropped). The last digit completes the code.
Item {
    id: root
    property int length: 6
    /// Sets the entry (to clear or replace it); typing does not write it back,
    /// it reports through codeEdited.
    property string code: ""
    /// The digits as they stand now.
    readonly property string entered: input.text
    property string errorText: ""
    readonly property bool hasError: errorText.length > 0
    readonly property bool inputFocused: input.activeFocus
    /// Position of the box that takes the next digit (the last once all are in).
    readonly property int activeIndex: Math.min(entered.length, length - 1)
    readonly property real boxWidth: Math.min(52, Math.max(24, width / Math.max(1, length) - 8))

    /// Every edit, filtered.
    signal codeEdited(string code)
    /// All digits are in.
    signal completed(string code)

    function focusInput() {
        input.forceActiveFocus();
    }

    implicitWidth: length * (52 + 8)
    implicitHeight: boxes.height + (hasError ? errorLine.implicitHeight + 8 : 0)

    Row {
        id: boxes
        objectName: "codeBoxes"
        // Digits read left to right in every layout direction.
        LayoutMirroring.enabled: false
        LayoutMirroring.childrenInherit: true
        anchors.horizontalCenter: parent.horizontalCenter
        height: 64
        Repeater {
            model: root.length
            delegate: Item {
                id: cell
                required property int index
                readonly property bool active: root.inputFocused && index === root.activeIndex
                objectName: "codeBox" + index
                width: root.boxWidth + 8
                height: 64
                Rectangle {
                    anchors.centerIn: parent
                    width: root.boxWidth
                    height: Theme.rowHeight
                    radius: 10
                    color: Theme.surface
                    border.width: cell.active ? 2 : 1.2
                    border.color: root.hasError ? Theme.error : cell.active ? Theme.primary : Theme.outline
                    Behavior on border.color { ColorAnimation { duration: 150 } }
                    Behavior on border.width { NumberAnimation { duration: 150 } }
                    Text {
                        objectName: "codeDigit"
                        anchors.centerIn: parent
                        text: root.entered.charAt(cell.index)
                        font.family: Theme.fontFamily
                        font.pixelSize: 22
                        font.weight: Font.Bold
                        color: Theme.mainText
                    }
                }
            }
        }
    }

    TextInput {
        id: input
        objectName: "codeInput"
        anchors.fill: boxes
        // Drawn, but in transparent ink: hidden by opacity it would be left out
        // of the accessibility tree.
        cursorVisible: false
        selectByMouse: false
        persistentSelection: false
        inputMethodHints: Qt.ImhDigitsOnly | Qt.ImhNoPredictiveText
        // No maximumLength: it would cut a pasted "12-34" before the filter drops
        // the dash. The filter keeps the digits first, then the length.
        enabled: root.enabled
        color: "transparent"
        selectionColor: "transparent"
        selectedTextColor: "transparent"
        cursorDelegate: Item {}
        text: root.code
        /// The digits as last kept (a digit past the last box changes nothing).
        property string kept: ""
        onTextEdited: {
            const digits = AuthHelpers.filterCode(text, root.length);
            if (digits !== text)
                text = digits;
            if (digits === kept)
                return;
            kept = digits;
            root.codeEdited(digits);
            if (digits.length === root.length)
                root.completed(digits);
        }
        // Selecting would hide which box takes the next digit.
        onSelectedTextChanged: if (selectedText.length > 0) deselect()

        // The boxes read as one field with the digits typed so far.
        Accessible.name: App.trans("کد تایید")
        AccessibleControl {
            role: Accessible.EditableText
            name: App.trans("کد تایید")
            value: input.text
            description: root.hasError ? root.errorText : ""
            invalid: root.hasError
            editable: input.enabled
        }
    }

    Connections {
        target: root
        function onCodeChanged() {
            if (input.text !== root.code)
                input.text = root.code;
            input.kept = input.text;
        }
    }

    AppText {
        id: errorLine
        objectName: "codeError"
        visible: root.hasError
        anchors.top: boxes.bottom
        anchors.topMargin: Theme.spacingXSmall
        width: parent.width
        source: root.errorText
        translate: false
        singleLine: false
        align: Text.AlignHCenter
        textStyle: Theme.style(12, 400, Theme.error)
    }
}
