import QtQuick
import Abrinak

// Below the entries: a spinner while a further page loads (not while saved rows
// wait for their fresh page), or the small error with a retry of that page
// (nothing after a lost connection).
Item {
    id: root
    readonly property string state_: FileListActions.footerState(DriveState.hasCurrentPage,
                                                                 DriveState.isLoading && !DriveState.showingSavedRows,
                                                                 DriveState.hasError, DriveState.lastErrorNoInternet)
    implicitHeight: state_ === "spinner" ? spinner.height + 30 : state_ === "error" ? 85 + 20 : 0
    objectName: "listFooter"

    Spinner {
        id: spinner
        objectName: "footerSpinner"
        visible: root.state_ === "spinner"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 10
        size: 28
    }
    ErrorIndicator {
        objectName: "footerError"
        visible: root.state_ === "error"
        anchors.fill: parent
        anchors.margins: 10
        small: true
        noInternet: DriveState.lastErrorNoInternet
        message: DriveState.lastErrorMessage
        retry: () => DriveState.loadNextPage()
    }
}
