import QtQuick
import Abrinak

// The chosen type as a removable chip; nothing while no type is chosen.
Item {
    id: root
    required property SearchState state
    implicitWidth: chip.implicitWidth + 30
    implicitHeight: root.state.hasType ? chip.implicitHeight + 10 : 0
    height: implicitHeight
    width: implicitWidth
    visible: root.state.hasType
    AppChip {
        id: chip
        objectName: "typeChip"
        x: 15
        y: 10
        translate: false
        text: root.state.typeLabel
        assetName: root.state.typeIcon
        iconColor: root.state.typeColor.length > 0 ? root.state.typeColor : "transparent"
        deletable: true
        Accessible.name: root.state.typeLabel
        onDeleteClicked: root.state.removeType()
    }
}
