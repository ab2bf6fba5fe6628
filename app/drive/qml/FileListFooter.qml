import QtQuick
import Abrinak

// Below the entries: a spinner while a further page loads (not while saved rows
// wait for their fresh page), or the small error with a retry of that page
// (nothing after a lost connection).
Item {
    id: root
    readonly property string state_: DriveState.footerState
    implicitHeight: state_ === "spinner" ? 28 + 30 : state_ === "error" ? 85 + 20 : 0
    objectName: "listFooter"

    // Not bound (pragma ComponentBehavior: Bound): Qt 6.4's Loader cannot make a
    // bound component.
    // Made only while shown.
    Loader {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 10
        active: root.state_ === "spinner"
        sourceComponent: Spinner {
            objectName: "footerSpinner"
            size: 28
        }
    }
    Loader {
        anchors.fill: parent
        anchors.margins: Theme.spacingSnug
        active: root.state_ === "error"
        sourceComponent: ErrorIndicator {
            objectName: "footerError"
            small: true
            noInternet: DriveState.lastErrorNoInternet
            message: DriveState.lastErrorMessage
            hasRetry: true
            onRetryRequested: DriveState.loadNextPage()
        }
    }
}
