import QtQuick
import QtQuick.Controls
import Abrinak

// Filled in by the sharing screens.
Page {
    property var routeArguments
    objectName: "ShareableLinkScreen"
    background: Rectangle { color: Theme.background }
}
