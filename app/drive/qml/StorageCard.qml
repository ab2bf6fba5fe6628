import QtQuick
import Abrinak

// The sidebar's storage card: heading, usage and the upgrade button.
Column {
    id: root
    leftPadding: 20
    rightPadding: 20
    topPadding: 8
    readonly property real inner: width - leftPadding - rightPadding
    Row {
        spacing: 8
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
        leftPadding: 0
        text: "ارتقاء حساب کاربری"
        iconName: "upgrade"
        font.family: "Vazirmatn"
        onClicked: DriveNavigation.openUpgrade()
    }
}
