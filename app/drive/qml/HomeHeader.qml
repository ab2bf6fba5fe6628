import QtQuick
import Abrinak

// Above the home listing, scrolling with it: the greeting card, the search box
// and the heading "آخرین فایل ها".
Column {
    id: root
    objectName: "homeHeader"
    HelloWidget {
        x: 12
        width: root.width - 24
    }
    SearchField {
        width: root.width
    }
    Text {
        objectName: "homeHeading"
        x: 12
        width: root.width - 24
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
