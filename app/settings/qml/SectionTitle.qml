import QtQuick
import Abrinak

// A section heading of the settings page: upper case, small title style in the
// primary colour, 16 pixels from the start and top.
Item {
    id: root
    property string text
    implicitHeight: label.implicitHeight + 24
    AppText {
        id: label
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: Theme.spacingLarge
        anchors.rightMargin: Theme.spacingLarge
        anchors.topMargin: Theme.spacingLarge
        source: root.text
        heading: true
        uppercase: true
        textStyle: Theme.style(Theme.titleSmall, 600, Theme.primary)
    }
}
