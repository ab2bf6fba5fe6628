import QtQuick
import QtQuick.Controls
import Abrinak

// The storage usage: a bar of the used share and "used / available", laid out
// left to right and scaled down to fit.
Column {
    id: root
    spacing: 7
    objectName: "storageUsage"
    Accessible.role: Accessible.ProgressBar
    Accessible.name: usage.text

    ProgressBar {
        width: parent.width
        from: 0
        to: 1
        value: SpaceUsageState.usedPercentage / 100
    }
    Item {
        width: parent.width
        height: usage.height * usage.scale
        LayoutMirroring.enabled: false
        Text {
            id: usage
            anchors.left: parent.left
            transformOrigin: Item.Left
            scale: implicitWidth > parent.width && implicitWidth > 0 ? parent.width / implicitWidth : 1
            text: App.trans("استفاده شده: :used / در دسترس: :available",
                            { used: App.isolate(SpaceUsageState.usedText), available: App.isolate(SpaceUsageState.availableText) })
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.bodySmall
            color: Theme.faintText
        }
    }
}
