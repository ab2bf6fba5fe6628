pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Abrinak

// The permission sheet of one person: a sheet 260 high at the bottom with
// the person, a divider and the three levels, the current one checked. Choosing
// another level reports it; the current one just closes.
BottomSheet {
    id: root
    objectName: "changeUserPermissionSheet"
    /// The person's row of the state's `people`.
    property var person: ({})
    property var levels: []
    signal levelChosen(string level)

    title: App.displayName(person.displayName || person.email || "")
    height: 260

    // Its ids make it at once rather than deferred: nothing derived replaces it.
    contentItem: ColumnLayout { // qmllint disable deferred-property-id
        objectName: "changeUserPermissionSheetContent"
        LayoutMirroring.enabled: App.layoutDirection === Qt.RightToLeft
        LayoutMirroring.childrenInherit: true
        spacing: 0
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: Theme.spacingLarge
            spacing: Theme.spacingMedium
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
            delegate: SheetRow {
                id: option
                required property var modelData
                objectName: "sheetLevel_" + modelData.name
                Layout.fillWidth: true
                implicitHeight: Theme.rowHeight
                choice: true
                current: modelData.name === root.person.level
                focus: current
                label: modelData.text
                iconName: current ? "check" : ""
                iconColor: Theme.primary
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
