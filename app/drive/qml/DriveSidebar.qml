pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Abrinak

// The wide layout's sidebar, 272 wide on the surface colour with a border at its
// end side: product name, upload button, destinations, other screens and the
// update tile, then the storage card, the signed-in user and "خروج".
Rectangle {
    id: root
    signal uploadRequested()
    objectName: "driveSidebar"
    color: Theme.surface
    Accessible.role: Accessible.Pane
    Accessible.name: App.trans("منو")

    Rectangle {
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 1
        color: Theme.outline
    }

    // One column that scrolls as a whole when the window is too short for it
    // (the scroll bar then stays shown); when it fits, the storage card, the
    // user and "خروج" sit at the bottom.
    Flickable {
        id: list
        objectName: "sidebarList"
        anchors.fill: parent
        anchors.rightMargin: 1
        clip: true
        contentWidth: width
        contentHeight: Math.max(height, content.natural)
        boundsBehavior: Flickable.StopAtBounds
        readonly property bool scrolls: content.natural > height
        ScrollBar.vertical: ScrollBar {
            id: bar
            objectName: "sidebarScrollBar"
            policy: list.scrolls ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
            padding: Theme.spacingTiny
            contentItem: Rectangle {
                implicitWidth: bar.hovered || bar.pressed ? 8 : 5
                radius: width / 2
                color: bar.pressed ? Theme.mutedText : Theme.faintText
                opacity: bar.hovered || bar.pressed ? 0.9 : 0.55
            }
            background: Item {}
        }
        /// Keeps the focused row in view while the keyboard walks the sidebar.
        function show(item: Item) {
            const y = item.mapToItem(content, 0, 0).y;
            if (y < contentY)
                contentY = y;
            else if (y + item.height > contentY + height)
                contentY = Math.min(contentHeight - height, y + item.height - height);
        }
        Connections {
            target: root.Window.window
            function onActiveFocusItemChanged() {
                const item = root.Window.activeFocusItem;
                for (let p = item; p; p = p.parent) {
                    if (p === content) {
                        list.show(item);
                        return;
                    }
                }
            }
        }

        Column {
            id: content
            width: list.width
            /// The height without the spacer.
            readonly property real natural: top.implicitHeight + 12 + items.implicitHeight + bottom.implicitHeight
            Column {
                id: top
                x: 16
                width: parent.width - 32
                topPadding: Theme.spacingLarge
                spacing: Theme.spacingLarge
                Text {
                    text: "Abrinak"
                    color: Theme.primary
                    font.family: Theme.fontFamily
                    font.pixelSize: 22
                    font.bold: true
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                FilledButton {
                    objectName: "sidebarUpload"
                    width: parent.width
                    fillWidth: true
                    iconName: "cloud_upload"
                    text: "آپلود فایل"
                    onClicked: root.uploadRequested()
                }
            }
            Item { width: 1; height: 12 }
            Column {
                id: items
                x: 12
                width: parent.width - 24
                spacing: Theme.spacingTiny
                Repeater {
                    model: DriveDestinations.items
                    delegate: SidebarTile {
                        required property var modelData
                        width: items.width
                        objectName: "sidebar:" + modelData.route
                        title: App.trans(modelData.label)
                        iconName: modelData.iconName
                        assetName: modelData.assetName
                        selected: DriveNavigation.isSelected(modelData.route, App.navigator.currentRoute)
                        onClicked: DriveNavigation._openMainRoute(modelData.route)
                    }
                }
                AppDivider { width: parent.width }
                SidebarTile {
                    width: parent.width
                    objectName: "sidebar:transfers"
                    title: App.trans("انتقال فایل ها")
                    iconName: "compare_arrows"
                    onClicked: DriveNavigation.openTransfers()
                }
                SidebarTile {
                    width: parent.width
                    objectName: "sidebar:offline"
                    title: App.trans("فایل های آفلاین")
                    iconName: "offline_pin"
                    onClicked: App.navigator.push("offlineEntries")
                }
                SidebarTile {
                    width: parent.width
                    objectName: "sidebar:trash"
                    title: App.trans("سطل زباله")
                    iconName: "delete"
                    onClicked: App.navigator.push("trash")
                }
                SidebarTile {
                    width: parent.width
                    objectName: "sidebar:settings"
                    title: App.trans("تنظیمات")
                    iconName: "settings"
                    onClicked: App.navigator.push("settings")
                }
                UpdateMenuTile {
                    width: parent.width
                    dense: true
                }
            }
            // Pushes the bottom part down when there is room to spare.
            Item {
                width: 1
                height: Math.max(0, list.height - content.natural)
            }
            Column {
                id: bottom
                width: parent.width
                bottomPadding: Theme.spacingSmall
                StorageCard { width: parent.width }
                DriveCurrentUser { width: parent.width }
                SidebarTile {
                    x: 12
                    width: parent.width - 24
                    objectName: "sidebarLogout"
                    title: App.trans("خروج")
                    iconName: "logout"
                    onClicked: signOut.request()
                }
            }
        }
    }
    SignOutAction { id: signOut }
}
