import QtQuick
import Abrinak

// The signed-in user's card: avatar (picture or initials in a gradient ring),
// name ("کاربر" without one), e-mail and a green dot.
Item {
    id: root
    readonly property var user: AuthState.userData
    // Outside texts as one plain line: the initials and the accessible name read them too.
    readonly property string displayName: user && user.display_name ? App.plainName(user.display_name) : ""
    readonly property string email: user && user.email ? App.plainName(String(user.email)).trim() : ""
    readonly property string avatar: user && user.avatar ? user.avatar : ""
    objectName: "driveCurrentUser"
    implicitHeight: box.height + 20
    Accessible.role: Accessible.StaticText
    Accessible.name: DriveNavigation.shownName(displayName) + (email.length > 0 ? "، " + email : "")

    Rectangle {
        id: box
        x: 12
        y: 12
        width: parent.width - 24
        height: 74
        radius: 18
        color: Theme.surfaceHighest

        Row {
            anchors.fill: parent
            anchors.leftMargin: Theme.spacingMedium
            anchors.rightMargin: Theme.spacingMedium
            spacing: Theme.spacingSnug
            Rectangle {
                // The ring: a gradient circle behind the avatar.
                width: 50
                height: 50
                radius: 25
                anchors.verticalCenter: parent.verticalCenter
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: Theme.primary }
                    GradientStop { position: 1; color: Theme.secondary }
                }
                Rectangle {
                    anchors.fill: parent
                    anchors.margins: Theme.spacingTiny
                    radius: width / 2
                    color: Theme.surface
                    clip: true
                    Image {
                        anchors.fill: parent
                        visible: root.avatar.length > 0 && status === Image.Ready
                        source: root.avatar.length > 0 ? Pictures.source(DriveNavigation.absoluteUrl(root.avatar)) : ""
                        sourceSize.width: 96
                        sourceSize.height: 96
                        fillMode: Image.PreserveAspectCrop
                        asynchronous: true
                    }
                    Text {
                        objectName: "userInitials"
                        anchors.centerIn: parent
                        visible: root.avatar.length === 0
                        text: DriveNavigation.initials(root.displayName, root.email)
                        color: Theme.primary
                        font.family: Theme.fontFamily
                        font.pixelSize: 15
                        font.bold: true
                    }
                }
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 50 - 9 - 20
                Text {
                    objectName: "userName"
                    width: parent.width
                    text: App.displayName(DriveNavigation.shownName(root.displayName))
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                    font.bold: true
                    color: Theme.mainText
                    horizontalAlignment: Text.AlignLeft
                }
                Text {
                    width: parent.width
                    visible: root.email.length > 0
                    objectName: "userEmail"
                    text: App.displayName(root.email)
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                    color: Theme.mutedText
                    horizontalAlignment: Text.AlignLeft
                }
            }
            Rectangle {
                // Green while the backend answers; grey after a request that did not reach it.
                objectName: "onlineDot"
                readonly property bool online: DriveNavigation.online
                width: 9
                height: 9
                radius: 4.5
                color: online ? Theme.success : Theme.faintText
                anchors.verticalCenter: parent.verticalCenter
                Accessible.role: Accessible.Indicator
                Accessible.name: App.trans(online ? "متصل" : "بدون اتصال")
            }
        }
    }
}
