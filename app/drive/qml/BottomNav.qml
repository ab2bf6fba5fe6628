pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Abrinak

// The narrow layout's bottom bar: five destinations on a rounded bar, 25 from
// the sides and 10 from the top and bottom. Its index follows the current route
// when that is a destination and keeps its value otherwise.
Item {
    id: root
    property int currentIndex: 0
    objectName: "bottomNav"
    implicitHeight: Theme.bottomBarHeight + 20
    height: implicitHeight

    function sync() {
        currentIndex = DriveNavigation.bottomIndex(App.navigator.currentRoute, currentIndex);
    }
    // Each page has its own bar: a new one starts where the bar below it stood,
    // that is at the nearest destination down the stack (a folder opened from
    // "فایل ها" keeps that item lit).
    Component.onCompleted: {
        const stack = App.navigator.stack;
        const routes = DriveNavigation.routes();
        for (let i = stack.length - 1; i >= 0; --i) {
            const found = routes.indexOf(stack[i]);
            if (found >= 0) {
                currentIndex = found;
                break;
            }
        }
        sync();
    }
    Connections {
        target: App.navigator
        function onStackChanged() { root.sync(); }
    }

    Rectangle {
        // The soft shadow: black at 10%, 3 down.
        x: bar.x - 1
        y: bar.y + 3
        width: bar.width + 2
        height: bar.height
        radius: 17
        color: Qt.rgba(0, 0, 0, 0.10)
    }
    Rectangle {
        id: bar
        anchors.fill: parent
        anchors.leftMargin: 25
        anchors.rightMargin: 25
        anchors.topMargin: Theme.spacingSnug
        anchors.bottomMargin: Theme.spacingSnug
        radius: Theme.radiusCard
        color: Theme.background
        border.color: Theme.outline
        border.width: 1

        Row {
            anchors.fill: parent
            Repeater {
                model: DriveDestinations.items
                delegate: AbstractButton {
                    id: item
                    required property var modelData
                    required property int index
                    readonly property bool current: root.currentIndex === index
                    readonly property color tint: current ? Theme.primary : Theme.mutedText
                    objectName: "bottom:" + modelData.route
                    width: bar.width / 5
                    height: bar.height
                    hoverEnabled: true
                    focusPolicy: Qt.StrongFocus
                    Accessible.name: App.trans(modelData.label)
                    AccessibleControl {
                        role: Accessible.PageTab
                        name: App.trans(item.modelData.label)
                        checkable: true
                        checked: item.current
                        pressable: true
                        onPressAction: item.clicked()
                    }
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    onClicked: {
                        root.currentIndex = index;
                        DriveNavigation.openBottomItem(index);
                    }
                    contentItem: Column {
                        anchors.centerIn: parent
                        spacing: Theme.spacingTiny
                        Item {
                            width: 30
                            height: 30
                            anchors.horizontalCenter: parent.horizontalCenter
                            MaterialIcon {
                                anchors.centerIn: parent
                                visible: item.modelData.assetName.length === 0
                                name: item.modelData.iconName
                                size: 30
                                color: item.tint
                            }
                            Icon {
                                anchors.centerIn: parent
                                visible: item.modelData.assetName.length > 0
                                name: item.modelData.assetName
                                size: 30
                                color: item.tint
                            }
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: App.trans(item.modelData.label)
                            font.family: Theme.fontFamily
                            font.pixelSize: 11
                            color: item.tint
                        }
                    }
                    background: Rectangle {
                        radius: Theme.radiusRow
                        color: item.hovered || item.visualFocus ? Theme.surfaceHighest : "transparent"
                        FocusRing { shown: item.visualFocus }
                    }
                }
            }
        }
    }
}
