import QtQuick
import QtQuick.Layouts
import Abrinak

// The signed-in account: its e-mail (else its name) and signing out after a confirmation.
ColumnLayout {
    spacing: 0
    AccountSectionState { id: state }

    SectionTitle { Layout.fillWidth: true; text: "حساب کاربری" }
    SettingsRow {
        objectName: "signOutRow"
        Layout.fillWidth: true
        title: App.displayName(state.accountName)
        translateTitle: false
        Accessible.name: App.trans("خروج")
        subtitle: "خروج"
        onClicked: state.requestSignOut()
        MaterialIcon {
            name: "exit_to_app"
            color: Theme.primary
        }
    }
}
