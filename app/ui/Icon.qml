import QtQuick
import Abrinak

// The icon loader: the SVG asset "assets/icons/" + name + ".svg" drawn at `size`
// in both directions and tinted with `color`. A transparent colour keeps the
// icon's own colours (the PDF file icon, for one).
Item {
    id: root
    /// Asset name without folder; a trailing ".svg" is accepted.
    property string name
    property color color: Theme.mainText
    property real size: Theme.iconSize

    implicitWidth: size
    implicitHeight: size

    Image {
        anchors.centerIn: parent
        width: root.size
        height: root.size
        source: root.name.length > 0 ? IconImages.url(root.name, root.color) : ""
        // Rendered at the device pixel size so it stays sharp.
        sourceSize.width: Math.ceil(root.size * Screen.devicePixelRatio)
        sourceSize.height: Math.ceil(root.size * Screen.devicePixelRatio)
        fillMode: Image.PreserveAspectFit
        smooth: true
        cache: true
    }
}
