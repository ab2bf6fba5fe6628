pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Abrinak

// One level of the destination picker: the folder it was opened for (the root
// without one) listed in picker mode, a new-folder button and the footer buttons
// that move or copy the remembered entries here.
Page {
    id: root
    // The page's name for screen readers: its title.
    Accessible.name: root.page && root.page.hasFolder ? App.displayName(root.page.name) : App.trans("تمام فایل ها")
    property var routeArguments
    objectName: "DestinationPicker"
    background: Rectangle { color: Theme.background }

    readonly property var page: DriveState.activePage

    // The page host hands the route's arguments over only after the page is
    // built, so the level's folder is opened when they arrive (a level pushed
    // without any is the root), once: the level then stays on that folder.
    property bool _levelOpened: false
    function _openLevel() {
        if (_levelOpened)
            return;
        _levelOpened = true;
        const folderId = routeArguments && routeArguments.folderId !== undefined ? Number(routeArguments.folderId) : 0;
        if (!(folderId > 0 && DriveState.openFolderPage(folderId)))
            DriveState.openPageOfKind("root");
    }
    onRouteArgumentsChanged: _openLevel()
    Component.onCompleted: {
        Qt.callLater(_openLevel);
        _keepSnackAbove();
    }

    Shortcut {
        sequences: ["Alt+Left"]
        enabled: root.visible
        onActivated: App.navigator.maybePop()
    }

    header: ToolBar {
        implicitHeight: 64
        background: Rectangle { color: Theme.background }
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: Theme.spacingXSmall
            anchors.rightMargin: Theme.spacingSmall
            IconButton {
                objectName: "pickerBack"
                iconName: App.layoutDirection === Qt.RightToLeft ? "arrow_forward" : "arrow_back"
                tooltip: "بازگشت"
                onClicked: App.navigator.maybePop()
            }
            Column {
                objectName: "pickerTitle"
                Layout.fillWidth: true
                Text {
                    width: parent.width
                    text: root.page && root.page.hasFolder ? App.displayName(root.page.name) : App.trans("تمام فایل ها")
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.titleLarge
                    font.weight: Font.Bold
                    color: Theme.mainText
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignLeft
                }
                Text {
                    width: parent.width
                    topPadding: Theme.spacingTiny
                    text: App.trans("یک پوشه مقصد را انتخاب کنید")
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                    color: Theme.mutedText
                    horizontalAlignment: Text.AlignLeft
                }
            }
            IconButton {
                objectName: "pickerNewFolder"
                iconName: "create_new_folder"
                tooltip: "ساخت پوشه جدید"
                onClicked: {
                    const dialog = EntryActions.createFolder();
                    if (dialog)
                        dialog.finished.connect((id) => { if (id > 0) DriveState.openFolderPage(id); });
                }
            }
        }
    }

    ResponsiveBody {
        anchors.fill: parent
        maxWidth: 1400
        Loader {
            // The shared listing of the file lists, in picker mode.
            source: Qt.resolvedUrl("FileListContainer.qml")
        }
    }

    // The snack bar (a refused move, a made folder) floats above the buttons.
    function _keepSnackAbove() { App.dialogs.setSnackBottomBar(root, visible ? footerBar.height : 0) }
    onVisibleChanged: _keepSnackAbove()
    Component.onDestruction: App.dialogs.setSnackBottomBar(root, 0)

    footer: Rectangle {
        id: footerBar
        implicitHeight: 60
        onHeightChanged: root._keepSnackAbove()
        color: Theme.surface
        Rectangle { width: parent.width; height: 1; color: Theme.outline }
        Row {
            anchors.centerIn: parent
            spacing: Theme.spacingLarge
            AppTextButton {
                objectName: "moveHereButton"
                visible: !DestinationPickerState.disableMoveAction
                text: "انتقال به اینجا"
                onClicked: DestinationPickerState.moveHere(false)
            }
            AppTextButton {
                objectName: "copyHereButton"
                text: "کپی به اینجا"
                onClicked: DestinationPickerState.moveHere(true)
            }
        }
    }
}
