import QtQuick
import QtQuick.Controls
import Abrinak

// Filled in by the sign-in screens.
Page {
    property var routeArguments
    objectName: "LoginScreen"
    background: Rectangle { color: Theme.background }
}
