import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Abrinak

// The update entry of the drawer (dense: false) and the sidebar (dense: true):
// spinner while checking, the versions, a "new" label when an update is out.
// A tap emits tapped() (the drawer closes itself) and then checks by hand.
ItemDelegate {
    id: root
    objectName: "updateMenuTile"
    /// The sidebar's compact form.
    property bool dense: false
    signal tapped()

    readonly property bool available: UpdateState.updateAvailable
    readonly property string titleText: available ? "بهروزرسانی برنامه" : "بررسی بهروزرسانی"

    implicitHeight: dense ? 52 : 64
    leftPadding: Theme.spacingLarge
    rightPadding: Theme.spacingLarge
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.name: App.trans(titleText)
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    AccessibleControl {
        role: Accessible.Button
        name: App.trans(root.titleText)
        description: UpdateState.currentVersion + (root.available ? " → " + UpdateState.latestVersion : "")
        pressable: true
        onPressAction: root.clicked()
    }
    background: Rectangle {
        radius: Theme.radiusCard
        color: root.down ? Theme.pressWash : root.visualFocus ? Theme.selectionTint : root.hovered ? Theme.hoverWash : "transparent"
        FocusRing { shown: root.visualFocus; radius: 16 }
    }
    onClicked: {
        root.tapped();
        UpdateState.checkForUpdatesManuallyLater();
    }

    // Its ids make it at once rather than deferred: nothing derived replaces it.
    contentItem: RowLayout { // qmllint disable deferred-property-id
        spacing: Theme.spacingMedium
        Item {
            Layout.preferredWidth: 24
            Layout.preferredHeight: 24
            Spinner {
                anchors.centerIn: parent
                visible: UpdateState.checking
                size: Theme.iconSizeSmall
            }
            MaterialIcon {
                anchors.centerIn: parent
                visible: !UpdateState.checking
                name: "system_update"
                size: root.dense ? 20 : 24
                color: root.available ? Theme.primary : Theme.mainText
            }
            Rectangle {
                visible: !UpdateState.checking && root.available
                width: 8
                height: 8
                radius: 4
                color: Theme.error
                anchors.top: parent.top
                anchors.right: parent.right
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 0
            AppText {
                Layout.fillWidth: true
                source: root.titleText
                readable: false
                size: root.dense ? 13 : 14
                weight: root.available ? 700 : 500
                color: root.available ? Theme.primary : Theme.mainText
            }
            AppText {
                objectName: "updateTileVersions"
                Layout.fillWidth: true
                source: "\u2066" + UpdateState.currentVersion
                        + (root.available ? "  →  " + UpdateState.latestVersion : "") + "\u2069"
                translate: false
                readable: false
                size: Theme.bodySmall
                color: Theme.bodyText
            }
        }
        Rectangle {
            visible: root.available
            Layout.alignment: Qt.AlignVCenter
            implicitWidth: newLabel.implicitWidth + 14
            implicitHeight: 20
            radius: 10
            color: Theme.primary
            AppText {
                id: newLabel
                anchors.centerIn: parent
                source: "جدید"
                size: Theme.labelSmall
                color: Theme.textOnPrimary
            }
        }
    }
}
