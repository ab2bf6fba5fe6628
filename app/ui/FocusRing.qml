import QtQuick
import Abrinak

// The keyboard focus made visible: a 2-pixel ring in the primary colour around
// its parent (rows, tiles, segments, sheet rows), drawn only while `shown`.
Rectangle {
    property bool shown: false
    anchors.fill: parent
    anchors.margins: 1
    radius: Theme.radiusRow
    color: "transparent"
    border.width: 2
    border.color: Theme.primary
    visible: shown
    z: 5
}
