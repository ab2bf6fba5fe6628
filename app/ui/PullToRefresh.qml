import QtQuick
import Abrinak

// Pull-to-refresh over a flickable: dragging the content down past the top
// shows a circle that fills as it is pulled; letting go past the mark refreshes.
Item {
    id: root
    required property Flickable flickable
    /// While true the circle spins (a refresh is running).
    property bool refreshing: false
    readonly property real threshold: 72
    readonly property real pull: flickable ? Math.max(0, -flickable.verticalOvershoot) : 0
    property bool armed: false

    signal refresh()

    width: 40
    height: 40
    y: Math.min(pull, threshold) - height + 8
    readonly property bool spinning: refreshing && pull <= 4
    visible: pull > 4 || spinning
    z: 10

    onPullChanged: if (pull >= threshold && flickable.dragging) armed = true
    Connections {
        target: root.flickable
        function onDraggingChanged() {
            if (!root.flickable.dragging && root.armed) {
                root.armed = false;
                root.refresh();
            }
        }
    }

    // The circle exists only while it shows. Qt 6.4's Loader cannot make a
    // component bound to this file (pragma ComponentBehavior: Bound): the circle
    // reads the file's ids unbound.
    // qmllint disable unqualified
    Loader {
        anchors.fill: parent
        active: root.visible
        sourceComponent: Rectangle {
            radius: width / 2
            color: Theme.surface
            border.width: 1
            border.color: Theme.outline
            MaterialIcon {
                anchors.centerIn: parent
                visible: !root.spinning
                name: "refresh"
                size: Theme.iconSizeMedium
                color: Theme.primary
                rotation: root.pull / root.threshold * 270
                opacity: Math.min(1, root.pull / root.threshold)
            }
            Spinner {
                anchors.centerIn: parent
                visible: root.spinning
                size: 26
            }
        }
    }
    // qmllint enable unqualified
}
