import QtQuick
import QtQuick.Controls
import Abrinak

// Route "/": greets the user, offers the search box and lists the drive's root,
// newest change first, inside the drive frame with its drawer.
Item {
    id: root
    property var routeArguments
    objectName: "HomeScreen"

    Component.onCompleted: DriveState.openPageOfKind("home")

    DriveScaffold {
        id: scaffold
        anchors.fill: parent
        showDrawer: true
        title: scaffold.wide ? "خانه" : ""
        titleItem: scaffold.wide ? null : productTitle

        HomeBody {}
    }
    // Not bound (pragma ComponentBehavior: Bound): the app bar's Loader makes it,
    // which Qt 6.4 cannot do for a bound component.
    Component {
        id: productTitle
        Text {
            text: "Abrinak"
            color: Theme.primary
            font.family: Theme.fontFamily
            font.pixelSize: 20
            font.bold: true
            horizontalAlignment: Text.AlignLeft
        }
    }
}
