import QtQuick
import Abrinak

// A card: white, no elevation, no outer margin, radius 16, 1-pixel outline.
Rectangle {
    id: card
    property real padding: 0
    default property alias content: inner.data
    color: Theme.surface
    radius: Theme.radiusCard
    border.width: 1
    border.color: Theme.outline
    implicitWidth: inner.childrenRect.width + 2 * padding
    implicitHeight: inner.childrenRect.height + 2 * padding
    Item {
        id: inner
        anchors.fill: parent
        anchors.margins: card.padding
    }
}
