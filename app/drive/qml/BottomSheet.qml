import QtQuick
import QtQuick.Controls
import Abrinak

// A modal sheet rising from the bottom edge, at most 640 wide, as high as its
// content (`contentHeight`). Escape or a click outside dismisses it.
Popup {
    id: root
    property bool rtl: App.layoutDirection === Qt.RightToLeft
    /// Accessible name of the sheet.
    property string title

    parent: Overlay.overlay
    modal: true
    focus: true
    padding: 0
    width: parent ? Math.min(parent.width, Theme.bottomSheetMaxWidth) : 640
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    font.family: Theme.fontFamily

    Overlay.modal: Rectangle { color: Theme.sheetBarrier }
    enter: Transition { NumberAnimation { property: "y"; from: root.parent ? root.parent.height : 0; duration: 180; easing.type: Easing.OutCubic } }
    exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 120 } }

    background: Rectangle {
        color: Theme.surface
        radius: 16
        // Square bottom corners: the sheet sits on the window's edge.
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 16; color: Theme.surface }
    }
}
