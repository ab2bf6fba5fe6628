import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Abrinak

// The sharing screens' app bar: the back button, the entry's name (as it is) and,
// 2 pixels lower, what the screen does at size 14.
ToolBar {
    id: root
    /// The entry's name, shown untranslated.
    property string title
    /// Already translated.
    property string subtitle

    implicitHeight: Math.max(Theme.appBarHeight, titles.implicitHeight + 12)
    padding: 0
    leftPadding: Theme.spacingXSmall
    rightPadding: Theme.spacingSmall
    background: Rectangle { color: Theme.background }

    RowLayout {
        anchors.fill: parent
        spacing: Theme.spacingXSmall
        IconButton {
            visible: App.navigator.stack.length > 1
            iconName: App.layoutDirection === Qt.RightToLeft ? "arrow_forward" : "arrow_back"
            tooltip: "بازگشت"
            onClicked: App.navigator.maybePop()
        }
        Column {
            id: titles
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: Theme.spacingTiny
            AppText {
                objectName: "sharingTitle"
                width: parent.width
                source: App.displayName(root.title)
                translate: false
                textStyle: Theme.style(20, 700, Theme.mainText)
            }
            AppText {
                objectName: "sharingSubtitle"
                width: parent.width
                source: root.subtitle
                translate: false
                textStyle: Theme.style(14, 400, Theme.mutedText)
            }
        }
    }
}
