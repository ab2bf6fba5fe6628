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
    // Not bound (pragma ComponentBehavior: Bound): the listing's Loader makes it,
    // which Qt 6.4 cannot do for a bound component.
    Component {
        id: headerComponent
        HomeHeader {}
    }
}
