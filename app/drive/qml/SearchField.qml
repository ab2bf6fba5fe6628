import QtQuick
import QtQuick.Controls
import Abrinak

// The home screen's search box: a shortcut to the search screen.
Item {
    id: root
    implicitHeight: 48 + 24
    height: implicitHeight
    AbstractButton {
        id: box
        objectName: "homeSearchField"
        anchors.fill: parent
        anchors.margins: Theme.spacingMedium
        hoverEnabled: true
        focusPolicy: Qt.StrongFocus
        Accessible.name: App.trans("جستجو در فایل\u200cها")
        // A button that opens the search page, not a field of its own.
        AccessibleControl {
            role: Accessible.Button
            name: App.trans("جستجو در فایل\u200cها")
            pressable: true
            onPressAction: box.clicked()
        }
        onClicked: App.navigator.push("search")
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        background: Rectangle {
            radius: Theme.radiusDialog
            color: Theme.surface
            border.width: box.visualFocus ? 2 : 1
            border.color: box.visualFocus || box.hovered ? Theme.primary : Theme.outline
        }
        contentItem: Row {
            spacing: Theme.spacingSnug
            leftPadding: 14
            MaterialIcon { name: "search"; color: Theme.mutedText; anchors.verticalCenter: parent.verticalCenter }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: App.trans("جستجو در فایل\u200cها")
                color: Theme.faintText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.bodyLarge
            }
        }
    }
}
