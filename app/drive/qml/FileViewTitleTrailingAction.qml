import QtQuick
import QtQuick.Controls
import Abrinak

// The end of a row or tile: nothing in picker mode, a check box in selection
// mode, else a "more" button that opens the entry's actions.
Item {
    id: root
    property double entryId
    property string entryName
    property bool selected: false
    property bool pickerMode: false
    property bool selectionMode: false
    property color color: Theme.mainText

    signal moreClicked()

    implicitWidth: pickerMode ? 0 : 40
    implicitHeight: Theme.touchTarget

    // Only the control shown is made: rows are many and most never show the box.
    Loader {
        anchors.centerIn: parent
        active: !root.pickerMode
        sourceComponent: root.selectionMode ? checkBoxComponent : moreComponent
    }
    // Qt 6.4's Loader cannot make components bound to this file (pragma
    // ComponentBehavior: Bound): the ones it makes here read the file's ids unbound.
    // qmllint disable unqualified
    Component {
        id: checkBoxComponent
        AppCheckBox {
            objectName: "entryCheckBox"
            checked: root.selected
            focusPolicy: Qt.NoFocus
            Accessible.name: App.trans("انتخاب") + " " + root.entryName
            // The state's selection decides; the box only asks for the change.
            onToggled: {
                checked = Qt.binding(() => root.selected);
                DriveState.toggleEntryId(root.entryId);
            }
        }
    }
    // Plain items rather than a button control: every row and tile shows one,
    // and a control with its tool tip costs several times as much to make. The
    // tip itself is made on the first hover.
    Component {
        id: moreComponent
        Item {
            id: more
            objectName: "moreButton"
            readonly property string tip: App.trans("گزینه های بیشتر")
            implicitWidth: 36
            implicitHeight: 36
            Accessible.role: Accessible.Button
            Accessible.name: tip
            Accessible.onPressAction: root.moreClicked()

            Rectangle {
                anchors.fill: parent
                visible: moreMouse.containsMouse || moreMouse.pressed
                radius: width / 2
                color: moreMouse.pressed ? Theme.pressWash : moreMouse.containsMouse ? Theme.hoverWash : "transparent"
            }
            MaterialIcon {
                anchors.centerIn: parent
                name: "more_vert"
                size: Theme.iconSizeSmall
                color: root.color
            }
            MouseArea {
                id: moreMouse
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                // Hidden from a press until the pointer leaves: a tip left standing
                // after a click lingers over whatever the click opened.
                property bool tipDismissed: false
                onPressed: tipDismissed = true
                onContainsMouseChanged: if (!containsMouse) tipDismissed = false
                onClicked: root.moreClicked()
            }
            Loader {
                anchors.fill: parent
                active: moreMouse.containsMouse
                sourceComponent: AppToolTip {
                    parent: more
                    visible: !moreMouse.tipDismissed
                    text: more.tip
                }
            }
        }
    }
    // qmllint enable unqualified
}
