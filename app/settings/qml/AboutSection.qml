pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Abrinak

// About: the version, the backend's about menu and deleting the account.
ColumnLayout {
    spacing: 0
    AboutSectionState { id: state }

    SectionTitle { Layout.fillWidth: true; text: "درباره ابرینک" }
    SettingsRow {
        objectName: "versionRow"
        Layout.fillWidth: true
        title: "نسخه"
        subtitle: state.version
        subtitleLeftToRight: true
        hoverEnabled: false
    }
    AppDivider { Layout.fillWidth: true }
    Repeater {
        model: state.menuItems
        delegate: SettingsRow {
            required property var modelData
            required property int index
            Layout.fillWidth: true
            title: modelData.label
            onClicked: state.openMenuItem(index)
        }
    }
    SettingsRow {
        objectName: "deleteAccountRow"
        Layout.fillWidth: true
        title: "حذف اکانت"
        titleColor: Theme.error
        onClicked: state.requestDeleteAccount()
    }
}
