pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Abrinak

// The frame of every sign-in page: the background picture, a scrolling page with
// the logo and the page body in a column (narrow, below 760) or a card with the
// body and the brand panel side by side (wide), the optional back button, and the
// message dialog for a message the previous page handed over.
Item {
    id: wrapper
    /// The page's heading and subtitle.
    property alias header: headerSlot.data
    /// The page's form or steps.
    default property alias form: formSlot.data
    /// 0 none, 1 to registration, 2 to sign-in.
    property int footer: 0
    property bool backButton: false
    /// The page's route arguments (a message to show, when they carry one).
    property var routeArguments
    property bool interactive: true

    readonly property bool wide: width >= 760
    readonly property bool short_: height < 720

    // The background: a tint with four soft circles on a 1600×900 picture, cropped
    // to fill, in the light or the dark appearance's tones. Drawn with items: as an
    // SVG it loaded the image plugin before the first frame.
    Rectangle {
        id: backdrop
        anchors.fill: parent
        color: Theme.dark ? "#17151B" : "#F9F6FC"
        clip: true
        readonly property real pictureScale: Math.max(width / 1600, height / 900)
        readonly property real originX: (width - 1600 * pictureScale) / 2
        readonly property real originY: (height - 900 * pictureScale) / 2
        Repeater {
            // centre x, centre y, radius, light colour, dark colour
            model: [[1480, 80, 340, "#EDE7FA", "#2A2338"], [120, 860, 300, "#F0EBF7", "#221F29"],
                    [1300, 820, 160, "#B2EDE7FA", "#B22A2338"], [260, 120, 90, "#99EDE7FA", "#992A2338"]]
            Rectangle {
                required property var modelData
                readonly property real r: modelData[2] * backdrop.pictureScale
                x: backdrop.originX + modelData[0] * backdrop.pictureScale - r
                y: backdrop.originY + modelData[1] * backdrop.pictureScale - r
                width: 2 * r
                height: 2 * r
                radius: r
                color: Theme.dark ? modelData[4] : modelData[3]
            }
        }
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, frame.height + 48)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Item {
            id: frame
            readonly property real available: scroller.width - (wrapper.wide ? 80 : 48)
            width: wrapper.wide ? Math.min(980, available) : Math.min(450, available)
            height: wrapper.wide ? Math.max(body.implicitHeight + 80, brand.implicitHeight)
                                 : narrowColumn.implicitHeight
            x: (scroller.width - width) / 2
            y: Math.max(24, (scroller.contentHeight - height) / 2)

            // The card behind both halves (wide layout), with a soft shadow for its elevation.
            Repeater {
                model: wrapper.wide ? 4 : 0
                Rectangle {
                    required property int index
                    anchors.fill: parent
                    anchors.margins: -index * 2
                    anchors.topMargin: -index * 2 + 4
                    radius: 20 + index * 2
                    color: Qt.rgba(0.13, 0.11, 0.16, 0.035)
                }
            }
            Rectangle {
                anchors.fill: parent
                visible: wrapper.wide
                radius: Theme.radiusFab
                color: Theme.surface
            }

            Column {
                id: narrowColumn
                width: parent.width
                visible: !wrapper.wide
                AuthLogo {
                    objectName: "pageLogo"
                    anchors.horizontalCenter: parent.horizontalCenter
                    logoHeight: wrapper.short_ ? 90 : 130
                }
                Item { width: 1; height: wrapper.short_ ? 24 : 48 }
                Item {
                    id: narrowBodySlot
                    width: parent.width
                    height: body.implicitHeight
                }
            }

            Item {
                id: wideBodySlot
                visible: wrapper.wide
                width: parent.width / 2
                height: parent.height
                // The body sits at the start side (the right in right-to-left layout).
                anchors.left: parent.left
            }

            Loader {
                id: brand
                active: wrapper.wide
                visible: active
                width: parent.width / 2
                height: parent.height
                anchors.right: parent.right
                source: "BrandPanel.qml"
                onLoaded: item.roundLeft = Qt.binding(() => wrapper.LayoutMirroring.enabled)
            }

            Column {
                id: body
                parent: wrapper.wide ? wideBodySlot : narrowBodySlot
                width: wrapper.wide ? parent.width - 96 : parent.width
                x: wrapper.wide ? 48 : 0
                y: wrapper.wide ? Math.max(40, (parent.height - implicitHeight) / 2) : 0
                spacing: 0
                Item {
                    id: headerSlot
                    width: parent.width
                    height: childrenRect.height
                }
                Item { width: 1; height: 20 }
                Item {
                    id: formSlot
                    width: parent.width
                    height: childrenRect.height
                }
                Item { width: 1; height: 10 }
                AuthFooter {
                    kind: wrapper.footer
                    enabled: wrapper.interactive
                }
            }
        }
    }

    IconButton {
        objectName: "backButton"
        visible: wrapper.backButton && App.navigator.stack.length > 1
        // The back arrow points towards the start side.
        iconName: App.layoutDirection === Qt.RightToLeft ? "arrow_forward" : "arrow_back"
        tooltip: "بازگشت"
        // Top right corner of the window, whatever the layout direction.
        LayoutMirroring.enabled: false
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: Theme.spacingSmall
        anchors.rightMargin: Theme.spacingSmall
        onClicked: App.navigator.maybePop()
    }

    // Shown after the first frame, once the route has handed its arguments over.
    Timer {
        id: messageTimer
        interval: 0
        onTriggered: {
            const message = AuthHelpers.screenMessage(wrapper.routeArguments);
            if (message.length > 0)
                App.dialogs.showMessageDialog(message);
        }
    }
    Component.onCompleted: messageTimer.start()
}
