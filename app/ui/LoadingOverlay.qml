import QtQuick
import QtQuick.Controls
import Abrinak

// The app-wide loading overlay: a black barrier at 54% that ignores taps and,
// centred, a card with 15 px around the spinner and message (or the given child),
// at most 90% of the window wide. LoadingDialog holds the state and the back rule.
// A popup so that it covers open dialogs as well; it takes no key focus, so back
// keys still reach the navigator's guard.
Popup {
    id: root
    readonly property LoadingDialog loading: App.loading
    /// Right-to-left layout inside the overlay (popups sit outside the item tree).
    property bool rtl: App.layoutDirection === Qt.RightToLeft
    visible: loading.showing
    parent: Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    z: 100
    padding: 0
    modal: false
    focus: false
    closePolicy: Popup.NoAutoClose
    background: null
    enter: null
    exit: null

    // Its ids make it at once rather than deferred: nothing derived replaces it.
    contentItem: Item { // qmllint disable deferred-property-id
        LayoutMirroring.enabled: root.rtl
        LayoutMirroring.childrenInherit: true
        Rectangle {
            objectName: "loadingBarrier"
            anchors.fill: parent
            color: Theme.barrier
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.AllButtons
                hoverEnabled: true
                // Taps are swallowed; the mouse back button still goes through the guard.
                onPressed: mouse => {
                    if (mouse.button === Qt.BackButton)
                        App.navigator.maybePop();
                }
                onWheel: wheel => wheel.accepted = true
            }
        }

        Rectangle {
            id: card
            objectName: "loadingCard"
            anchors.centerIn: parent
            readonly property real maxWidth: root.width * 0.9
            width: Math.min(maxWidth, body.implicitWidth + 30)
            height: body.implicitHeight + 30
            radius: Theme.radiusCard
            color: Theme.surface

            Loader {
                id: body
                anchors.fill: parent
                anchors.margins: 15
                sourceComponent: root.loading.child ? root.loading.child as Component : defaultContent
            }
        }
    }

    // Made by the loader inside the popup's content item, so not bound to this file
    // (pragma ComponentBehavior: Bound; Qt 6.4's Loader cannot make a bound one):
    // it reads the card through the context it was made in.
    // qmllint disable unqualified
    Component {
        id: defaultContent
        Row {
            spacing: Theme.spacingRoomy
            Spinner {
                id: spinner
                size: 36
                anchors.verticalCenter: parent.verticalCenter
            }
            AppText {
                objectName: "loadingMessage"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, card.maxWidth - 30 - spinner.width - 20)
                source: root.loading.message
                textStyle: Theme.style(16, 400, Theme.bodyText)
            }
        }
    }
    // qmllint enable unqualified
}
