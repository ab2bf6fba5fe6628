import QtQuick
import Abrinak

// A divider: 1 thick in the outline colour, 1 of space.
Item {
    property bool vertical: false
    property color color: Theme.outline
    implicitWidth: vertical ? 1 : 0
    implicitHeight: vertical ? 0 : 1
    Rectangle {
        anchors.fill: parent
        color: parent.color
    }
}
