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
    implicitHeight: 40

    // Only the control shown is made: rows are many and most never show the box.
    Loader {
        anchors.centerIn: parent
        active: !root.pickerMode
        sourceComponent: root.selectionMode ? checkBoxComponent : moreComponent
    }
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
    Component {
        id: moreComponent
        IconButton {
            objectName: "moreButton"
            iconName: "more_vert"
            iconSize: 20
            color: root.color
            focusPolicy: Qt.NoFocus
            tooltip: "گزینه های بیشتر"
            onClicked: root.moreClicked()
        }
    }
}
