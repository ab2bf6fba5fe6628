pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Abrinak

// One list row: the small thumbnail, the name over the subtitle (badges, Jalali
// date, size), and the trailing control, in a rounded box.
Item {
    id: root
    required property int index
    required property double entryId
    required property string shownName
    required property string subtitle
    required property bool isFolder
    required property bool canUpdate
    required property bool isSelected
    required property bool isStarred
    required property bool isOfflined
    required property bool isShared
    required property string thumbnailUrl
    required property bool isSvg
    required property string typeIconName
    required property color typeIconColor
    required property FileListController controller

    readonly property bool pickerMode: controller.pickerMode
    readonly property bool selected: !pickerMode && isSelected
    readonly property bool disabledEntry: pickerMode && (!isFolder || !canUpdate)
    readonly property bool current: ListView.isCurrentItem && ListView.view && ListView.view.activeFocus

    objectName: "fileRow:" + entryId
    implicitHeight: 72
    Accessible.role: Accessible.ListItem
    Accessible.name: shownName + "، " + subtitle
    Accessible.selected: selected
    Accessible.selectable: !pickerMode

    Rectangle {
        id: box
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.topMargin: 4
        anchors.bottomMargin: 4
        radius: 16
        color: root.selected ? Theme.selectionTint : mouse.containsMouse ? Theme.surfaceHighest : Theme.surface
        border.width: root.current ? 2 : 1
        border.color: root.current ? Theme.primary : root.selected ? Qt.lighter(Theme.primary, 1.6) : Theme.outline
        opacity: root.disabledEntry ? 0.5 : 1

        FileViewTileMouseArea {
            id: mouse
            anchors.fill: parent
            controller: root.controller
            row: root.index
            entryId: root.entryId
            disabledEntry: root.disabledEntry
        }

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 8
            spacing: 16

            FileThumbnail {
                Layout.preferredWidth: 40
                Layout.preferredHeight: 40
                entryId: root.entryId
                thumbnailUrl: root.thumbnailUrl
                isSvg: root.isSvg
                typeIconName: root.typeIconName
                typeIconColor: root.typeIconColor
                clip: true
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    objectName: "entryName"
                    Layout.fillWidth: true
                    text: root.shownName
                    font.family: Theme.textFontFamily
                    font.pixelSize: 15
                    font.weight: Font.Medium
                    color: root.selected ? Theme.primary : Theme.mainText
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                }
                Row {
                    Layout.fillWidth: true
                    spacing: badges.any ? 5 : 0
                    EntryBadges {
                        id: badges
                        anchors.verticalCenter: parent.verticalCenter
                        isShared: root.isShared
                        isStarred: root.isStarred
                        isOfflined: root.isOfflined
                    }
                    Text {
                        objectName: "entrySubtitle"
                        width: parent.width - badges.implicitWidth - parent.spacing
                        text: root.subtitle
                        font.family: Theme.textFontFamily
                        font.pixelSize: 13
                        color: Theme.mutedText
                        elide: Text.ElideRight
                        horizontalAlignment: Text.AlignLeft
                        textFormat: Text.PlainText
                    }
                }
            }
            FileViewTitleTrailingAction {
                entryId: root.entryId
                entryName: root.shownName
                selected: root.selected
                pickerMode: root.pickerMode
                selectionMode: root.controller.selectionMode
                onMoreClicked: root.controller.moreClicked(root.entryId)
            }
        }
    }
}
