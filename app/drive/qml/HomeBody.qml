import QtQuick
import QtQuick.Controls
import Abrinak

// The home screen's content: greeting, search box, the heading "آخرین فایل ها"
// and the root listing filling the rest.
Item {
    id: root
    objectName: "homeBody"

    Column {
        id: top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        HelloWidget {
            x: 12
            width: parent.width - 24
        }
        SearchField {
            width: parent.width
        }
        Text {
            objectName: "homeHeading"
            x: 12
            width: parent.width - 24
            height: 20
            text: App.trans("آخرین فایل ها")
            font.family: Theme.fontFamily
            font.pixelSize: 16
            font.bold: true
            lineHeight: 1.5
            color: Theme.mainText
            horizontalAlignment: Text.AlignLeft
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Item { width: 1; height: 12 }
    }
    Loader {
        id: list
        objectName: "homeList"
        anchors.top: top.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        source: Qt.resolvedUrl("FileListContainer.qml")
    }
}
