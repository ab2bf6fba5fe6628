pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Abrinak

// The theme dialog: dark, light and the system's, the current one selected; a
// choice closes it with that mode, "لغو" (or Escape) with nothing.
AppDialog {
    id: root
    objectName: "chooseThemeDialog"
    /// The current mode's stored name.
    property string current: "system"
    signal chosen(string mode)

    titleText: App.trans("انتخاب تم")

    // Its ids make it at once rather than deferred: nothing derived replaces it.
    contentItem: ColumnLayout { // qmllint disable deferred-property-id
        LayoutMirroring.enabled: root.rtl
        LayoutMirroring.childrenInherit: true
        spacing: 0
        Repeater {
            model: [
                { mode: "dark", label: "تاریک" },
                { mode: "light", label: "روشن" },
                { mode: "system", label: "پیشفرض سیستم" }
            ]
            delegate: RadioDelegate {
                id: option
                required property var modelData
                objectName: "themeOption_" + modelData.mode
                Layout.fillWidth: true
                text: App.trans(modelData.label)
                Accessible.name: text
                font.family: Theme.fontFamily
                checked: root.current === modelData.mode
                // The current mode takes the keyboard when the dialog opens; Return picks.
                focus: checked
                focusPolicy: Qt.StrongFocus
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                background: Rectangle {
                    color: option.down ? Theme.pressWash : option.activeFocus ? Theme.selectionTint
                                                         : option.hovered ? Theme.hoverWash : "transparent"
                    FocusRing { shown: option.activeFocus }
                }
                onClicked: {
                    root.chosen(option.modelData.mode);
                    root.close();
                }
            }
        }
    }
    footer: Item {
        LayoutMirroring.enabled: root.rtl
        LayoutMirroring.childrenInherit: true
        implicitHeight: 64
        RaisedButton {
            objectName: "chooseThemeCancel"
            anchors.right: parent.right
            anchors.rightMargin: Theme.spacingRoomy
            anchors.verticalCenter: parent.verticalCenter
            fillWidth: false
            minimumHeight: 40
            topPadding: Theme.spacingSmall
            bottomPadding: Theme.spacingSmall
            text: "لغو"
            onClicked: root.close()
        }
    }
}
