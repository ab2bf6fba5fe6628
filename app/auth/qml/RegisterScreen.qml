import QtQuick
import QtQuick.Controls
import Abrinak

// Filled in by the sign-in screens.
Page {
    property var routeArguments
    objectName: "RegisterScreen"
    background: Rectangle { color: Theme.background }
}
