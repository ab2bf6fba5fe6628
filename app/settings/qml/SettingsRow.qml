import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Abrinak

// One row of the settings page: optional leading icon, title, optional second
// line and an optional trailing item. It takes the keyboard focus (Tab), shows it
// with a tint and a ring, and Return or Enter presses it as a click does; screen
// readers read the title with the second line as its description.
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
    /// A row that holds a setting on or off reads as a check box.
    property bool checkRow: false
    property bool rowChecked: false
    readonly property string accessibleName: translateTitle ? App.trans(title) : title

    implicitHeight: Math.max(56, column.implicitHeight + 20)
    leftPadding: Theme.spacingLarge
    rightPadding: Theme.spacingLarge
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.name: accessibleName
    Keys.onReturnPressed: if (enabled) clicked()
    Keys.onEnterPressed: if (enabled) clicked()

    AccessibleControl {
        role: root.checkRow ? Accessible.CheckBox : Accessible.Button
        name: root.accessibleName
        description: root.subtitle.length > 0 && root.translateSubtitle && !root.subtitleLeftToRight
                     ? App.trans(root.subtitle) : root.subtitle
        checkable: root.checkRow
        checked: root.rowChecked
        pressable: true
        onPressAction: if (root.enabled) root.clicked()
    }

    background: Rectangle {
        color: root.down ? Theme.pressWash : root.visualFocus ? Theme.selectionTint
                                           : root.hovered ? Theme.hoverWash : "transparent"
        FocusRing { shown: root.visualFocus; radius: 0 }
    }

    // Its ids make it at once rather than deferred: nothing derived replaces it.
    contentItem: RowLayout { // qmllint disable deferred-property-id
        spacing: Theme.spacingLarge
        MaterialIcon {
            visible: root.iconName.length > 0
            name: root.iconName
            color: Theme.bodyText
        }
        ColumnLayout {
            id: column
            Layout.fillWidth: true
            spacing: Theme.spacingTiny
            AppText {
                Layout.fillWidth: true
                source: root.title
                translate: root.translateTitle
                readable: false
                color: root.enabled ? root.titleColor : Theme.faintText
                textStyle: Theme.style(Theme.bodyLarge, 500, root.enabled ? root.titleColor : Theme.faintText)
            }
            AppText {
                Layout.fillWidth: true
                visible: root.subtitle.length > 0
                source: root.subtitleLeftToRight ? "\u2066" + root.subtitle + "\u2069" : root.subtitle
                translate: root.translateSubtitle && !root.subtitleLeftToRight
                readable: false
                singleLine: !root.subtitleLeftToRight
                size: Theme.bodyMedium
                color: Theme.bodyText
            }
        }
        Row {
            id: trailingHolder
            Layout.alignment: Qt.AlignVCenter
            spacing: Theme.spacingXSmall
        }
    }
}
