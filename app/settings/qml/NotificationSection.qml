import QtQuick
import QtQuick.Layouts
import Abrinak

// The subscription to "something was shared with you", kept on the backend.
ColumnLayout {
    spacing: 0
    NotificationSectionState { id: state }

    SectionTitle { Layout.fillWidth: true; text: "اعلانات" }
    SettingsRow {
        id: row
        objectName: "sharedNotificationRow"
        Layout.fillWidth: true
        title: "اشتراک گذاری"
        subtitle: "وقتی فایل یا پوشهای با شما به اشتراک گذاشته شد."
        enabled: !state.loading
        checkRow: true
        rowChecked: state.subscribed
        onClicked: state.changeSubscribed(!state.subscribed)
        AppCheckBox {
            id: box
            objectName: "sharedNotificationBox"
            // The row is the control for the keyboard and screen readers.
            focusPolicy: Qt.NoFocus
            accessibleName: App.trans("اشتراک گذاری")
            checked: state.subscribed
            enabled: !state.loading
            // The box shows the stored value, not the click: a failed change leaves it as it was.
            onToggled: {
                const wanted = checked;
                checked = Qt.binding(() => state.subscribed);
                state.changeSubscribed(wanted);
            }
        }
    }
}
