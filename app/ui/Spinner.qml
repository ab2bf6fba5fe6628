import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Abrinak

// The activity spinner in the app's primary colour (or a given one).
BusyIndicator {
    id: root
    property real size: 36
    property color color: Theme.primary
    implicitWidth: size
    implicitHeight: size
    padding: 0
    running: visible
    Material.accent: color
}
