import QtQuick
import QtQuick.Controls
import Abrinak

// A menu of the drive screens (the sort menu, the breadcrumbs' upper folders):
// the surface colour, a thin outline and a soft shadow, at least 200 wide.
Menu {
    id: root
    font.family: Theme.fontFamily
    padding: Theme.spacingXSmall
    background: Rectangle {
        implicitWidth: 200
        radius: Theme.radiusCard
        color: Theme.surface
        border.width: 1
        border.color: Theme.outline
        Elevation {
            anchors.fill: parent
            z: -1
            elevation: 6
            radius: parent.radius
        }
    }
}
