import QtQuick
import QtQuick.Controls
import Abrinak

// Filled in by the settings screens.
Page {
    property var routeArguments
    objectName: "SettingsScreen"
    background: Rectangle { color: Theme.background }
}
