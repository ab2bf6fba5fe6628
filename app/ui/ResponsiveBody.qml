import QtQuick

// Centres its one child horizontally with equal margins of
// max(0, (available width - maxWidth) / 2); no margin when the width is unbounded.
Item {
    id: root
    property real maxWidth: Infinity
    /// The margin on each side.
    readonly property real sideMargin: isFinite(width) && isFinite(maxWidth) ? Math.max(0, (width - maxWidth) / 2) : 0
    default property alias content: holder.data

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.children.length > 0 ? holder.children[0].implicitHeight : 0

    Item {
        id: holder
        anchors.fill: parent
        anchors.leftMargin: root.sideMargin
        anchors.rightMargin: root.sideMargin
        // The child fills the centred column.
        onChildrenChanged: {
            for (let i = 0; i < children.length; ++i)
                children[i].anchors.fill = holder;
        }
    }
}
