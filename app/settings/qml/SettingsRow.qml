import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Abrinak

// One row of the settings page: optional leading icon, title, optional second
// line and an optional trailing item.
ItemDelegate {
    id: root
    property string iconName
    property string title
    property bool translateTitle: true
    property string subtitle
    property bool translateSubtitle: true
    /// The second line reads left to right (paths, versions), still at the start side.
    property bool subtitleLeftToRight: false
    property color titleColor: Theme.mainText
    default property alias trailing: trailingHolder.data

    implicitHeight: Math.max(56, column.implicitHeight + 20)
    leftPadding: 16
    rightPadding: 16
    hoverEnabled: true
    Accessible.name: translateTitle ? App.trans(title) : title

    contentItem: RowLayout {
        spacing: 16
        MaterialIcon {
            visible: root.iconName.length > 0
            name: root.iconName
            color: Theme.bodyText
        }
        ColumnLayout {
            id: column
            Layout.fillWidth: true
            spacing: 2
            AppText {
                Layout.fillWidth: true
                source: root.title
                translate: root.translateTitle
                color: root.enabled ? root.titleColor : Theme.faintText
                textStyle: Theme.style(Theme.bodyLarge, 500, root.enabled ? root.titleColor : Theme.faintText)
            }
            AppText {
                Layout.fillWidth: true
                visible: root.subtitle.length > 0
                source: root.subtitleLeftToRight ? "\u2066" + root.subtitle + "\u2069" : root.subtitle
                translate: root.translateSubtitle && !root.subtitleLeftToRight
                singleLine: !root.subtitleLeftToRight
                size: Theme.bodyMedium
                color: Theme.bodyText
            }
        }
        Row {
            id: trailingHolder
            Layout.alignment: Qt.AlignVCenter
            spacing: 4
        }
    }
}
