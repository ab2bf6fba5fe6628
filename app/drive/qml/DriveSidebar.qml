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

    Column {
        id: top
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 16
        spacing: 16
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

    Flickable {
        id: list
        anchors.top: top.bottom
        anchors.topMargin: 12
        anchors.bottom: bottom.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        objectName: "sidebarList"
        clip: true
        contentHeight: items.height
        boundsBehavior: Flickable.StopAtBounds
        // On a short window the last rows need scrolling: say so.
        ScrollIndicator.vertical: ScrollIndicator { active: list.contentHeight > list.height }
        Column {
            id: items
            width: list.width
            spacing: 2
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
    }

    Column {
        id: bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottomMargin: 8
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
    SignOutAction { id: signOut }
}
