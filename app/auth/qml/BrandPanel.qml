pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Shapes
import Abrinak

// The brand half of the wide sign-in card: a diagonal gradient from the primary
// colour (top right) to the same colour 15 points darker (bottom left), with the
// logo, the title and three feature rows.
Item {
    id: panel
    /// Rounded corners on the left (the panel is the card's left half) or the right.
    property bool roundLeft: true
    property real radius: 20
    implicitHeight: content.implicitHeight + 80
    readonly property real rl: roundLeft ? radius : 0
    readonly property real rr: roundLeft ? 0 : radius

    Shape {
        anchors.fill: parent
        ShapePath {
            strokeWidth: -1
            fillGradient: LinearGradient {
                x1: panel.width; y1: 0
                x2: 0; y2: panel.height
                GradientStop { position: 0; color: Theme.brand }
                GradientStop { position: 1; color: AuthHelpers.shiftLightness(Theme.brand, -0.15) }
            }
            startX: panel.rl; startY: 0
            PathLine { x: panel.width - panel.rr; y: 0 }
            PathArc { x: panel.width; y: panel.rr; radiusX: panel.rr; radiusY: panel.rr }
            PathLine { x: panel.width; y: panel.height - panel.rr }
            PathArc { x: panel.width - panel.rr; y: panel.height; radiusX: panel.rr; radiusY: panel.rr }
            PathLine { x: panel.rl; y: panel.height }
            PathArc { x: 0; y: panel.height - panel.rl; radiusX: panel.rl; radiusY: panel.rl }
            PathLine { x: 0; y: panel.rl }
            PathArc { x: panel.rl; y: 0; radiusX: panel.rl; radiusY: panel.rl }
        }
    }

    Column {
        id: content
        anchors.centerIn: parent
        width: parent.width - 80
        spacing: 0

        AuthLogo {
            anchors.horizontalCenter: parent.horizontalCenter
            logoHeight: 110
            darkSurface: true
        }
        Item { width: 1; height: 32 }
        AppText {
            width: parent.width
            source: "فضای ابری امن برای فایلهای شما"
            translate: false
            singleLine: false
            align: Text.AlignHCenter
            textStyle: Theme.style(20, 700, Theme.textOnBrand)
        }
        Item { width: 1; height: 28 }
        Column {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 14
            Repeater {
                model: [
                    { icon: "lock_outline", text: "ذخیرهسازی امن و رمزنگاریشده" },
                    { icon: "sync", text: "دسترسی به فایلها از همه دستگاهها" },
                    { icon: "share_outlined", text: "اشتراکگذاری سریع با دیگران" }
                ]
                delegate: Row {
                    required property var modelData
                    spacing: Theme.spacingSnug
                    MaterialIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: parent.modelData.icon
                        size: Theme.iconSizeSmall
                        color: Qt.rgba(Theme.textOnBrand.r, Theme.textOnBrand.g, Theme.textOnBrand.b, 0.7)
                    }
                    AppText {
                        anchors.verticalCenter: parent.verticalCenter
                        source: parent.modelData.text
                        translate: false
                        textStyle: Theme.style(14, 400, Theme.textOnBrand)
                    }
                }
            }
        }
    }
}
