import QtQuick
import QtQuick.Controls
import Abrinak

// Filled in by the drive screens.
Page {
    property var routeArguments
    objectName: "StarredScreen"
    background: Rectangle { color: Theme.background }
}
