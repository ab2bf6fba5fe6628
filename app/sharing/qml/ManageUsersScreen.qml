pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Abrinak

// Sharing one entry with people: invite by address with a level for newcomers,
// see who has access, change a person's level, remove a person.
// Route arguments: {entryId, entry}; an entry the cache does not know is kept there.
Page {
    id: page
    // The page's name for screen readers: its title.
    Accessible.name: sharing.entryName
    property var routeArguments
    objectName: "ManageUsersScreen"
    background: Rectangle { color: Theme.background }

    ManageEntryUsersState {
        id: sharing
        entryId: page.routeArguments && page.routeArguments.entryId ? Number(page.routeArguments.entryId) : 0
        routeEntry: page.routeArguments ? page.routeArguments.entry : undefined
        onFieldFocusReleased: page.forceActiveFocus()
    }

    header: SharingAppBar {
        title: sharing.entryName
        subtitle: sharing.subtitle
    }

    ResponsiveBody {
        anchors.fill: parent
        maxWidth: 760

        ColumnLayout {
            anchors.margins: Theme.spacingLarge
            spacing: 0

            RowLayout {
                Layout.fillWidth: true
                AppText {
                    Layout.fillWidth: true
                    source: "دعوت از افراد"
                    textStyle: Theme.titleMediumStyle
                }
                InitialPermissionPopupButton {
                    objectName: "initialPermissionButton"
                    state: sharing
                }
            }
            Item { implicitHeight: 5 }
            EmailChipsInput {
                id: chipsInput
                objectName: "emailChipsInput"
                Layout.fillWidth: true
                chips: sharing.chips
                focus: true
            }
            Item { implicitHeight: 30 }
            AppText {
                Layout.fillWidth: true
                source: "چه کسی دسترسی دارد ؟"
                textStyle: Theme.titleMediumStyle
            }
            Item { implicitHeight: 8 }
            ListView {
                id: people
                objectName: "entryUsersList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                spacing: Theme.spacingTiny
                model: sharing.people
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                delegate: EntryUserListTile {
                    required property var modelData
                    width: ListView.view.width
                    state: sharing
                    person: modelData
                    onSheetRequested: {
                        sheet.person = modelData;
                        sheet.open();
                    }
                }
            }
        }
    }

    ChangeUserPermissionSheet {
        id: sheet
        levels: sharing.levels
        onLevelChosen: (level) => sharing.choosePermission(sheet.person.id, level)
    }

    footer: Rectangle {
        implicitHeight: 60
        color: Theme.background
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: 1
            color: Theme.outline
        }
        ProgressStrip {
            objectName: "sharingProgress"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            running: sharing.loading
        }
        RaisedButton {
            objectName: "shareButton"
            text: "اشتراک گذاری"
            fillWidth: false
            minimumHeight: 40
            topPadding: Theme.spacingSmall
            bottomPadding: Theme.spacingSmall
            // At the right edge of the bar, as in the page's other direction too.
            x: parent.width - width - 16
            anchors.verticalCenter: parent.verticalCenter
            enabled: !sharing.loading && sharing.shareButtonEnabled
            onClicked: sharing.share()
        }
    }
}
