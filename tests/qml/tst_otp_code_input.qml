import QtQuick
import QtTest
import Abrinak

// The code boxes: left to right in a right-to-left page, Persian and Arabic-Indic
// digits taken as Latin ones, other characters dropped, the last digit completes.
Item {
    id: root
    width: 480
    height: 300
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true

    OtpCodeInput {
        id: input
        width: 400
        length: 6
    }

    // Holds the text to paste: the clipboard is filled by copying from it.
    TextInput { id: source; visible: false }

    SignalSpy { id: completed; target: input; signalName: "completed" }
    SignalSpy { id: edited; target: input; signalName: "codeEdited" }

    TestCase {
        name: "OtpCodeInput"
        when: windowShown

        function init() {
            input.length = 6;
            input.code = "x";
            input.code = "";
            input.errorText = "";
            completed.clear();
            edited.clear();
            input.focusInput();
        }

        // Types text as a keyboard or input method would (keyClick takes Latin keys only).
        function type(text) {
            const edit = findChild(input, "codeInput");
            for (const c of text)
                edit.insert(edit.cursorPosition, c);
        }

        function box(i) {
            return findChild(input, "codeBox" + i);
        }

        function test_boxesRunLeftToRight() {
            for (let i = 1; i < 6; ++i)
                verify(box(i).mapToItem(root, 0, 0).x > box(i - 1).mapToItem(root, 0, 0).x,
                       "box " + i + " is right of box " + (i - 1));
        }

        function test_persianAndArabicDigits() {
            type("۱٢a");
            keyClick("3");
            compare(input.entered, "123");
            compare(edited.signalArguments[edited.count - 1][0], "123");
            compare(completed.count, 0);
            // The next digit goes to the fourth box, the active one.
            compare(input.activeIndex, 3);
            compare(findChild(box(0), "codeDigit").text, "1");
        }

        function test_lastDigitCompletes() {
            type("۱۲۳۴۵");
            compare(completed.count, 0);
            type("۶");
            compare(completed.count, 1);
            compare(completed.signalArguments[0][0], "123456");
            // No seventh digit.
            keyClick("7");
            compare(input.entered, "123456");
            compare(completed.count, 1);
        }

        function paste(text) {
            source.text = text;
            source.selectAll();
            source.copy();
            findChild(input, "codeInput").paste();
        }

        // The digits are filtered first, then the length limit applies.
        function test_pasteFormattedCode_data() {
            return [
                { tag: "dashes, four boxes", length: 4, pasted: "12-34", code: "1234" },
                { tag: "dashes, six boxes", length: 6, pasted: "12-34-56", code: "123456" },
                { tag: "spaced Persian digits", length: 6, pasted: " ۱۲۳ ۴۵۶ ", code: "123456" },
                { tag: "longer than the boxes", length: 4, pasted: "1-2-3-4-5", code: "1234" },
                { tag: "short", length: 6, pasted: "(12) 3", code: "123" }
            ];
        }
        function test_pasteFormattedCode(data) {
            input.length = data.length;
            paste(data.pasted);
            compare(input.entered, data.code);
            compare(edited.signalArguments[edited.count - 1][0], data.code);
            compare(completed.count, data.code.length === data.length ? 1 : 0);
            if (completed.count > 0)
                compare(completed.signalArguments[0][0], data.code);
        }

        function test_clearedFromOutside() {
            keyClick("1");
            keyClick("2");
            input.code = "12";
            input.code = "";
            compare(input.entered, "");
            compare(input.activeIndex, 0);
        }

        function test_errorColoursEveryBox() {
            input.errorText = "کد تایید نادرست است.";
            const error = findChild(input, "codeError");
            verify(error.visible);
            tryCompare(box(2).children[0].border, "color", Theme.error);
        }
    }
}
