import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Abrinak

// Every transfer of the queue in the sections downloads, uploads and offline,
// with a progress ring, the status text and a close button per row.
Page {
    id: root
    // The page's name for screen readers.
    title: App.trans("انتقال فایل ها")
    Accessible.name: title
    property var routeArguments
    objectName: "TransfersScreen"
    background: Rectangle { color: Theme.background }

    header: AppBar {
        title: "انتقال فایل ها"
    }

    readonly property Component sectionHeader: Qt.createComponent("TransferSectionHeader.qml")

    TransfersModel {
        id: transfers
    }

    ResponsiveBody {
        anchors.fill: parent
        maxWidth: 960

        ListView {
            id: list
            clip: true
            model: transfers
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            section.property: "sectionTitle"
            section.criteria: ViewSection.FullString
            // Made from its own file: see TransferSectionHeader.qml.
            section.delegate: root.sectionHeader

            // Not bound (pragma ComponentBehavior: Bound): Qt 6.4's views cannot make a
            // bound section header, so the rows read the file's ids unbound.
            // qmllint disable unqualified
            delegate: ItemDelegate {
                id: row
                objectName: "transferRow:" + row.section + ":" + row.name
                required property string key
                required property string section
                required property string sectionTitle
                required property string name
                required property string status
                required property real progress
                required property string statusText

                width: ListView.view.width
                height: 64
                hoverEnabled: true
                focusPolicy: Qt.StrongFocus
                onClicked: if (row.status !== "completed") transfers.activate(row.key)
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                // Read as the file's name, then the direction, the status and the progress.
                Accessible.name: App.displayName(row.name)
                AccessibleControl {
                    role: Accessible.ListItem
                    name: App.displayName(row.name)
                    description: App.trans(row.sectionTitle) + "، " + row.statusText
                    value: Math.round(row.progress * 100) + "%"
                    pressable: row.status !== "completed"
                    onPressAction: row.clicked()
                }
                background: Rectangle {
                    color: row.down ? Theme.pressWash : row.visualFocus ? Theme.selectionTint
                                                      : row.hovered ? Theme.hoverWash : "transparent"
                    FocusRing { shown: row.visualFocus; radius: 0 }
                }

                contentItem: RowLayout {
                    spacing: Theme.spacingSmall
                    Item {
                        Layout.preferredWidth: 40
                        Layout.fillHeight: true
                        TransferRing {
                            anchors.centerIn: parent
                            value: row.progress
                            color: row.status === "error" ? Theme.error : Theme.primary
                            iconName: row.status === "paused" ? "play_arrow"
                                    : row.status === "completed" ? "check"
                                    : row.status === "error" ? "error_outline" : "pause"
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: Theme.spacingTiny
                        AppText {
                            Layout.fillWidth: true
                            source: App.displayName(row.name)
                            translate: false
                            readable: false
                            textStyle: Theme.titleSmallStyle
                        }
                        AppText {
                            Layout.fillWidth: true
                            source: row.statusText
                            translate: false
                            readable: false
                            size: Theme.bodySmall
                            color: row.status === "error" ? Theme.error : Theme.bodyText
                        }
                    }
                    IconButton {
                        objectName: "cancelTransfer"
                        iconName: "close"
                        accessibleName: App.trans("لغو :name", { name: App.displayName(row.name) })
                        onClicked: transfers.cancel(row.key)
                    }
                }
            }
            // qmllint enable unqualified
        }
    }

    // The empty state: icon, title and a message naming the app.
    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        visible: transfers.empty
        spacing: Theme.spacingMedium
        Icon {
            Layout.alignment: Qt.AlignHCenter
            name: "transfer-files"
            size: 120
            color: "transparent"
        }
        AppText {
            Layout.fillWidth: true
            source: "هیچ انتقال فعالی وجود ندارد"
            align: Text.AlignHCenter
            textStyle: Theme.titleMediumStyle
        }
        AppText {
            Layout.fillWidth: true
            source: App.trans("برای شروع انتقال فایل، روی دکمه آپلود یا دانلود در برنامه ") + App.appName + App.trans(" ضربه بزنید.")
            translate: false
            singleLine: false
            align: Text.AlignHCenter
            color: Theme.bodyText
        }
    }
}
