import QtQuick
import QtQuick.Controls
import QtTest
import Abrinak

// A popup's FocusReturn gives the focus back even when the popup (and with it the
// FocusReturn) is torn down before the deferred focus move runs.
Item {
    id: top
    width: 400
    height: 300

    Button {
        id: target
        text: "target"
    }
    Button {
        id: other
        y: 100
        text: "other"
    }
    Component {
        id: returnComponent
        FocusReturn {}
    }

    TestCase {
        name: "FocusReturn"
        when: windowShown

        function test_focusBackAfterTeardown() {
            failOnWarning(/FocusReturn/);
            target.forceActiveFocus(Qt.TabFocusReason);
            verify(target.activeFocus);
            const fr = returnComponent.createObject(top);
            fr.remember(target);
            // What the popup did with the focus while it was open.
            other.forceActiveFocus();
            verify(!target.activeFocus);
            fr.restore();
            // The popup goes away before the event loop comes round to the focus move.
            testSupport.deleteNow(fr);
            tryVerify(() => target.activeFocus);
            // Brought there by the keyboard, so shown with its ring again.
            verify(target.visualFocus);
        }
    }
}
