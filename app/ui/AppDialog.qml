import QtQuick
import QtQuick.Controls
import Abrinak

// A modal dialog with the app's look: white, elevation 8, radius 24, title main
// text 20/700, content muted 14; centred, at most 560 wide. It takes the keyboard
// focus when it opens and gives it back when it closes; screen readers read it as
// a dialog named by its title (or by `accessibleName` when it has none).
Dialog {
    id: root
    /// Title text, already translated.
    property string titleText
    property string accessibleName: titleText
    property string accessibleDescription
    /// Right-to-left layout inside the dialog (popups sit outside the item tree).
    property bool rtl: App.layoutDirection === Qt.RightToLeft

    modal: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(parent ? parent.width - 48 : 560, 560)
    padding: Theme.spacingXLarge
    topPadding: titleText.length > 0 ? 12 : 24
    bottomPadding: Theme.spacingLarge
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    font.family: Theme.fontFamily

    Overlay.modal: Rectangle { color: Theme.dialogBarrier }

    focus: true
    readonly property FocusReturn _focusReturn: FocusReturn {}
    onAboutToShow: _focusReturn.remember(parent)
    onClosed: _focusReturn.restore()
    // The popup's own item is what assistive technology sees of the dialog.
    readonly property AccessibleControl _accessible: AccessibleControl {
        target: root.background ? root.background.parent : null
        role: Accessible.Dialog
        name: root.accessibleName
        description: root.accessibleDescription
    }

    background: Item {
        Elevation {
            anchors.fill: parent
            elevation: 8
            radius: Theme.radiusDialog
        }
        Rectangle {
            anchors.fill: parent
            radius: Theme.radiusDialog
            color: Theme.surface
        }
    }

    header: Item {
        LayoutMirroring.enabled: root.rtl
        LayoutMirroring.childrenInherit: true
        visible: root.titleText.length > 0
        implicitHeight: visible ? titleLabel.implicitHeight + 36 : 0
        AppText {
            id: titleLabel
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: Theme.spacingXLarge
            anchors.rightMargin: Theme.spacingXLarge
            source: root.titleText
            translate: false
            singleLine: false
            textStyle: Theme.style(20, 700, Theme.mainText)
        }
    }
}
