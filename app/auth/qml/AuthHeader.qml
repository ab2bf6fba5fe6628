import QtQuick
import Abrinak

// Heading (18, bold) and centred subtitle of a sign-in page, optionally under an icon.
Column {
    property string title
    property string subtitle
    property string iconName
    width: parent ? parent.width : implicitWidth
    spacing: Theme.spacingSmall

    MaterialIcon {
        visible: parent.iconName.length > 0
        anchors.horizontalCenter: parent.horizontalCenter
        name: parent.iconName
        size: Theme.iconSizeLarge
        color: Theme.primary
    }
    AppText {
        anchors.horizontalCenter: parent.horizontalCenter
        source: parent.title
        heading: true
        translate: false
        textStyle: Theme.style(18, 700, Theme.mainText)
    }
    AppText {
        objectName: "headerSubtitle"
        width: parent.width
        source: parent.subtitle
        translate: false
        singleLine: false
        align: Text.AlignHCenter
        textStyle: Theme.bodyMediumStyle
    }
}
