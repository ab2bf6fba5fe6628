import QtQuick
import Abrinak

// Keeps the item with the keyboard focus in view inside a scrolling page: when
// Tab moves the focus onto an item of `flickable` that lies outside what is
// shown (or under a floating bar, `bottomInset`), the page scrolls just enough.
Item {
    id: root
    required property Flickable flickable
    /// Height covered at the bottom by floating bars or buttons.
    property real bottomInset: 0
    property real margin: Theme.spacingSmall

    function _reveal() {
        const f = flickable;
        const item = Window.activeFocusItem;
        if (!f || !item || !f.visible)
            return;
        let inside = false;
        for (let i = item; i && !inside; i = i.parent)
            inside = i === f.contentItem;
        if (!inside)
            return;
        const top = item.mapToItem(f.contentItem, 0, 0).y;
        const bottom = top + item.height;
        const shownTop = f.contentY + margin;
        const shownBottom = f.contentY + f.height - bottomInset - margin;
        const maxY = Math.max(0, f.contentHeight - f.height);
        if (top < shownTop)
            f.contentY = Math.max(0, top - margin);
        else if (bottom > shownBottom)
            f.contentY = Math.min(maxY, bottom - f.height + bottomInset + margin);
    }
    Connections {
        target: root.Window.window
        function onActiveFocusItemChanged() { root._reveal() }
    }
}
