import QtQuick
import QtQuick.Controls
import Abrinak

// One page of the navigator. Pages that are not kept while covered are unloaded
// when another page covers them and built anew when uncovered.
Item {
    id: host
    property string routeName
    property url pageUrl
    property var arguments
    property bool maintain: true

    readonly property bool covered: StackView.status === StackView.Inactive
    readonly property Item page: loader.item
    /// The page loaded without errors (tests read it).
    readonly property bool loaded: loader.status === Loader.Ready
    objectName: "route:" + routeName

    Loader {
        id: loader
        anchors.fill: parent
        active: host.maintain || !host.covered
        source: host.pageUrl
        onLoaded: {
            if (item && item.hasOwnProperty("routeArguments"))
                item.routeArguments = host.arguments;
        }
    }
}
