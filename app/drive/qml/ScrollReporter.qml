import QtQuick
import Abrinak

// Ties a listing's flickable to the drive state's scroll controller: every
// movement is reported (infinite scrolling reads it) and jumps asked by the
// state (scroll to the top) are performed.
QtObject {
    id: root
    required property Flickable flickable
    readonly property DriveScrollController controller: DriveState.scrollController

    function report() {
        const f = flickable;
        root.controller.onScrolled(f.contentY - f.originY + f.topMargin,
                                   Math.max(0, f.contentHeight + f.topMargin + f.bottomMargin - f.height));
    }

    property Connections _moves: Connections {
        target: root.flickable
        function onContentYChanged() { root.report(); }
        function onContentHeightChanged() { root.report(); }
    }
    property Connections _jumps: Connections {
        target: root.controller
        function onJumpRequested(offset: real) {
            root.flickable.contentY = root.flickable.originY - root.flickable.topMargin + offset;
        }
    }
    Component.onCompleted: controller.attach()
    Component.onDestruction: controller.detach()
}
