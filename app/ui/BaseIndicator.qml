import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Abrinak

// The empty and error states: a picture, a title, an optional subtitle and an
// optional "Try Again". The small form is one line with a retry icon button.
Item {
    id: root
    property string title
    property string subtitle
    /// Asset path, e.g. "assets/icons/no-connection.svg".
    property string imagePath
    /// "Try Again" is offered; it emits retryRequested.
    property bool hasRetry: false
    property bool small: false

    signal retryRequested()

    implicitWidth: small ? smallRow.implicitWidth : 320
    implicitHeight: small ? smallRow.implicitHeight : large.implicitHeight
    Accessible.role: Accessible.StaticText
    Accessible.name: App.trans(title) + (subtitle.length > 0 ? "، " + App.trans(subtitle) : "")

    ColumnLayout {
        id: large
        visible: !root.small
        anchors.fill: parent
        spacing: 0

        Item { Layout.fillHeight: true; Layout.preferredHeight: 1 }
        Image {
            objectName: "indicatorImage"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 74
            Layout.preferredHeight: 74
            source: root.imagePath.length > 0 ? "qrc:/" + root.imagePath : ""
            sourceSize.width: 74 * Screen.devicePixelRatio
            sourceSize.height: 74 * Screen.devicePixelRatio
            fillMode: Image.PreserveAspectFit
        }
        Item { Layout.preferredHeight: 32 }
        AppText {
            objectName: "indicatorTitle"
            Layout.fillWidth: true
            source: root.title
            textStyle: Theme.titleLargeStyle
            align: Text.AlignHCenter
            singleLine: false
        }
        Item { visible: root.subtitle.length > 0; Layout.preferredHeight: 10 }
        AppText {
            objectName: "indicatorSubtitle"
            visible: root.subtitle.length > 0
            Layout.fillWidth: true
            source: root.subtitle
            textStyle: Theme.bodySmallStyle
            align: Text.AlignHCenter
            singleLine: false
        }
        Item { Layout.fillHeight: true; Layout.preferredHeight: root.hasRetry ? 24 : 1 }
        RaisedButton {
            objectName: "indicatorRetry"
            visible: root.hasRetry
            Layout.fillWidth: true
            minimumHeight: 45
            topPadding: Theme.spacingSnug
            bottomPadding: Theme.spacingSnug
            iconName: "refresh"
            text: "Try Again"
            fontSize: 16
            onClicked: root.retryRequested()
        }
    }

    Row {
        id: smallRow
        visible: root.small
        anchors.centerIn: parent
        spacing: Theme.spacingXSmall
        AppText {
            anchors.verticalCenter: parent.verticalCenter
            source: root.subtitle.length > 0 ? root.subtitle : root.title
            textStyle: Theme.bodyMediumStyle
            width: Math.min(implicitWidth, root.width - 56)
        }
        IconButton {
            objectName: "indicatorRetrySmall"
            visible: root.hasRetry
            anchors.verticalCenter: parent.verticalCenter
            iconName: "refresh"
            tooltip: "Try Again"
            color: Theme.primary
            onClicked: root.retryRequested()
        }
    }
}
