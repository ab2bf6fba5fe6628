import QtQuick
import QtQuick.Layouts
import Abrinak

// The theme row: the stored mode, chosen in the theme dialog.
ColumnLayout {
    spacing: 0
    ThemeSectionState { id: state }

    ChooseThemeDialog {
        id: dialog
        current: state.modeName
        onChosen: (mode) => state.chooseByName(mode)
    }

    SectionTitle { Layout.fillWidth: true; text: "تم" }
    SettingsRow {
        objectName: "themeRow"
        Layout.fillWidth: true
        title: "انتخاب تم"
        subtitle: state.modeLabel
        onClicked: dialog.open()
    }
}
