import QtQuick
import Abrinak

// Shared, starred and offline marks of an entry. In the list they lead the
// subtitle in its colour; on a tile they sit white on a dark pill.
Item {
    id: root
    property bool isShared: false
    property bool isStarred: false
    property bool isOfflined: false
    property bool pill: false
    property color color: pill ? "white" : Theme.mutedText

    readonly property bool any: isShared || isStarred || isOfflined
    visible: any
    implicitWidth: any ? row.implicitWidth + (pill ? 12 : 0) : 0
    implicitHeight: any ? (pill ? 20 : 13) : 0

    Rectangle {
        anchors.fill: parent
        visible: root.pill
        radius: height / 2
        color: Qt.rgba(0, 0, 0, 0.35)
    }
    // Qt 6.4's Loader cannot make components bound to this file (pragma
    // ComponentBehavior: Bound): the ones it makes here read the file's ids unbound.
    // qmllint disable unqualified
    // Most entries have no mark: the row of marks is made only when one shows.
    Loader {
        id: row
        anchors.centerIn: parent
        active: root.any
        sourceComponent: Row {
            spacing: Theme.spacingTiny
            MaterialIcon { visible: root.isShared; name: "people"; size: 13; color: root.color; objectName: "badgeShared" }
            MaterialIcon { visible: root.isStarred; name: "star"; size: 13; color: root.color; objectName: "badgeStarred" }
            MaterialIcon { visible: root.isOfflined; name: "offline_pin"; size: 12; color: root.color; objectName: "badgeOfflined"
                anchors.verticalCenter: parent.verticalCenter }
        }
    }
    // qmllint enable unqualified
}
