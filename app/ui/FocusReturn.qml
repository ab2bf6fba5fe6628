import QtQuick
import QtQuick.Controls
import Abrinak

// Gives the keyboard focus back to where it was when a popup (dialog or sheet)
// opened, once it has closed: unless the page changed meanwhile or another popup
// has taken the focus (a sheet's row that opens a dialog).
QtObject {
    id: root
    property Item _item: null
    property bool _visual: false
    property var _window: null
    property string _stack

    function _inPopup(item: Item): bool {
        for (let i = item; i; i = i.parent) {
            if (i === Overlay.overlay || (_window && i === _window.Overlay.overlay))
                return true;
        }
        return false;
    }
    /// Called as the popup opens, with an item of the window it opens in.
    function remember(anchor: Item) {
        _window = anchor ? anchor.Window.window : null;
        const item = _window ? _window.activeFocusItem : null;
        // Focus inside another popup (which is closing) is not worth coming back to.
        _item = item && !_inPopup(item) ? item : null;
        // Shown with its ring again when it had one (the keyboard brought it there).
        _visual = !!(_item && _item.visualFocus);
        _stack = App.navigator.stack.join("/");
    }
    function restore() {
        const item = _item;
        const w = _window;
        _item = null;
        if (!item || !w || App.navigator.stack.join("/") !== _stack)
            return;
        // The popup (and this object with it) may be gone by the time the deferred
        // move runs, so it takes all it needs with it and looks nothing up here.
        const overlays = [Overlay.overlay, w.Overlay.overlay];
        const reason = _visual ? Qt.TabFocusReason : Qt.OtherFocusReason;
        Qt.callLater(() => {
            if (!item || !w)
                return;
            const inPopup = i => {
                for (; i; i = i.parent) {
                    if (overlays.some(o => o && o === i))
                        return true;
                }
                return false;
            };
            const now = w.activeFocusItem;
            if (item.visible && !(now && inPopup(now)))
                item.forceActiveFocus(reason);
        });
    }
}
