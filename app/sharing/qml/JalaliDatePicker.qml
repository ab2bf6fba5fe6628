pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Abrinak

// The Persian (Jalali) calendar date picker: one month at a time, Saturday first,
// Persian names and digits, Fridays in red, today ringed, days outside the range
// disabled. Keyboard: arrows move by a day or a week (in the page's direction),
// Page Up / Page Down by a month, Home / End to the month's ends, Enter picks,
// Escape cancels.
Popup {
    id: root
    objectName: "jalaliDatePicker"
    required property JalaliMonthModel model
    signal accepted()
    signal rejected()

    property bool _accepted: false
    readonly property bool rtl: App.layoutDirection === Qt.RightToLeft

    parent: Overlay.overlay
    modal: true
    focus: true
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 32 : 360, 360)
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Overlay.modal: Rectangle { color: Theme.barrier }

    onOpened: {
        _accepted = false;
        grid.forceActiveFocus();
    }
    onClosed: _accepted ? accepted() : rejected()

    function accept() {
        _accepted = true;
        close();
    }

    background: Rectangle {
        color: Theme.surface
        radius: Theme.radiusDialog
    }

    // Its ids make it at once rather than deferred: nothing derived replaces it.
    contentItem: ColumnLayout { // qmllint disable deferred-property-id
        objectName: "jalaliDatePickerContent"
        LayoutMirroring.enabled: root.rtl
        LayoutMirroring.childrenInherit: true
        spacing: 0

        // The picked day, in words.
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 84
            color: Theme.primary
            radius: Theme.radiusDialog
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: parent.radius; color: parent.color }
            Column {
                anchors.fill: parent
                anchors.margins: Theme.spacingLarge
                spacing: Theme.spacingXSmall
                Text {
                    width: parent.width
                    text: App.trans("انتخاب تاریخ")
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                    color: Qt.rgba(Theme.textOnPrimary.r, Theme.textOnPrimary.g, Theme.textOnPrimary.b, 0.8)
                    horizontalAlignment: Text.AlignLeft
                }
                Text {
                    objectName: "pickerSelectedText"
                    width: parent.width
                    text: root.model.selectedText
                    font.family: Theme.fontFamily
                    font.pixelSize: 22
                    font.weight: 700
                    color: Theme.textOnPrimary
                    horizontalAlignment: Text.AlignLeft
                    elide: Text.ElideRight
                }
            }
        }

        // The month and its neighbours.
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: Theme.spacingSmall
            IconButton {
                objectName: "pickerPreviousMonth"
                iconName: root.rtl ? "chevron_right" : "chevron_left"
                tooltip: "ماه قبل"
                enabled: root.model.canGoPrevious
                focusPolicy: Qt.NoFocus
                onClicked: root.model.previousMonth()
            }
            Text {
                objectName: "pickerMonthTitle"
                Layout.fillWidth: true
                text: root.model.title
                font.family: Theme.fontFamily
                font.pixelSize: 16
                font.weight: 600
                color: Theme.mainText
                horizontalAlignment: Text.AlignHCenter
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            IconButton {
                objectName: "pickerNextMonth"
                iconName: root.rtl ? "chevron_left" : "chevron_right"
                tooltip: "ماه بعد"
                enabled: root.model.canGoNext
                focusPolicy: Qt.NoFocus
                onClicked: root.model.nextMonth()
            }
        }

        // Weekday headers, Saturday first; Friday in red.
        Row {
            Layout.alignment: Qt.AlignHCenter
            Repeater {
                model: root.model.weekdayInitials
                delegate: Text {
                    required property string modelData
                    required property int index
                    width: grid.cellSize
                    height: 28
                    text: modelData
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                    font.weight: 600
                    color: index === 6 ? Theme.error : Theme.mutedText
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }

        Grid {
            id: grid
            objectName: "pickerGrid"
            readonly property real cellSize: Math.floor((root.width - 24) / 7)
            Layout.alignment: Qt.AlignHCenter
            columns: 7
            focus: true
            Accessible.role: Accessible.Table
            Accessible.name: root.model.title

            // In a right-to-left grid the next day is to the left.
            Keys.onLeftPressed: root.model.moveSelection(root.rtl ? 1 : -1)
            Keys.onRightPressed: root.model.moveSelection(root.rtl ? -1 : 1)
            Keys.onUpPressed: root.model.moveSelection(-7)
            Keys.onDownPressed: root.model.moveSelection(7)
            Keys.onPressed: (event) => {
                if (event.key === Qt.Key_PageUp) {
                    root.model.moveSelectionByMonths(-1);
                    event.accepted = true;
                } else if (event.key === Qt.Key_PageDown) {
                    root.model.moveSelectionByMonths(1);
                    event.accepted = true;
                } else if (event.key === Qt.Key_Home) {
                    root.model.selectMonthEdge(false);
                    event.accepted = true;
                } else if (event.key === Qt.Key_End) {
                    root.model.selectMonthEdge(true);
                    event.accepted = true;
                }
            }
            Keys.onReturnPressed: root.accept()
            Keys.onEnterPressed: root.accept()
            Keys.onSpacePressed: root.accept()

            Repeater {
                model: root.model
                delegate: Item {
                    id: cell
                    required property int index
                    required property string dayText
                    required property bool inMonth
                    required property bool isToday
                    required property bool isSelected
                    required property bool isHoliday
                    required property bool selectable
                    required property string accessibleName
                    objectName: "pickerDay"
                    width: grid.cellSize
                    height: grid.cellSize
                    Accessible.role: Accessible.Cell
                    Accessible.name: accessibleName
                    Accessible.selected: isSelected
                    Accessible.focusable: true

                    Rectangle {
                        anchors.centerIn: parent
                        width: Math.min(parent.width, parent.height) - 6
                        height: width
                        radius: width / 2
                        color: cell.isSelected ? Theme.primary : dayMouse.containsMouse && cell.selectable ? Theme.selectionTint : "transparent"
                        border.width: cell.isToday && !cell.isSelected ? 1.5 : 0
                        border.color: Theme.primary
                    }
                    Text {
                        anchors.centerIn: parent
                        text: cell.dayText
                        font.family: Theme.fontFamily
                        font.pixelSize: 14
                        font.weight: cell.isToday || cell.isSelected ? 700 : 400
                        color: cell.isSelected ? Theme.textOnPrimary
                             : !cell.selectable ? Qt.rgba(Theme.faintText.r, Theme.faintText.g, Theme.faintText.b, 0.5)
                             : cell.isHoliday ? Theme.error
                             : cell.inMonth ? Theme.mainText : Theme.faintText
                        opacity: cell.inMonth ? 1 : 0.55
                    }
                    MouseArea {
                        id: dayMouse
                        anchors.fill: parent
                        hoverEnabled: true
                        enabled: cell.selectable
                        cursorShape: Qt.PointingHandCursor
                        onClicked: {
                            root.model.selectCell(cell.index);
                            grid.forceActiveFocus();
                        }
                        onDoubleClicked: root.accept()
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: Theme.spacingMedium
            spacing: Theme.spacingSmall
            Item { Layout.fillWidth: true }
            AppTextButton {
                objectName: "pickerCancel"
                text: "لغو"
                onClicked: root.close()
            }
            AppTextButton {
                objectName: "pickerOk"
                text: "تایید"
                enabled: root.model.selectedCell >= 0 || root.model.selectedText.length > 0
                onClicked: root.accept()
            }
        }
    }
}
