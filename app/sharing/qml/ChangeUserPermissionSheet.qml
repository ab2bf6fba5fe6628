pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Abrinak

// The permission sheet of one person: a modal sheet 260 high at the bottom with
// the person, a divider and the three levels, the current one checked. Choosing
// another level reports it; the current one just closes.
Popup {
    id: root
    objectName: "changeUserPermissionSheet"
    /// The person's row of the state's `people`.
    property var person: ({})
    property var levels: []
    signal levelChosen(string level)

    parent: Overlay.overlay
    modal: true
    focus: true
    width: Math.min(parent ? parent.width : 640, Theme.bottomSheetMaxWidth)
    height: 260
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Overlay.modal: Rectangle { color: Theme.barrier }

    enter: Transition { NumberAnimation { property: "y"; from: root.parent ? root.parent.height : 0; duration: 180; easing.type: Easing.OutCubic } }

    background: Rectangle {
        color: Theme.surface
        radius: 24
        // Square lower corners: the sheet sits on the window's edge.
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 24
            color: Theme.surface
        }
    }

    contentItem: ColumnLayout {
        objectName: "changeUserPermissionSheetContent"
        LayoutMirroring.enabled: App.layoutDirection === Qt.RightToLeft
        LayoutMirroring.childrenInherit: true
        spacing: 0
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            spacing: 12
            PersonAvatar {
                source: root.person.avatar || ""
                initial: root.person.initial || ""
                size: 40
            }
            Column {
                Layout.fillWidth: true
                AppText {
                    width: parent.width
                    source: App.displayName(root.person.displayName || "")
                    translate: false
                    textStyle: Theme.style(15, 600, Theme.mainText)
                }
                AppText {
                    width: parent.width
                    source: App.displayName(root.person.email || "")
                    translate: false
                    textStyle: Theme.style(13, 400, Theme.mutedText)
                }
            }
        }
        AppDivider { Layout.fillWidth: true }
        Repeater {
            model: root.levels
            delegate: ItemDelegate {
                id: option
                required property var modelData
                readonly property bool current: modelData.name === root.person.level
                objectName: "sheetLevel_" + modelData.name
                Layout.fillWidth: true
                implicitHeight: 56
                highlighted: current
                focus: current
                font.family: Theme.fontFamily
                Accessible.role: Accessible.RadioButton
                Accessible.checked: current
                Accessible.name: modelData.text
                background: Rectangle { color: option.current ? Theme.selectionTint : option.hovered || option.visualFocus ? Theme.surfaceHighest : "transparent" }
                contentItem: RowLayout {
                    spacing: 12
                    MaterialIcon {
                        name: "check"
                        color: Theme.primary
                        opacity: option.current ? 1 : 0
                        Layout.leftMargin: 8
                    }
                    Text {
                        Layout.fillWidth: true
                        text: option.modelData.text
                        font.family: Theme.fontFamily
                        font.pixelSize: 15
                        font.weight: option.current ? 600 : 400
                        color: option.current ? Theme.primary : Theme.mainText
                        horizontalAlignment: Text.AlignLeft
                    }
                }
                onClicked: {
                    const chosen = option.current ? "" : modelData.name;
                    root.close();
                    if (chosen.length > 0)
                        root.levelChosen(chosen);
                }
                Keys.onUpPressed: nextItemInFocusChain(false).forceActiveFocus()
                Keys.onDownPressed: nextItemInFocusChain(true).forceActiveFocus()
            }
        }
        Item { Layout.fillHeight: true }
    }
}
