import QtQuick
import Abrinak

// Pointer input of a row or tile: click (with Ctrl and Shift), long press,
// right-click, hover. Disabled entries ignore it.
MouseArea {
    id: root
    required property FileListController controller
    required property int row
    required property double entryId
    property bool disabledEntry: false

    acceptedButtons: Qt.LeftButton | Qt.RightButton
    hoverEnabled: true
    pressAndHoldInterval: 500
    cursorShape: disabledEntry ? Qt.ArrowCursor : Qt.PointingHandCursor
    enabled: !disabledEntry

    onClicked: mouse => {
        if (mouse.button === Qt.RightButton)
            root.controller.contextRequested(root.entryId);
        else
            root.controller.clicked(root.row, root.entryId, mouse.modifiers);
    }
    onPressAndHold: mouse => {
        if (mouse.button === Qt.LeftButton)
            root.controller.longPressed(root.row, root.entryId);
    }
}
