import QtQuick
import QtTest
import Abrinak

// The shared dialogs driven through their C++ state and shown by the dialog host.
Item {
    id: top
    width: 800
    height: 600

    DialogHost {
        id: host
        anchors.fill: parent
    }

    SignalSpy {
        id: answers
        target: App.dialogs
        signalName: "confirmationAnswered"
    }
    SignalSpy {
        id: snackActions
        target: App.dialogs
        signalName: "snackAction"
    }

    function findChild(item, name) {
        if (!item)
            return null;
        if (item.objectName === name)
            return item;
        const kids = item.children;
        for (let i = 0; kids && i < kids.length; ++i) {
            const found = findChild(kids[i], name);
            if (found)
                return found;
        }
        // Popups keep their items under contentItem.
        if (item.contentItem !== undefined && item.contentItem !== item)
            return findChild(item.contentItem, name);
        return null;
    }

    TestCase {
        name: "Dialogs"
        when: windowShown

        function cleanup() {
            App.loading.hide();
            App.dialogs.hideSnackBar();
            while (App.dialogs.message.length > 0)
                App.dialogs.dismissMessage();
            while (App.dialogs.confirmationId !== 0)
                App.dialogs.answerConfirmation(App.dialogs.confirmationId, false);
            tryCompare(host.confirmationDialog, "visible", false);
            tryCompare(host.messageDialog, "visible", false);
            answers.clear();
            snackActions.clear();
        }

        function test_loadingShowTwiceHideOnce() {
            const first = App.loading.show(false, "در حال آپلود");
            const second = App.loading.show(true, "پیام دیگر");
            compare(second, first, "the second show returns the first handle");
            verify(host.loadingOverlay.visible);
            // Nothing else changed: neither the message nor the dismissible flag.
            compare(App.loading.message, "در حال آپلود");
            compare(App.loading.dismissible, false);
            const text = top.findChild(host.loadingOverlay, "loadingMessage");
            compare(text.text, "در حال آپلود");
            App.loading.hide();
            verify(first.completed);
            verify(!App.loading.showing);
            verify(!host.loadingOverlay.visible);
            App.loading.hide(); // hiding when nothing shows is harmless
            verify(!App.loading.showing);
        }

        function test_loadingDefaultMessageAndCard() {
            App.loading.show();
            compare(App.loading.message, "لطفا صبر کنید...");
            const card = top.findChild(host.loadingOverlay, "loadingCard");
            verify(card.width <= top.width * 0.9);
            const cardCentre = card.mapToItem(top, card.width / 2, card.height / 2);
            fuzzyCompare(cardCentre.x, top.width / 2, 1);
            fuzzyCompare(cardCentre.y, top.height / 2, 1);
            // The barrier ignores taps: the overlay stays.
            mouseClick(top, 10, 10);
            verify(App.loading.showing);
        }

        function test_backGuard_data() {
            return [
                { tag: "not dismissible", dismissible: false, showingAfter: true },
                { tag: "dismissible", dismissible: true, showingAfter: false }
            ];
        }
        function test_backGuard(data) {
            App.navigator.pushAndClear("login");
            App.navigator.push("register");
            compare(App.navigator.stack.length, 2);
            App.loading.show(data.dismissible);
            verify(!App.navigator.maybePop(), "back is refused while the overlay shows");
            compare(App.loading.showing, data.showingAfter);
            compare(App.navigator.currentRoute, "register", "the page stays");
            // The mouse back button on the barrier goes through the same guard.
            if (data.showingAfter) {
                mouseClick(top, 10, 10, Qt.BackButton);
                verify(App.loading.showing);
                compare(App.navigator.currentRoute, "register");
            }
            App.loading.hide();
            verify(App.navigator.maybePop(), "without the overlay, back proceeds");
            compare(App.navigator.currentRoute, "login");
        }

        function test_secondSnackBarReplacesFirst() {
            const first = App.dialogs.showSnackBar("اولی");
            const bar = host.snackBarHost.bar;
            tryCompare(bar, "opacity", 1);
            const second = App.dialogs.showSnackBar("دومی");
            verify(second !== first);
            const text = top.findChild(bar, "snackMessage");
            compare(text.text, "دومی", "replaced at once, not queued");
            verify(App.dialogs.snackVisible);
        }

        function test_snackBarShowsFourSecondsFromTheLastShow() {
            App.dialogs.showSnackBar("اولی");
            wait(3000);
            App.dialogs.showSnackBar("دومی");
            wait(2000);
            verify(App.dialogs.snackVisible, "the replacement gets its own four seconds");
            tryCompare(App.dialogs, "snackVisible", false, 3000);
            tryCompare(host.snackBarHost.bar, "visible", false);
        }

        function test_snackBarWidensForALongMessage() {
            const bar = host.snackBarHost.bar;
            App.dialogs.showSnackBar("کوتاه");
            tryCompare(bar, "opacity", 1);
            compare(bar.width, 344, "a short message keeps the smallest width");
            App.dialogs.showSnackBar("شما نمی توانید این پوشه را به داخل خودش یا یکی از زیر پوشه هایش منتقل کنید");
            const text = top.findChild(bar, "snackMessage");
            verify(bar.width > 344, "the bar grows with its message");
            verify(bar.width <= 640);
            verify(!text.overflowing || bar.width === 640, "the message fits unless the bar is at its widest");
        }

        function test_snackBarAction() {
            const serial = App.dialogs.showSnackBar("حذف شد", "بازگردانی");
            const action = top.findChild(host.snackBarHost.bar, "snackAction");
            tryCompare(host.snackBarHost.bar, "opacity", 1);
            verify(action.visible);
            mouseClick(action);
            compare(snackActions.count, 1);
            compare(snackActions.signalArguments[0][0], serial);
            verify(!App.dialogs.snackVisible);
        }

        function test_confirmationAnswers_data() {
            return [
                { tag: "tap outside", how: "outside", confirmed: false },
                { tag: "escape", how: "escape", confirmed: false },
                { tag: "cancel button", how: "confirmationCancel", confirmed: false },
                { tag: "confirm button", how: "confirmationConfirm", confirmed: true }
            ];
        }
        function test_confirmationAnswers(data) {
            const id = App.dialogs.requestConfirmation("حذف", "آیا شما مطمین هستید که میخواهید این فایل را پاک کنید؟", "حذف");
            const dialog = host.confirmationDialog;
            tryCompare(dialog, "opened", true);
            compare(dialog.titleText, "حذف");
            if (data.how === "outside")
                mouseClick(top, 5, 5);
            else if (data.how === "escape")
                keyClick(Qt.Key_Escape);
            else
                mouseClick(top.findChild(dialog.footer, data.how));
            tryCompare(answers, "count", 1);
            compare(answers.signalArguments[0][0], id);
            compare(answers.signalArguments[0][1], data.confirmed);
            compare(App.dialogs.confirmationId, 0);
            tryCompare(dialog, "visible", false);
        }

        function test_confirmationsQueue() {
            const a = App.dialogs.requestConfirmation("خروج", "پیام یک", "خروج");
            const b = App.dialogs.requestConfirmation("حذف", "پیام دو", "حذف اکانت");
            const dialog = host.confirmationDialog;
            tryCompare(dialog, "opened", true);
            compare(dialog.shownId, a);
            mouseClick(top.findChild(dialog.footer, "confirmationConfirm"));
            tryCompare(dialog, "shownId", b);
            tryCompare(dialog, "opened", true);
            compare(dialog.titleText, "حذف اکانت");
            mouseClick(top.findChild(dialog.footer, "confirmationCancel"));
            tryCompare(answers, "count", 2);
            compare(answers.signalArguments[0][0], a);
            compare(answers.signalArguments[0][1], true);
            compare(answers.signalArguments[1][0], b);
            compare(answers.signalArguments[1][1], false);
        }

        function test_messageDialog() {
            App.dialogs.showMessageDialog("لطفا دوباره وارد حساب کاربری خود شوید.");
            App.dialogs.showMessageDialog("پیام دوم");
            const dialog = host.messageDialog;
            tryCompare(dialog, "opened", true);
            compare(dialog.shownMessage, "لطفا دوباره وارد حساب کاربری خود شوید.");
            const button = top.findChild(dialog.footer, "messageContinue");
            compare(button.text, "ادامه");
            mouseClick(button);
            tryCompare(dialog, "shownMessage", "پیام دوم");
            tryCompare(dialog, "opened", true);
            mouseClick(top, 5, 5);
            tryCompare(dialog, "visible", false);
            compare(App.dialogs.message, "");
        }
    }
}
