pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Abrinak

// The narrow layout's side drawer: the user, the other screens, the update tile,
// "خروج", the storage usage and the upgrade button. Each row closes the drawer first.
Drawer {
    id: root
    signal uploadRequested()
    readonly property bool rtl: App.layoutDirection === Qt.RightToLeft
    objectName: "driveDrawer"
    edge: rtl ? Qt.RightEdge : Qt.LeftEdge
    width: Math.min(304, parent ? parent.width * 0.85 : 304)
    parent: Overlay.overlay
    font.family: Theme.fontFamily
    background: Rectangle { color: Theme.surface }

    function run(f) {
        close();
        f();
    }

    ScrollView {
        objectName: "drawerContent"
        anchors.fill: parent
        LayoutMirroring.enabled: root.rtl
        LayoutMirroring.childrenInherit: true
        Column {
            width: root.width
            spacing: Theme.spacingTiny
            DriveCurrentUser { width: parent.width }
            SidebarTile { x: 12; width: parent.width - 24; title: App.trans("انتقال فایل ها"); iconName: "compare_arrows"; onClicked: root.run(() => DriveNavigation.openTransfers()) }
            SidebarTile { x: 12; width: parent.width - 24; title: App.trans("فایل های آفلاین"); iconName: "offline_pin"; onClicked: root.run(() => App.navigator.push("offlineEntries")) }
            SidebarTile { x: 12; width: parent.width - 24; title: App.trans("سطل زباله"); iconName: "delete"; onClicked: root.run(() => App.navigator.push("trash")) }
            SidebarTile { x: 12; width: parent.width - 24; title: App.trans("تنظیمات"); iconName: "settings"; onClicked: root.run(() => App.navigator.push("settings")) }
            UpdateMenuTile { width: parent.width; onTapped: root.close() }
            SidebarTile { x: 12; width: parent.width - 24; objectName: "drawerLogout"; destination: false; title: App.trans("خروج"); iconName: "logout"; onClicked: root.run(() => signOut.request()) }
            AppDivider { width: parent.width }
            Row {
                anchors.left: parent.left
                anchors.leftMargin: Theme.spacingLarge
                spacing: Theme.spacingMedium
                topPadding: Theme.spacingSmall
                MaterialIcon { name: "storage"; color: Theme.mutedText }
                Column {
                    width: root.width - 80
                    spacing: Theme.spacingCompact
                    Text { text: App.trans("فضای ذخیره سازی"); font.family: Theme.fontFamily; font.pixelSize: 14; color: Theme.mainText }
                    StorageUsage { width: parent.width }
                }
            }
            AppTextButton {
                anchors.left: parent.left
                anchors.leftMargin: Theme.spacingSmall
                text: "ارتقاء حساب کاربری"
                iconName: "upgrade"
                font.family: "Vazirmatn"
                onClicked: root.run(() => DriveNavigation.openUpgrade())
            }
        }
    }
    SignOutAction { id: signOut }
}
