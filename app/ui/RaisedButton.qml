import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Abrinak

// The raised button: primary background, white text 15/600, disabled tint with
// faint text, no elevation, at least 54 high and as wide as its parent allows
// (also inside a column that does not stretch its children). While `loading`
// it ignores presses and shows a spinner instead of the label.
AppButtonBase {
    id: root
    property bool loading: false
    property color backgroundColor: Theme.primary
    property color foregroundColor: Theme.textOnPrimary
    /// As wide as the parent allows; false keeps the button as wide as its label.
    property bool fillWidth: true
    property real minimumHeight: Theme.buttonHeight
    property real radius: Theme.radiusButton
    property int fontSize: 15

    acceptsPress: enabled && !loading
    textColor: foregroundColor

    implicitHeight: Math.max(minimumHeight, implicitContentHeight + topPadding + bottomPadding)
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    // A plain Column does not stretch its children: take the parent's width there.
    // (Layouts set the width themselves through Layout.fillWidth.)
    width: fillWidth && parent ? parent.width : implicitWidth
    Layout.fillWidth: fillWidth
    leftPadding: Theme.spacingXLarge
    rightPadding: Theme.spacingXLarge
    topPadding: 15
    bottomPadding: 15
    font.pixelSize: fontSize

    // Presses are swallowed while loading, without the disabled look.
    MouseArea {
        anchors.fill: parent
        enabled: root.loading
        z: 10
    }

    // Its ids make it at once rather than deferred: nothing derived replaces it.
    contentItem: Item { // qmllint disable deferred-property-id
        implicitWidth: row.implicitWidth
        implicitHeight: Math.max(row.implicitHeight, spinner.implicitHeight)
        Row {
            id: row
            anchors.centerIn: parent
            spacing: Theme.spacingSmall
            visible: !root.loading
            MaterialIcon {
                visible: root.iconName.length > 0
                name: root.iconName
                size: root.iconSize
                color: label.color
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                id: label
                text: root.shownLabel
                font: root.font
                color: root.enabled ? root.foregroundColor : Theme.faintText
                anchors.verticalCenter: parent.verticalCenter
                elide: Text.ElideRight
            }
        }
        Spinner {
            id: spinner
            anchors.centerIn: parent
            visible: root.loading
            size: Theme.iconSizeMedium
            color: root.foregroundColor
        }
    }

    background: Rectangle {
        radius: root.radius
        color: !root.enabled ? Theme.selectionTint
                             : root.down ? Qt.darker(root.backgroundColor, 1.15)
                                         : root.hovered ? Qt.darker(root.backgroundColor, 1.07) : root.backgroundColor
        border.width: root.visualFocus ? 2 : 0
        border.color: Qt.lighter(root.backgroundColor, 1.5)
    }
}
