import QtQuick
import Abrinak

// The greeting card: a diagonal gradient, the user's name and the available space.
Rectangle {
    id: root
    readonly property var user: AuthState.userData
    readonly property string name: user && user.display_name ? user.display_name : (user && user.email ? user.email : "")
    objectName: "helloWidget"
    implicitHeight: Math.max(150, texts.implicitHeight + 40)
    height: implicitHeight
    radius: Theme.radiusCard
    clip: true
    gradient: Gradient {
        orientation: Gradient.Horizontal
        GradientStop { position: 0; color: Theme.brand }
        GradientStop { position: 1; color: Qt.darker(Theme.brand, 1.3) }
    }
    Accessible.role: Accessible.StaticText
    Accessible.name: greeting.text.replace(/<[^>]*>/g, "")

    Item {
        // The cloud at the bottom-left corner whatever the direction.
        anchors.fill: parent
        LayoutMirroring.enabled: false
        LayoutMirroring.childrenInherit: true
        Icon {
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            anchors.leftMargin: Theme.spacingMedium
            anchors.bottomMargin: Theme.spacingSmall
            name: "cloud"
            size: 96
            color: "transparent"
            opacity: 0.9
        }
    }
    Column {
        id: texts
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: Theme.spacingRoomy
        spacing: Theme.spacingSnug
        Text {
            id: greeting
            objectName: "greeting"
            width: parent.width
            textFormat: Text.RichText
            color: Theme.textOnBrand
            font.family: Theme.fontFamily
            font.bold: true
            lineHeight: 1.5
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            function esc(s) { return String(s).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;"); }
            text: "<div style='font-size:16px'>" + esc(App.trans("سلام")) + "</div>"
                  + "<div style='font-size:20px'>" + esc(App.displayName(root.name)) + " 👋</div>"
                  + "<div style='font-size:16px'>" + esc(App.trans("به ابرینک خوش آمدی !")) + "</div>"
        }
        Text {
            objectName: "availableSpace"
            width: parent.width
            text: DriveNavigation.availableSpace(SpaceUsageState.bytesAvailable)
            color: Theme.textOnBrand
            font.family: Theme.fontFamily
            font.pixelSize: Theme.bodySmall
            horizontalAlignment: Text.AlignLeft
        }
    }
}
