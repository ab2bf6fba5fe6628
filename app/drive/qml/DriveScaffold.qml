import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Abrinak

// The frame of the main drive screens. A wide window (900 or more) has the
// sidebar at the start side and the body centred at most 1400 wide; a narrow one
// has a floating upload button, the bottom bar and, when `showDrawer`, a drawer.
// The app bar above the body swaps to the selection bar while entries are selected.
FocusScope {
    id: root
    /// A fixed app bar title; the active page's name when empty.
    property string title: ""
    /// A title item in place of the text (the home screen's narrow product name).
    property Component titleItem: null
    /// Narrow layout: whether the side drawer is offered.
    property bool showDrawer: true
    /// The body.
    default property alias content: body.data

    readonly property bool wide: App.isWideLayout(width)
    objectName: "driveScaffold"
    focus: true
    // The storage card and the greeting show the signed-in user's usage.
    Component.onCompleted: if (SpaceUsageState) SpaceUsageState.ensureLoaded()

    function openDrawer() {
        // Still being made in the background: made now.
        drawer.asynchronous = false;
        if (drawer.item)
            (drawer.item as T.Popup).open();
    }
    function uploadFiles() {
        picker.pickAndUploadFiles();
    }

    // Escape clears a selection first and otherwise goes back; never while a
    // text field holds the focus (it may be discarding its own text).
    Keys.onEscapePressed: (event) => {
        const focused = root.Window.activeFocusItem;
        if (focused && (focused instanceof TextInput || focused instanceof TextEdit)) {
            event.accepted = false;
            return;
        }
        if (DriveState.selectionMode) {
            DriveState.deselectAll();
            event.accepted = true;
        } else {
            event.accepted = App.navigator.maybePop();
        }
    }
    // Qt 6.4's qmllint knows no StandardKey.
    Shortcut {
        sequences: [StandardKey.Find] // qmllint disable unqualified
        enabled: root.visible
        onActivated: App.navigator.push("search")
    }
    Shortcut {
        sequences: ["Alt+Left"]
        enabled: root.visible
        onActivated: App.navigator.maybePop()
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    UploadFilePicker {
        id: picker
        screenShown: root.visible
    }

    // Only the parts of the layout shown are made; the rest waits for a resize
    // across 900 (the listing and selection live in the drive state).
    Loader {
        id: sidebar
        active: root.wide
        visible: active
        width: 272
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        sourceComponent: sidebarComponent
    }

    Item {
        id: page
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.right: parent.right
        anchors.left: root.wide ? sidebar.right : parent.left

        AppBarContainer {
            id: appBar
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            title: root.title
            titleItem: root.titleItem
            showMenu: !root.wide && root.showDrawer
            onMenuRequested: root.openDrawer()
        }
        ResponsiveBody {
            anchors.top: appBar.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            maxWidth: root.wide ? 1400 : Infinity
            Item {
                id: body
                // Children fill the body.
                onChildrenChanged: {
                    for (let i = 0; i < children.length; ++i)
                        children[i].anchors.fill = body;
                }
            }
        }
    }

    Loader {
        // The floating button sits 10 from the physical left edge in both directions.
        anchors.fill: parent
        active: !root.wide
        visible: active
        LayoutMirroring.enabled: false
        LayoutMirroring.childrenInherit: true
        sourceComponent: fabComponent
    }

    Loader {
        id: bottomNav
        active: !root.wide
        visible: active
        height: item ? (item as Item).height : 0
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        sourceComponent: bottomNavComponent
    }

    // Made in the background: the first frame does not wait for it (a swipe from the
    // edge or the menu button are the only ways in).
    Loader {
        id: drawer
        active: root.showDrawer && !root.wide
        asynchronous: true
        sourceComponent: drawerComponent
    }

    // Qt 6.4's Loader cannot make components bound to this file (pragma
    // ComponentBehavior: Bound): the ones it makes here read the file's ids unbound.
    // qmllint disable unqualified
    Component {
        id: sidebarComponent
        DriveSidebar {
            onUploadRequested: root.uploadFiles()
        }
    }

    Component {
        id: fabComponent
        Item {
            AppFab {
                objectName: "uploadFab"
                anchors.left: parent.left
                anchors.leftMargin: Theme.spacingSnug
                anchors.bottom: parent.bottom
                anchors.bottomMargin: bottomNav.height + 12
                iconName: "add"
                tooltip: "آپلود فایل"
                onClicked: root.uploadFiles()
            }
        }
    }

    Component {
        id: bottomNavComponent
        BottomNav {}
    }

    Component {
        id: drawerComponent
        DriveDrawer {
            height: root.height
            onUploadRequested: root.uploadFiles()
        }
    }
    // qmllint enable unqualified
}
