pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Abrinak

// The file types to search for, in the order of the type table.
Item {
    id: root
    required property SearchState state
    signal chosen()

    Text {
        id: heading
        width: root.width
        leftPadding: 15
        rightPadding: 15
        topPadding: 15
        bottomPadding: Theme.spacingSnug
        text: App.trans("نوع فایل ها")
        font.family: Theme.fontFamily
        font.pixelSize: Theme.titleMedium
        font.weight: Font.DemiBold
        color: Theme.mainText
        horizontalAlignment: Text.AlignLeft
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    ListView {
    id: list
    anchors.top: heading.bottom
    anchors.bottom: parent.bottom
    width: root.width
    clip: true
    model: root.state.suggestions
    keyNavigationEnabled: true
    boundsBehavior: Flickable.StopAtBounds
    delegate: ItemDelegate {
        id: row
        required property var modelData
        objectName: "type:" + modelData.type
        width: root.width
        height: 52
        hoverEnabled: true
        Accessible.role: Accessible.Button
        Accessible.name: modelData.label
        Keys.onReturnPressed: clicked()
        onClicked: {
            root.state.chooseType(modelData.type);
            root.chosen();
        }
        contentItem: Row {
            spacing: 14
            leftPadding: Theme.spacingSmall
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: row.modelData.icon
                color: row.modelData.color.length > 0 ? row.modelData.color : "transparent"
                size: 28
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: row.modelData.label
                font.family: Theme.fontFamily
                font.pixelSize: Theme.bodyLarge
                color: Theme.mainText
            }
        }
        background: Rectangle { color: row.hovered || row.visualFocus ? Theme.surfaceHighest : "transparent" }
    }
}
}
