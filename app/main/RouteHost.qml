import QtQuick
import QtQuick.Controls
import Abrinak

// One page of the navigator. Pages that are not kept while covered are unloaded
// when another page covers them and built anew when uncovered.
// A focus scope: the stack gives the focus to the page on top, and the page hands
// it on to its own first field, so typing right after a page opens lands there.
FocusScope {
    id: host
    property string routeName
    property url pageUrl
    property var arguments
    property bool maintain: true

    readonly property bool covered: StackView.status === StackView.Inactive
    readonly property Item page: loader.item as Item
    /// The page loaded without errors (tests read it).
    readonly property bool loaded: loader.status === Loader.Ready
    objectName: "route:" + routeName

    Loader {
        id: loader
        anchors.fill: parent
        active: host.maintain || !host.covered
        source: host.pageUrl
        focus: true
        onLoaded: {
            item.focus = true;
            if (item.hasOwnProperty("routeArguments"))
                item.routeArguments = host.arguments;
        }
    }
}
