import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Abrinak

// The main app bar, flat: the fixed title or the active page's name (a folder's
// own name untranslated), the add button and the search button.
ToolBar {
    id: root
    property string fixedTitle: ""
    property Component titleItem: null
    property bool showMenu: false
    signal menuRequested()

    readonly property var page: DriveState.activePage
    readonly property string shownTitle: fixedTitle.length > 0 ? App.trans(fixedTitle)
                                       : !page ? "" : page.hasFolder ? App.displayName(page.name) : App.trans(page.name)
    objectName: "mainAppBar"
    implicitHeight: Theme.appBarHeight
    background: Rectangle { color: Theme.background }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: Theme.spacingXSmall
        anchors.rightMargin: Theme.spacingSmall
        spacing: Theme.spacingXSmall
        IconButton {
            objectName: "menuButton"
            visible: root.showMenu
            iconName: "menu"
            tooltip: "منو"
            onClicked: root.menuRequested()
        }
        IconButton {
            objectName: "backButton"
            visible: !root.showMenu && App.navigator.stack.length > 1
            iconName: App.layoutDirection === Qt.RightToLeft ? "arrow_forward" : "arrow_back"
            tooltip: "بازگشت"
            onClicked: App.navigator.maybePop()
        }
        Item { implicitWidth: 8; visible: !root.showMenu && App.navigator.stack.length <= 1 }
        Loader {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            sourceComponent: root.titleItem ? root.titleItem
                           : root.fixedTitle.length === 0 && root.page && root.page.hasFolder ? breadcrumbs : plainTitle
        }
        ListingViewControls {
            Layout.alignment: Qt.AlignVCenter
            compact: root.width < 600
        }
        IconButton {
            objectName: "addButton"
            iconName: "add_circle_outline"
            tooltip: "افزودن"
            onClicked: {
                const sheet = addSheet.createObject(PopupHost.item());
                sheet.open();
            }
        }
        IconButton {
            objectName: "searchButton"
            iconName: "search"
            tooltip: "جستجو"
            onClicked: App.navigator.push("search")
        }
    }
    // Qt 6.4's Loader cannot make components bound to this file (pragma
    // ComponentBehavior: Bound): the ones it makes here read the file's ids unbound.
    // qmllint disable unqualified
    Component {
        id: plainTitle
        Text {
            objectName: "appBarTitle"
            text: root.shownTitle
            font.family: Theme.fontFamily
            font.pixelSize: 22
            font.weight: Font.Bold
            color: Theme.mainText
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignLeft
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
    }
    Component {
        id: breadcrumbs
        FolderBreadcrumbs {
            folderId: root.page ? root.page.folderId : 0
        }
    }
    Component {
        id: addSheet
        AddNewItemBottomSheet {}
    }
    // qmllint enable unqualified
}
