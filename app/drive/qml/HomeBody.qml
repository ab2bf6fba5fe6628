import QtQuick
import QtQuick.Controls
import Abrinak

// The home screen's content: one scroll view holding the greeting, the search
// box, the heading "آخرین فایل ها" and the root listing, all scrolling together.
Item {
    id: root
    objectName: "homeBody"

    Loader {
        id: list
        objectName: "homeList"
        anchors.fill: parent
        source: Qt.resolvedUrl("FileListContainer.qml")
        onLoaded: item.header = headerComponent
    }
    Component {
        id: headerComponent
        HomeHeader {}
    }
}
