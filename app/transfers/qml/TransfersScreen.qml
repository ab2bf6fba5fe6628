import QtQuick
import QtQuick.Controls
import Abrinak

// Filled in by the transfers screens.
Page {
    property var routeArguments
    objectName: "TransfersScreen"
    background: Rectangle { color: Theme.background }
}
