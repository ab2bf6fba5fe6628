import QtQuick
import QtQuick.Controls
import Abrinak

// A modal sheet rising from the bottom edge, at most 640 wide, as high as its
// content (`contentHeight`). Escape or a click outside dismisses it. It takes the
// keyboard focus when it opens and gives it back when it closes; screen readers
// read it as a dialog named by its `title`.
Popup {
    id: root
    property bool rtl: App.layoutDirection === Qt.RightToLeft
    /// The sheet's name for screen readers (already translated).
    property string title

    parent: Overlay.overlay
    modal: true
    focus: true
    padding: 0
    width: parent ? Math.min(parent.width, Theme.bottomSheetMaxWidth) : Theme.bottomSheetMaxWidth
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    font.family: Theme.fontFamily

    Overlay.modal: Rectangle { color: Theme.sheetBarrier }
    enter: Transition { NumberAnimation { property: "y"; from: root.parent ? root.parent.height : 0; duration: 180; easing.type: Easing.OutCubic } }
    exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 120 } }

    readonly property FocusReturn _focusReturn: FocusReturn {}
    onAboutToShow: _focusReturn.remember(parent)
    onClosed: _focusReturn.restore()

    // The popup's own item is what assistive technology sees of the sheet.
    readonly property AccessibleControl _accessible: AccessibleControl {
        target: root.background ? root.background.parent : null
        role: Accessible.Dialog
        name: root.title
    }

    background: Rectangle {
        color: Theme.surface
        radius: Theme.radiusSheet
        // Square bottom corners: the sheet sits on the window's edge.
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: Theme.radiusSheet; color: Theme.surface }
    }
}
