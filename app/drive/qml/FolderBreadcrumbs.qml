pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Abrinak

// A folder's breadcrumbs in its app bar: the top ("فایل ها", or "اشتراک گذاری"
// for another's folder), each parent, then the folder as the title. Every parent
// opens its listing. Levels that do not fit (a narrow window, a deep tree) go
// into a menu before them, the nearest levels staying in view.
Item {
    id: root
    required property real folderId
    readonly property var crumbs: trail.crumbs
    readonly property bool rtl: App.layoutDirection === Qt.RightToLeft
    /// A crumb is at most this wide (its name elided beyond).
    readonly property real maxCrumbWidth: 180
    readonly property real separatorWidth: 14
    /// The title is smaller where room is short, so that a parent still shows.
    readonly property int titleSize: width < 320 ? 18 : 22
    readonly property real overflowWidth: Theme.iconSize + 16 + separatorWidth
    /// How many crumbs from the end are shown; the rest are in the menu.
    readonly property int shownCount: fitCount(width)
    readonly property var hidden: crumbs.slice(0, crumbs.length - shownCount)
    readonly property var shown: crumbs.slice(crumbs.length - shownCount)
    /// What the parents shown and the menu button take; the title has the rest.
    readonly property real parentsWidth: {
        let w = hidden.length > 0 ? overflowWidth - separatorWidth : 0;
        for (let i = crumbs.length - shownCount; i < crumbs.length - 1; ++i)
            w += crumbWidth(i) + (i > crumbs.length - shownCount || hidden.length > 0 ? separatorWidth : 0);
        return w;
    }

    objectName: "folderBreadcrumbs"
    implicitHeight: Theme.appBarHeight
    Accessible.role: Accessible.Grouping
    Accessible.name: App.trans("مسیر پوشه")

    FolderTrail {
        id: trail
        folderId: root.folderId
    }
    FontMetrics {
        id: parentFont
        font.family: Theme.fontFamily
        font.pixelSize: 16
    }
    FontMetrics {
        id: titleFont
        font.family: Theme.fontFamily
        font.pixelSize: root.titleSize
        font.weight: Font.Bold
    }

    function crumbWidth(i: int): real {
        const c = crumbs[i];
        if (c.current)
            return Math.min(maxCrumbWidth, titleFont.advanceWidth(c.name) + 4);
        return Math.min(maxCrumbWidth, parentFont.advanceWidth(c.name) + 20);
    }
    /// The most crumbs, from the end, that fit in `available` (the folder always shows).
    function fitCount(available: real): int {
        const n = crumbs.length;
        if (n === 0)
            return 0;
        let used = crumbWidth(n - 1);
        let count = 1;
        for (let i = n - 2; i >= 0; --i) {
            const more = crumbWidth(i) + separatorWidth;
            // Room for the menu button too unless this takes the last hidden one.
            const reserve = i > 0 ? overflowWidth : 0;
            if (used + more + reserve > available)
                break;
            used += more;
            ++count;
        }
        return count;
    }

    Row {
        id: row
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        height: parent.height
        spacing: 0

        IconButton {
            id: overflow
            objectName: "breadcrumbOverflow"
            visible: root.hidden.length > 0
            anchors.verticalCenter: parent.verticalCenter
            iconName: "more_horiz"
            tooltip: "پوشه های بالاتر"
            Accessible.role: Accessible.ButtonMenu
            onClicked: overflowMenu.open()
            DriveMenu {
                id: overflowMenu
                objectName: "breadcrumbMenu"
                y: overflow.height
                title: App.trans("پوشه های بالاتر")
                Repeater {
                    model: root.hidden
                    delegate: MenuItem {
                        id: hiddenCrumb
                        required property var modelData
                        required property int index
                        objectName: "crumbMenu:" + modelData.key
                        text: modelData.name
                        font.family: Theme.fontFamily
                        height: 44
                        LayoutMirroring.enabled: root.rtl
                        LayoutMirroring.childrenInherit: true
                        Accessible.name: text
                        contentItem: Text {
                            text: hiddenCrumb.text
                            font: hiddenCrumb.font
                            color: Theme.mainText
                            elide: Text.ElideRight
                            verticalAlignment: Text.AlignVCenter
                            horizontalAlignment: Text.AlignLeft
                        }
                        onTriggered: trail.open(modelData.index)
                    }
                }
            }
        }
        Repeater {
            model: root.shown
            delegate: Row {
                id: crumb
                required property var modelData
                required property int index
                readonly property bool first: index === 0 && !overflow.visible
                readonly property real budget: root.crumbWidth(root.crumbs.length - root.shownCount + index)
                anchors.verticalCenter: parent.verticalCenter
                MaterialIcon {
                    visible: !crumb.first
                    width: root.separatorWidth
                    anchors.verticalCenter: parent.verticalCenter
                    // The icon font mirrors it in right-to-left text: it points to the child.
                    name: "chevron_right"
                    size: 16
                    color: Theme.faintText
                }
                // The folder itself: the page's title.
                Text {
                    objectName: "appBarTitle"
                    visible: crumb.modelData.current
                    anchors.verticalCenter: parent.verticalCenter
                    // The title takes what the parents leave.
                    width: Math.min(implicitWidth, Math.max(40, root.width - root.parentsWidth - (crumb.first ? 0 : root.separatorWidth)))
                    text: crumb.modelData.name
                    font.family: Theme.fontFamily
                    font.pixelSize: root.titleSize
                    font.weight: Font.Bold
                    color: Theme.mainText
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                AbstractButton {
                    id: parentButton
                    objectName: "crumb:" + crumb.modelData.key
                    visible: !crumb.modelData.current
                    anchors.verticalCenter: parent.verticalCenter
                    width: crumb.budget
                    height: Theme.touchTarget
                    hoverEnabled: true
                    focusPolicy: Qt.StrongFocus
                    text: crumb.modelData.name
                    Accessible.role: Accessible.Link
                    Accessible.name: text
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    onClicked: trail.open(crumb.modelData.index)
                    background: Rectangle {
                        radius: Theme.radiusButton
                        color: parentButton.down ? Theme.pressWash
                               : parentButton.hovered || parentButton.visualFocus ? Theme.hoverWash : "transparent"
                        border.width: parentButton.visualFocus ? 2 : 0
                        border.color: Theme.primary
                    }
                    contentItem: Text {
                        text: parentButton.text
                        leftPadding: 8
                        rightPadding: 8
                        font.family: Theme.fontFamily
                        font.pixelSize: 16
                        color: parentButton.hovered ? Theme.primary : Theme.mutedText
                        elide: Text.ElideRight
                        verticalAlignment: Text.AlignVCenter
                        horizontalAlignment: Text.AlignLeft
                        textFormat: Text.PlainText
                    }
                    ToolTip.visible: hovered && (contentItem as Text).truncated
                    ToolTip.text: text
                }
            }
        }
    }
}
