pragma ComponentBehavior: Bound
import QtQuick

// A soft shadow under a rounded surface, drawn with plain rectangles so it
// renders the same on every scene graph backend. Place it as a sibling below the
// surface with the same geometry.
Item {
    id: root
    property real elevation: 4
    property real radius: 16
    Repeater {
        model: 4
        Rectangle {
            required property int index
            readonly property real spread: (index + 1) * root.elevation / 4
            x: -spread
            y: -spread + root.elevation / 2
            width: root.width + 2 * spread
            height: root.height + 2 * spread
            radius: root.radius + spread
            color: "#000000"
            opacity: 0.05 - index * 0.01
        }
    }
}
