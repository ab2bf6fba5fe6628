pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Abrinak

// The context-action sheet: a header naming the entries and one row per action
// the active page offers for them. A tapped row closes the sheet first, then its
// action runs on the screen that opened the sheet.
BottomSheet {
    id: root
    /// Entry ids, in the order given.
    property var entryIds: []
    property bool hidePreview: false
    /// The tapped action's name; empty when dismissed.
    property string result
    readonly property var rows: DriveContextActions.rowsFor(entryIds, hidePreview)
    readonly property var entryData: entryIds.length === 1 ? DriveContextActions.entryData(entryIds[0]) : ({})

    objectName: "contextSheet"
    title: App.trans("عملیات")
    contentHeight: DriveContextActions.sheetHeight(root.rows.length)
    // Its ids make it at once rather than deferred: nothing derived replaces it.
    contentItem: Item { // qmllint disable deferred-property-id
        id: column
        objectName: "contextSheetContent"
        Accessible.role: Accessible.Dialog
        Accessible.name: header.text
        LayoutMirroring.enabled: root.rtl
        LayoutMirroring.childrenInherit: true

        Item {
            id: header
            objectName: "contextSheetHeader"
            width: parent.width
            height: 50
            readonly property string text: root.entryIds.length === 1 ? App.displayName(root.entryData.name || "")
                                                                      : DriveContextActions.headerText(root.entryIds.length)
            Row {
                anchors.fill: parent
                anchors.leftMargin: 15 + (root.entryIds.length === 1 ? 0 : 8)
                anchors.rightMargin: 15
                spacing: Theme.spacingSnug
                FileThumbnail {
                    visible: root.entryIds.length === 1
                    anchors.verticalCenter: parent.verticalCenter
                    width: 30
                    height: 30
                    entryId: root.entryData.id || 0
                    thumbnailUrl: root.entryData.thumbnailUrl || ""
                    isSvg: !!root.entryData.isSvg
                    typeIconName: root.entryData.typeIcon || ""
                    typeIconColor: root.entryData.typeColor ? root.entryData.typeColor : "transparent"
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 40
                    text: header.text
                    elide: Text.ElideRight
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.titleMedium
                    font.weight: Font.DemiBold
                    color: Theme.mainText
                    horizontalAlignment: Text.AlignLeft
                }
            }
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.outline }
        }
        ListView {
            id: list
            objectName: "contextSheetRows"
            anchors.top: header.bottom
            width: parent.width
            height: parent.height - header.height
            clip: true
            model: root.rows
            focus: true
            keyNavigationEnabled: true
            boundsBehavior: Flickable.StopAtBounds
            delegate: SheetRow {
                required property var modelData
                required property int index
                objectName: "action:" + modelData.name
                width: list.width
                iconName: modelData.icon
                iconColor: modelData.iconColor.length > 0 ? modelData.iconColor : Theme.mainText
                label: modelData.label
                focus: index === 0
                onClicked: root.pick(modelData.name)
            }
        }
    }

    function pick(name: string) {
        result = name;
        const ids = entryIds;
        close();
        DriveContextActions.trigger(name, ids);
    }
    onOpened: list.forceActiveFocus()
    onClosed: destroy()
}
