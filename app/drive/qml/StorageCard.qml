import QtQuick
import Abrinak

// The sidebar's storage card: heading, usage and the upgrade button.
Column {
    id: root
    leftPadding: Theme.spacingRoomy
    rightPadding: Theme.spacingRoomy
    topPadding: Theme.spacingSmall
    readonly property real inner: width - leftPadding - rightPadding
    // Both at the start side: a positioner leaves its children at its physical left.
    Row {
        anchors.left: parent.left
        anchors.leftMargin: root.leftPadding
        spacing: Theme.spacingSmall
        MaterialIcon { name: "storage"; size: 18; color: Theme.mutedText; anchors.verticalCenter: parent.verticalCenter }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "فضای ذخیره سازی"
            font.family: Theme.fontFamily
            font.pixelSize: 13
            color: Theme.mainText
        }
    }
    Item { width: 1; height: 10 }
    StorageUsage { width: root.inner }
    AppTextButton {
        objectName: "upgradeButton"
        anchors.left: parent.left
        anchors.leftMargin: root.leftPadding
        // Flush with the start edge, as the heading above it.
        leftPadding: mirrored ? 12 : 0
        rightPadding: mirrored ? 0 : 12
        text: "ارتقاء حساب کاربری"
        iconName: "upgrade"
        font.family: "Vazirmatn"
        onClicked: DriveNavigation.openUpgrade()
    }
}
