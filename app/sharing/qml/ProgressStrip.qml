import QtQuick
import Abrinak

// A 4-pixel strip along the top of a bar: an indeterminate progress bar while
// `running`, otherwise empty.
Item {
    id: root
    property bool running: false
    implicitHeight: 4
    clip: true

    Accessible.role: Accessible.ProgressBar
    Accessible.name: App.trans("درحال بارگذاری...")
    Accessible.ignored: !running

    Rectangle {
        anchors.fill: parent
        visible: root.running
        color: Theme.selectionTint
    }
    Rectangle {
        id: bar
        visible: root.running
        height: parent.height
        width: parent.width * 0.35
        color: Theme.primary
        NumberAnimation on x {
            running: root.running
            loops: Animation.Infinite
            from: -bar.width
            to: root.width
            duration: 1200
            easing.type: Easing.InOutQuad
        }
    }
}
