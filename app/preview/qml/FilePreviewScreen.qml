import QtQuick
import QtQuick.Controls
import Abrinak

// Filled in by the preview screens.
Page {
    property var routeArguments
    objectName: "FilePreviewScreen"
    background: Rectangle { color: Theme.background }
}
