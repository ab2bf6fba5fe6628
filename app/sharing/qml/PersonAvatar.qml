import QtQuick
import Abrinak

// A round avatar: the person's picture when it has one, else the first letter
// of the name on a tinted circle.
Item {
    id: root
    property string source
    property string initial
    property real size: 40

    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: Theme.selectionTint
        Text {
            anchors.centerIn: parent
            visible: picture.status !== Image.Ready
            text: root.initial
            font.family: Theme.fontFamily
            font.pixelSize: root.size * 0.42
            font.weight: 600
            color: Theme.primary
        }
    }
    Image {
        id: picture
        anchors.fill: parent
        anchors.margins: root.size * 0.08
        visible: status === Image.Ready
        source: Pictures.source(root.source)
        sourceSize.width: root.size * 2
        sourceSize.height: root.size * 2
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        cache: true
    }
}
