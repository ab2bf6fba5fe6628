import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Abrinak

// One person with access: avatar, name, address and permission text; the removal
// control at the end. A tap opens the permission sheet where that is allowed.
ItemDelegate {
    id: root
    required property ManageEntryUsersState state
    /// The person's row of the state's `people`.
    required property var person
    signal sheetRequested()

    readonly property bool canChange: person.canChange === true
    hoverEnabled: canChange
    focusPolicy: canChange ? Qt.StrongFocus : Qt.NoFocus
    implicitHeight: 76
    padding: Theme.spacingSmall
    Accessible.name: App.plainName(person.displayName) + "، " + person.permissionText
    onClicked: {
        if (root.state.canOpenPermissionSheet(person.id))
            root.sheetRequested();
    }

    background: Rectangle {
        color: root.down && root.canChange ? Theme.surfaceHighest
                                            : root.hovered || root.visualFocus ? Theme.selectionTint : "transparent"
        radius: Theme.radiusRow
    }

    contentItem: RowLayout {
        spacing: Theme.spacingMedium
        PersonAvatar {
            source: root.person.avatar
            initial: root.person.initial
            size: Theme.iconSizeLarge
            Layout.alignment: Qt.AlignVCenter
        }
        Column {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 0
            AppText {
                width: parent.width
                source: App.displayName(root.person.displayName)
                translate: false
                textStyle: Theme.style(15, 600, Theme.mainText)
            }
            AppText {
                width: parent.width
                source: App.displayName(root.person.email)
                translate: false
                textStyle: Theme.style(13, 400, Theme.mutedText)
            }
            Item { width: 1; height: 4 }
            // CurrentPermissionText: primary where the level can be changed.
            AppText {
                objectName: "currentPermissionText"
                width: parent.width
                source: root.person.permissionText
                translate: false
                textStyle: Theme.style(13, 500, root.canChange ? Theme.primary : Theme.mainText)
            }
        }
        // EntryUserTileTrailingAction: empty for the owner and for oneself.
        Item {
            implicitWidth: 40
            implicitHeight: Theme.touchTarget
            Layout.alignment: Qt.AlignVCenter
            IconButton {
                objectName: "removeUserButton"
                anchors.centerIn: parent
                visible: root.person.removable === true
                iconName: "close"
                tooltip: "حذف کاربر"
                onClicked: root.state.removePerson(root.person.id)
            }
        }
    }
}
