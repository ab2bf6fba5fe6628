import QtQuick
import Abrinak

// A circular progress ring, 26 × 26 by default, with a track of the same colour
// at alpha 100 and a 14-pixel icon in its centre.
Item {
    id: root
    property real value: 0
    property color color: Theme.primary
    property string iconName
    property real lineWidth: 2.5

    implicitWidth: 26
    implicitHeight: 26

    Canvas {
        id: canvas
        anchors.fill: parent
        onPaint: {
            const ctx = getContext("2d");
            ctx.reset();
            const r = Math.min(width, height) / 2 - root.lineWidth / 2;
            ctx.lineWidth = root.lineWidth;
            ctx.strokeStyle = Qt.rgba(root.color.r, root.color.g, root.color.b, 100 / 255);
            ctx.beginPath();
            ctx.arc(width / 2, height / 2, r, 0, 2 * Math.PI);
            ctx.stroke();
            ctx.strokeStyle = root.color;
            ctx.beginPath();
            ctx.arc(width / 2, height / 2, r, -Math.PI / 2, -Math.PI / 2 + 2 * Math.PI * Math.max(0, Math.min(1, root.value)));
            ctx.stroke();
        }
    }
    onValueChanged: canvas.requestPaint()
    onColorChanged: canvas.requestPaint()

    MaterialIcon {
        anchors.centerIn: parent
        name: root.iconName
        size: 14
        color: root.color
    }
}
