pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Abrinak

// The application root: one navigator (mirrored by the StackView) and the
// app-wide dialog host above every page.
ApplicationWindow {
    id: root
    required property int initialWidth
    required property int initialHeight
    width: initialWidth
    height: initialHeight
    minimumWidth: 360
    minimumHeight: 480
    visible: true
    title: App.appName
    color: Theme.background

    readonly property bool rightToLeft: App.layoutDirection === Qt.RightToLeft
    LayoutMirroring.enabled: rightToLeft
    LayoutMirroring.childrenInherit: true

    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.accent: Theme.primary
    Material.primary: Theme.primary
    Material.background: Theme.background
    Material.foreground: Theme.mainText
    font.family: "Vazirmatn"

    /// A text input has the keyboard focus.
    function typing(): bool {
        const item = root.activeFocusItem;
        return item instanceof TextInput || item instanceof TextEdit;
    }

    /// The item lies inside `ancestor` (the pages, or the popups' overlay).
    function within(item: Item, ancestor: Item): bool {
        for (let i = item; i; i = i.parent) {
            if (i === ancestor)
                return true;
        }
        return false;
    }
    /// The focus rules of the pages: the page on top holds the keyboard focus
    /// (so Escape and the page's keys work) unless a popup holds it. The focus
    /// returns to it after every navigation, and whenever it falls out of the
    /// pages: its item went away, or a control outside them (the snack bar's
    /// action) kept it after a click.
    function refocusPage() {
        const item = root.activeFocusItem;
        // An open popup (a dialog, a sheet) keeps its own focus.
        if (item && (root.within(item, stack) || root.within(item, root.Overlay.overlay)))
            return;
        stack.forceActiveFocus();
    }
    onActiveFocusItemChanged: if (!activeFocusItem || activeFocusItem === contentItem) Qt.callLater(refocusPage)

    Component {
        id: routeHost
        RouteHost {}
    }

    StackView {
        id: stack
        anchors.fill: parent
        focus: true
        // Escape is a back request only outside text inputs: while typing it
        // must not throw a half-filled form away. The back key, the back mouse
        // button and the app bar still go back.
        Keys.onEscapePressed: (event) => {
            if (!root.typing())
                App.navigator.maybePop();
        }
        Keys.onBackPressed: App.navigator.maybePop()
        // Routes that are shown at once replace the default transitions per push.
        pushEnter: Transition {
            ParallelAnimation {
                NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 200; easing.type: Easing.OutCubic }
                NumberAnimation { property: "y"; from: 24; to: 0; duration: 200; easing.type: Easing.OutCubic }
            }
        }
        pushExit: Transition {}
        popEnter: Transition {}
        popExit: Transition {
            ParallelAnimation {
                NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 150 }
                NumberAnimation { property: "y"; from: 0; to: 24; duration: 150 }
            }
        }
        replaceEnter: pushEnter
        replaceExit: Transition {}
    }

    // Above the pages, so that pages that take every mouse press cannot swallow
    // the back button; other buttons pass through to the pages.
    MouseArea {
        objectName: "backMouseButton"
        anchors.fill: parent
        acceptedButtons: Qt.BackButton
        onClicked: App.navigator.maybePop()
        z: 1
    }

    Connections {
        target: App.navigator
        function onNavigate(op: string, name: string, page: url, args: var, animate: bool) {
            const props = {
                routeName: name,
                pageUrl: page,
                arguments: args,
                maintain: App.navigator.maintains(name)
            };
            const how = animate ? StackView.PushTransition : StackView.Immediate;
            if (op === "clear") {
                stack.clear(StackView.Immediate);
                stack.push(routeHost, props, StackView.Immediate);
            } else if (op === "replace") {
                stack.replace(routeHost, props, animate ? StackView.ReplaceTransition : StackView.Immediate);
            } else {
                stack.push(routeHost, props, how);
            }
            root.refocusPage();
        }
        function onPopped() {
            const top = stack.currentItem as RouteHost;
            const animate = top ? App.navigator.animates(top.routeName) : true;
            stack.pop(animate ? StackView.PopTransition : StackView.Immediate);
            root.refocusPage();
        }
    }

    // Around every page: the automatic update checks and the update dialog. Made
    // in the background: the checks begin after the first frame anyway.
    Loader {
        anchors.fill: parent
        asynchronous: true
        source: Qt.resolvedUrl("../updates/qml/UpdateListener.qml")
        // The listener starts its checks on the next frame; an idle window would
        // not draw one by itself.
        onLoaded: root.requestUpdate()
    }

    // The dialogs show what the app's dialog state holds, so they may come a few
    // frames after the first one: made in the background.
    Loader {
        anchors.fill: parent
        z: 1000
        asynchronous: true
        source: Qt.resolvedUrl("../ui/DialogHost.qml")
    }
}
