import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Abrinak

// The settings page: account, notifications, download location, document cache,
// theme and about, one scrolling column at most 760 wide.
Page {
    id: root
    // The page's name for screen readers: its title.
    Accessible.name: App.trans("تنظیمات")
    property var routeArguments
    objectName: "SettingsScreen"
    background: Rectangle { color: Theme.background }

    header: AppBar {
        title: "تنظیمات"
    }

    Component.onCompleted: {
        if (SpaceUsageState)
            SpaceUsageState.refresh();
    }

    // Tab moves through every row; the one it reaches is scrolled into view.
    FocusScroller { flickable: scroll.contentItem as Flickable }

    ResponsiveBody {
        anchors.fill: parent
        maxWidth: 760

        ScrollView {
            id: scroll
            anchors.fill: parent
            contentWidth: availableWidth
            clip: true

            ColumnLayout {
                width: scroll.availableWidth
                spacing: 0
                AccountSection { Layout.fillWidth: true }
                AppDivider { Layout.fillWidth: true }
                NotificationSection { Layout.fillWidth: true }
                AppDivider { Layout.fillWidth: true }
                DownloadLocationSection { Layout.fillWidth: true }
                AppDivider { Layout.fillWidth: true }
                MountSection { Layout.fillWidth: true }
                AppDivider { Layout.fillWidth: true }
                DocumentCacheSection { Layout.fillWidth: true }
                AppDivider { Layout.fillWidth: true }
                ThemeSection { Layout.fillWidth: true }
                AppDivider { Layout.fillWidth: true }
                AboutSection { Layout.fillWidth: true }
                Item { Layout.preferredHeight: 24 }
            }
        }
    }
}
