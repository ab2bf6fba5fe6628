pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Abrinak

// The two-segment switch of the sign-in page: by one-time code or by password.
// The selected segment carries no check mark.
Rectangle {
    id: root
    property bool passwordMode: false
    signal selected(bool passwordMode)

    implicitHeight: 44
    radius: height / 2
    color: "transparent"
    border.width: 1
    border.color: Theme.outline

    Row {
        anchors.fill: parent
        Repeater {
            model: [
                { label: "کد یکبار مصرف", icon: "sms_outlined", password: false },
                { label: "رمز عبور", icon: "password", password: true }
            ]
            delegate: AbstractButton {
                id: segment
                required property var modelData
                required property int index
                readonly property bool current: segment.modelData.password === root.passwordMode
                objectName: segment.modelData.password ? "passwordSegment" : "otpSegment"
                width: root.width / 2
                height: root.height
                enabled: root.enabled
                hoverEnabled: true
                focusPolicy: Qt.StrongFocus
                onClicked: root.selected(segment.modelData.password)
                Keys.onReturnPressed: if (enabled) clicked()
                Keys.onEnterPressed: if (enabled) clicked()
                Accessible.name: segment.modelData.label
                // Two segments of which one is on: radio buttons for screen readers.
                AccessibleControl {
                    role: Accessible.RadioButton
                    name: segment.modelData.label
                    checkable: true
                    checked: segment.current
                    pressable: true
                    onPressAction: if (segment.enabled) segment.clicked()
                }
                background: Rectangle {
                    anchors.fill: parent
                    anchors.margins: 1
                    radius: height / 2
                    color: segment.current ? Theme.selectionTint
                                           : segment.hovered ? Theme.primaryAlpha(0.05) : "transparent"
                    border.width: segment.visualFocus ? 2 : 0
                    border.color: Theme.primary
                }
                contentItem: Item {
                    Row {
                        anchors.centerIn: parent
                        spacing: Theme.spacingSmall
                        MaterialIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: segment.modelData.icon
                            size: Theme.iconSizeCompact
                            color: !segment.enabled ? Theme.faintText : segment.current ? Theme.primary : Theme.mutedText
                        }
                        AppText {
                            anchors.verticalCenter: parent.verticalCenter
                            source: segment.modelData.label
                            translate: false
                            readable: false
                            textStyle: Theme.style(14, segment.current ? 600 : 500,
                                                   !segment.enabled ? Theme.faintText
                                                                    : segment.current ? Theme.primary : Theme.mainText)
                        }
                    }
                }
            }
        }
    }
}
