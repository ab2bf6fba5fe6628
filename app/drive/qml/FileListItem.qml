pragma ComponentBehavior: Bound
import QtQuick
import Abrinak

// One list row: the small thumbnail, the name over the subtitle (badges, Jalali
// date, size) and, for search results, the folder the entry is in, and the
// trailing control, in a rounded box. A row whose page has not come shows grey
// bars in their place and takes no action.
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
    /// Search results: the folder the entry is in; empty elsewhere.
    required property string location
    /// No entry yet: the row's page is on its way.
    required property bool isPlaceholder
    required property FileListController controller

    readonly property bool pickerMode: controller.pickerMode
    readonly property bool selected: !pickerMode && isSelected
    readonly property bool disabledEntry: pickerMode && (!isFolder || !canUpdate)
    readonly property bool current: ListView.isCurrentItem && ListView.view && ListView.view.activeFocus

    objectName: isPlaceholder ? "loadingRow" : "fileRow:" + entryId
    implicitHeight: location.length > 0 ? 90 : 72
    Accessible.role: Accessible.ListItem
    Accessible.name: isPlaceholder ? placeholder.text
                                   : shownName + "، " + subtitle + (location.length > 0 ? "، " + App.trans("در :folder", { folder: location }) : "")
    Accessible.selected: selected
    Accessible.selectable: !pickerMode && !isPlaceholder
    // The view holds the keyboard; its current entry is what screen readers follow.
    Accessible.focused: current
    // What a tap does, for screen readers (a plain item keeps its declared role).
    Accessible.onPressAction: controller.clicked(index, entryId, Qt.NoModifier)

    Rectangle {
        id: box
        anchors.fill: parent
        anchors.leftMargin: Theme.spacingMedium
        anchors.rightMargin: Theme.spacingMedium
        anchors.topMargin: Theme.spacingXSmall
        anchors.bottomMargin: Theme.spacingXSmall
        radius: Theme.radiusCard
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
            disabledEntry: root.disabledEntry || root.isPlaceholder
        }
        LoadingRowFace {
            id: placeholder
            anchors.fill: parent
            visible: root.isPlaceholder
        }

        // Anchored plain items (no layouts, no clipping): cheap to bind when the
        // row is reused for another entry, and mirrored like a row layout.
        FileThumbnail {
            id: thumb
            anchors.left: parent.left
            anchors.leftMargin: Theme.spacingLarge
            anchors.verticalCenter: parent.verticalCenter
            width: 40
            height: 40
            visible: !root.isPlaceholder
            entryId: root.entryId
            thumbnailUrl: root.thumbnailUrl
            isSvg: root.isSvg
            typeIconName: root.typeIconName
            typeIconColor: root.typeIconColor
        }
        Item {
            anchors.left: thumb.right
            anchors.leftMargin: Theme.spacingLarge
            anchors.right: trailing.left
            anchors.rightMargin: Theme.spacingLarge
            anchors.verticalCenter: parent.verticalCenter
            height: nameText.height + 2 + subtitleRow.height + (locationRow.visible ? 2 + locationRow.height : 0)
            Text {
                id: nameText
                objectName: "entryName"
                width: parent.width
                text: root.shownName
                font.family: Theme.textFontFamily
                font.pixelSize: 15
                font.weight: Font.Medium
                color: root.selected ? Theme.primary : Theme.mainText
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
            }
            Item {
                id: subtitleRow
                y: nameText.height + 2
                width: parent.width
                height: subtitleText.height
                EntryBadges {
                    id: badges
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    isShared: root.isShared
                    isStarred: root.isStarred
                    isOfflined: root.isOfflined
                }
                Text {
                    id: subtitleText
                    objectName: "entrySubtitle"
                    anchors.left: badges.any ? badges.right : parent.left
                    anchors.leftMargin: badges.any ? 5 : 0
                    anchors.right: parent.right
                    text: root.subtitle
                    font.family: Theme.textFontFamily
                    font.pixelSize: 13
                    color: Theme.mutedText
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                }
            }
            Item {
                // Where the entry is: a folder icon and the folder's name.
                id: locationRow
                visible: root.location.length > 0
                y: subtitleRow.y + subtitleRow.height + 2
                width: parent.width
                height: locationText.height
                MaterialIcon {
                    id: locationIcon
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    name: "folder_open"
                    size: 14
                    color: Theme.mutedText
                }
                Text {
                    id: locationText
                    objectName: "entryLocation"
                    anchors.left: locationIcon.right
                    anchors.leftMargin: Theme.spacingXSmall
                    anchors.right: parent.right
                    text: root.location
                    font.family: Theme.textFontFamily
                    font.pixelSize: 12
                    color: Theme.mutedText
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                }
            }
        }
        FileViewTitleTrailingAction {
            id: trailing
            anchors.right: parent.right
            anchors.rightMargin: Theme.spacingSmall
            anchors.verticalCenter: parent.verticalCenter
            width: implicitWidth
            visible: !root.isPlaceholder
            entryId: root.entryId
            entryName: root.shownName
            selected: root.selected
            pickerMode: root.pickerMode
            selectionMode: root.controller.selectionMode
            onMoreClicked: root.controller.moreClicked(root.entryId)
        }
    }
}
