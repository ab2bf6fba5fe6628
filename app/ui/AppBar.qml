pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Abrinak

// The app bar: page background, main-text foreground, no elevation, title
// "Vazirmatn" 22/700 at the start side, icons 24. The back button shows when the
// navigator has a page to return to and goes back through the loading guard.
ToolBar {
    id: root
    /// Title text (translated unless translateTitle is false).
    property string title
    property bool translateTitle: true
    /// Shows the back button; by default when there is a page below this one.
    property bool showBack: App.navigator.stack.length > 1
    /// Replaces the back button (for example a close button in selection mode).
    property Component leading
    /// Action buttons at the end side.
    default property alias actions: actionRow.data
    property color backgroundColor: Theme.background
    property color foregroundColor: Theme.mainText

    signal backClicked()

    implicitHeight: Theme.appBarHeight
    padding: 0
    leftPadding: Theme.spacingXSmall
    rightPadding: Theme.spacingSmall
    background: Rectangle { color: root.backgroundColor }

    RowLayout {
        anchors.fill: parent
        spacing: Theme.spacingXSmall
        Loader {
            active: root.leading !== null
            visible: active
            sourceComponent: root.leading
            Layout.alignment: Qt.AlignVCenter
        }
        IconButton {
            visible: root.leading === null && root.showBack
            iconName: App.layoutDirection === Qt.RightToLeft ? "arrow_forward" : "arrow_back"
            color: root.foregroundColor
            tooltip: "بازگشت"
            onClicked: {
                root.backClicked();
                App.navigator.maybePop();
            }
        }
        Item {
            visible: root.leading === null && !root.showBack
            implicitWidth: 12
        }
        Text {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            text: root.translateTitle ? App.trans(root.title) : root.title
            font.family: Theme.fontFamily
            font.pixelSize: 22
            font.weight: Font.Bold
            color: root.foregroundColor
            elide: Text.ElideRight
            Accessible.role: Accessible.Heading
            Accessible.name: text
            horizontalAlignment: Text.AlignLeft
        }
        Row {
            id: actionRow
            Layout.alignment: Qt.AlignVCenter
            spacing: 0
        }
    }
}
