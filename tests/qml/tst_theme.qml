import QtQuick
import QtQuick.Controls
import QtTest
import Abrinak

// Look rules of the themed controls that a screen relies on.
Item {
    id: top
    width: 1000
    height: 700
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true

    Rectangle {
        anchors.fill: parent
        color: "white"
    }

    Column {
        id: column
        width: 320
        spacing: 8
        RaisedButton {
            id: button
            text: "ورود"
        }
        AppTextField {
            id: field
            width: 320
            label: "ایمیل"
        }
    }

    AppText {
        id: longRtl
        y: 300
        width: 120
        source: "این یک متن بسیار طولانی است که جا نمی شود"
        size: 16
        color: "black"
    }
    AppText {
        id: longLtr
        y: 340
        width: 120
        source: "A long English text that does not fit"
        size: 16
        color: "black"
    }
    AppText {
        id: placeholders
        y: 380
        source: "تعداد :count فایل به صف دانلود اضافه شد."
        replacements: ({ count: "3" })
    }

    Item {
        id: bodyHolder
        y: 420
        width: 700
        height: 40
        ResponsiveBody {
            id: body
            anchors.fill: parent
            maxWidth: 760
            Rectangle {
                id: bodyChild
                color: "red"
            }
        }
    }

    Icon {
        id: icon
        y: 480
        name: "icon_home"
        color: "#FF0000"
        size: 48
    }

    TestCase {
        name: "Theme"
        when: windowShown

        function test_raisedButtonFillsNonStretchingColumn() {
            compare(button.width, column.width);
            verify(button.height >= 54);
            column.width = 500;
            compare(button.width, 500);
            column.width = 320;
        }

        function test_raisedButtonLoadingIgnoresPresses() {
            let clicks = 0;
            const count = () => ++clicks;
            button.clicked.connect(count);
            button.loading = true;
            mouseClick(button);
            compare(clicks, 0);
            button.loading = false;
            mouseClick(button);
            compare(clicks, 1);
            button.clicked.disconnect(count);
        }

        function test_fieldBorder_data() {
            return [
                { tag: "plain", focused: false, error: "", width: 1, color: Theme.outline },
                { tag: "focused", focused: true, error: "", width: 1.8, color: Theme.primary },
                { tag: "error", focused: false, error: "نامعتبر", width: 1, color: Theme.error },
                { tag: "focused with error", focused: true, error: "نامعتبر", width: 1.8, color: Theme.error }
            ];
        }
        function test_fieldBorder(data) {
            field.errorText = data.error;
            if (data.focused)
                field.forceActiveFocus();
            else
                top.forceActiveFocus();
            compare(field.activeFocus, data.focused);
            fuzzyCompare(field.background.border.width, data.width, 0.001);
            compare(field.background.border.color, data.color);
            field.errorText = "";
        }

        function test_fieldErrorTakesSpaceBelow() {
            const before = field.height;
            field.errorText = "شماره موبایل معتبر نیست";
            verify(field.height > before);
            // The box keeps its size; the text sits under it.
            fuzzyCompare(field.height - field.bottomInset, before, 0.5);
            field.errorText = "";
        }

        function test_placeholders() {
            compare(placeholders.text, "تعداد 3 فایل به صف دانلود اضافه شد.");
            placeholders.source = undefined;
            compare(placeholders.text, "");
        }

        // The end of a text that does not fit fades out: the left for Persian,
        // the right for English; the start keeps full contrast.
        function inkAt(image, x0, x1, item) {
            let ink = 0;
            for (let x = x0; x < x1; ++x)
                for (let y = 0; y < item.height; ++y) {
                    const c = image.pixel(x, y);
                    ink = Math.max(ink, 1 - Math.min(c.r, c.g, c.b));
                }
            return ink;
        }
        function test_overflowFadesAtTheEnd() {
            verify(longRtl.overflowing);
            verify(longLtr.overflowing);
            verify(!placeholders.overflowing);
            const rtl = grabImage(longRtl);
            const ltr = grabImage(longLtr);
            verify(inkAt(rtl, 0, 3, longRtl) < 0.2, "the left end of Persian text fades");
            verify(inkAt(rtl, 100, 120, longRtl) > 0.6, "its start is drawn in full");
            verify(inkAt(ltr, 117, 120, longLtr) < 0.2, "the right end of English text fades");
            verify(inkAt(ltr, 0, 20, longLtr) > 0.6);
        }

        function test_responsiveBody_data() {
            return [
                { tag: "narrower than max", width: 700, margin: 0 },
                { tag: "wider than max", width: 1000, margin: 120 }
            ];
        }
        function test_responsiveBody(data) {
            bodyHolder.width = data.width;
            compare(body.sideMargin, data.margin);
            compare(bodyChild.width, data.width - 2 * data.margin);
            compare(bodyChild.mapToItem(bodyHolder, 0, 0).x, data.margin);
        }

        function test_iconIsTinted() {
            tryVerify(() => {
                const image = grabImage(icon);
                for (let x = 0; x < icon.width; ++x)
                    for (let y = 0; y < icon.height; ++y) {
                        const c = image.pixel(x, y);
                        if (c.r > 0.8 && c.g < 0.2 && c.b < 0.2)
                            return true;
                    }
                return false;
            }, 3000, "the icon is drawn in the tint colour");
        }
    }
}
