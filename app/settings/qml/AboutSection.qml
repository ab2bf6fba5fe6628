pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Abrinak

// About: the version, the backend's about menu and deleting the account.
ColumnLayout {
    spacing: 0
    // Not "state": inside the rows that name is each row's own Item.state.
    AboutSectionState { id: about }

    SectionTitle { Layout.fillWidth: true; text: "درباره ابرینک" }
    SettingsRow {
        objectName: "versionRow"
        Layout.fillWidth: true
        title: "نسخه"
        subtitle: about.version
        subtitleLeftToRight: true
        hoverEnabled: false
    }
    AppDivider { Layout.fillWidth: true }
    Repeater {
        model: about.menuItems
        delegate: SettingsRow {
            required property var modelData
            required property int index
            objectName: "aboutLink" + index
            Layout.fillWidth: true
            title: modelData.label
            onClicked: about.openMenuItem(index)
        }
    }
    SettingsRow {
        objectName: "deleteAccountRow"
        Layout.fillWidth: true
        title: "حذف اکانت"
        titleColor: Theme.error
        onClicked: about.requestDeleteAccount()
    }
}
