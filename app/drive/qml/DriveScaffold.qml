pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Abrinak

// The frame of the main drive screens: a sidebar on a wide window, a bottom bar,
// floating upload button and drawer on a narrow one; the app bar above the body.
Page {
    id: root
    /// A fixed app bar title; the active page's name when empty.
    property string title: ""
    /// Narrow layout: whether the side drawer is offered.
    property bool showDrawer: true
    /// The body.
    default property alias content: body.data

    readonly property bool wide: App.isWideLayout(width)
    background: Rectangle { color: Theme.background }

    Item {
        id: body
        anchors.fill: parent
    }
}
