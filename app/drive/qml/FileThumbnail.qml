import QtQuick
import Abrinak

// An entry's picture: for an image entry its thumbnail from the network (SVG drawn
// as a vector), falling back to a stored copy and then to the placeholder; for
// every other entry its file-type icon. Holds only what the delegate passes in.
Item {
    id: root
    property double entryId
    /// Image entries only: the thumbnail address (already carrying "thumbnail=true").
    property string thumbnailUrl
    property bool isSvg: false
    property string typeIconName
    property color typeIconColor: "transparent"

    readonly property bool isImage: thumbnailUrl.length > 0
    /// A stored copy found after the network failed; empty otherwise.
    property url localCopy: ""
    property bool failed: false

    // A reused delegate starts over with its new entry.
    onThumbnailUrlChanged: { localCopy = ""; failed = false; }

    // Rows show it in a 40 box (the grid's tiles paint their own pictures).
    readonly property real decodeWidth: 30

    Image {
        id: placeholder
        anchors.fill: parent
        visible: root.isImage && (network.status !== Image.Ready || root.failed) && local.status !== Image.Ready
        source: visible ? "qrc:/assets/images/default-image.jpg" : ""
        sourceSize.width: Math.ceil(root.decodeWidth * Screen.devicePixelRatio)
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        cache: true
    }

    Image {
        id: network
        objectName: "thumbnailImage"
        anchors.fill: parent
        visible: root.isImage && !root.failed && status === Image.Ready
        // Through the pictures' provider: capped, bounded, SVG made safe, no token in logs.
        source: root.isImage && !root.failed ? Pictures.source(root.thumbnailUrl) : ""
        sourceSize.width: Math.ceil(root.decodeWidth * Screen.devicePixelRatio)
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        cache: true
        onStatusChanged: {
            if (status !== Image.Error)
                return;
            root.failed = true;
            // An SVG is only ever drawn from the network.
            if (!root.isSvg)
                root.localCopy = FileListActions.localCopyUrl(root.entryId);
        }
    }

    Image {
        id: local
        anchors.fill: parent
        visible: status === Image.Ready
        source: root.localCopy.toString().length > 0 ? Pictures.source(root.localCopy.toString()) : ""
        sourceSize.width: Math.ceil(root.decodeWidth * Screen.devicePixelRatio)
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        cache: true
    }

    Icon {
        objectName: "typeIcon"
        anchors.centerIn: parent
        visible: !root.isImage
        name: root.isImage ? "" : root.typeIconName
        color: root.typeIconColor
        size: Math.min(40, root.width)
    }
}
