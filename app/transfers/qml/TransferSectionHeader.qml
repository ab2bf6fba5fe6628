import QtQuick
import Abrinak

// The header of one section of the transfers list (downloads, uploads, offline).
// A file of its own: a section delegate declared inline in a file with bound
// components is created outside its context, and Qt then refuses to make it.
Item {
    id: root
    required property string section
    objectName: "transferSection:" + root.section
    width: ListView.view ? ListView.view.width : 0
    height: 44
    AppText {
        objectName: "transferSectionTitle"
        anchors.fill: parent
        anchors.leftMargin: Theme.spacingLarge
        anchors.rightMargin: Theme.spacingLarge
        source: root.section
        capitalize: true
        size: Theme.iconSizeXSmall
        color: Theme.bodyText
    }
}
