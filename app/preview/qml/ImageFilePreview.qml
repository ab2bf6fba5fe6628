import QtQuick
import QtQuick.Controls
import Abrinak

// The image, fitted and centred on the canvas colour. The wheel and Ctrl+plus /
// Ctrl+minus zoom (around the pointer for the wheel), dragging pans a zoomed
// image, and 0 fits it again. When the address fails, a local copy or the
// placeholder picture shows instead.
Rectangle {
    id: root
    objectName: "imageFilePreview"
    property var entry
    color: Theme.background
    focus: true

    /// 1 is the fitted size.
    property real zoom: 1
    readonly property real maxZoom: 8
    /// The placeholder shows when neither the network nor a local copy has the picture.
    readonly property bool _placeholder: loader.failed

    ImagePreviewLoader {
        id: loader
        entry: root.entry
    }

    readonly property real _naturalWidth: Math.max(1, image.implicitWidth)
    readonly property real _naturalHeight: Math.max(1, image.implicitHeight)
    /// The fitted size: the whole image inside the view, never enlarged.
    readonly property real _fit: Math.min(1, flick.width / _naturalWidth, flick.height / _naturalHeight)

    function zoomTo(value: real, px: real, py: real) {
        const next = Math.max(1, Math.min(maxZoom, value));
        if (next === zoom)
            return;
        // Keep the point under (px, py) in place.
        const cx = (flick.contentX + px) / Math.max(1, flick.contentWidth);
        const cy = (flick.contentY + py) / Math.max(1, flick.contentHeight);
        zoom = next;
        flick.contentX = Math.max(0, Math.min(flick.contentWidth - flick.width, cx * flick.contentWidth - px));
        flick.contentY = Math.max(0, Math.min(flick.contentHeight - flick.height, cy * flick.contentHeight - py));
    }
    function zoomIn() { zoomTo(zoom * 1.25, flick.width / 2, flick.height / 2); }
    function zoomOut() { zoomTo(zoom / 1.25, flick.width / 2, flick.height / 2); }
    function fit() { zoom = 1; flick.contentX = 0; flick.contentY = 0; }

    Keys.onPressed: event => {
        const ctrl = event.modifiers & Qt.ControlModifier;
        if (ctrl && (event.key === Qt.Key_Plus || event.key === Qt.Key_Equal)) {
            zoomIn();
            event.accepted = true;
        } else if (ctrl && event.key === Qt.Key_Minus) {
            zoomOut();
            event.accepted = true;
        } else if (event.key === Qt.Key_0) {
            fit();
            event.accepted = true;
        }
    }

    Flickable {
        id: flick
        objectName: "imageFlickable"
        anchors.fill: parent
        clip: true
        contentWidth: Math.max(width, root._naturalWidth * root._fit * root.zoom)
        contentHeight: Math.max(height, root._naturalHeight * root._fit * root.zoom)
        boundsBehavior: Flickable.StopAtBounds
        interactive: root.zoom > 1
        ScrollBar.horizontal: ScrollBar { visible: root.zoom > 1 }
        ScrollBar.vertical: ScrollBar { visible: root.zoom > 1 }

        // Inside the content, so the wheel zooms before the view would scroll.
        WheelHandler {
            target: null
            onWheel: event => {
                const steps = event.angleDelta.y / 120;
                if (steps === 0)
                    return;
                const p = flick.mapFromItem(flick.contentItem, point.position.x, point.position.y);
                root.zoomTo(root.zoom * Math.pow(1.2, steps), p.x, p.y);
            }
        }

        Image {
            id: image
            objectName: "previewImage"
            width: root._naturalWidth * root._fit * root.zoom
            height: root._naturalHeight * root._fit * root.zoom
            x: (flick.contentWidth - width) / 2
            y: (flick.contentHeight - height) / 2
            fillMode: root._placeholder ? Image.PreserveAspectCrop : Image.PreserveAspectFit
            asynchronous: true
            smooth: true
            mipmap: true
            source: root._placeholder ? App.imageUrl("images/default-image.jpg") : loader.source
            Accessible.role: Accessible.Graphic
            Accessible.name: root.entry ? root.entry.name : ""
            onStatusChanged: if (status === Image.Error) loader.useLocalCopy()
        }
    }


    Spinner {
        anchors.centerIn: parent
        visible: image.status === Image.Loading || loader.loading
    }
}
