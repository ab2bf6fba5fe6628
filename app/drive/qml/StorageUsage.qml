import QtQuick
import QtQuick.Controls
import Abrinak

// The storage usage: a bar of the used share and "used / available", wrapped
// to the width it is given.
Column {
    id: root
    spacing: 7
    objectName: "storageUsage"
    Accessible.role: Accessible.ProgressBar
    Accessible.name: usage.text
    /// A size kept on one line with its unit, in its own direction.
    function unbroken(size: string): string {
        return App.isolate(size.replace(/ /g, "\u00a0"));
    }

    ProgressBar {
        width: parent.width
        from: 0
        to: 1
        value: SpaceUsageState.usedPercentage / 100
    }
    Text {
        // Wraps at the start side rather than spilling over the card's edge:
        // the figures of a large account do not fit one line of the sidebar.
        id: usage
        objectName: "storageUsageText"
        width: parent.width
        text: App.trans("استفاده شده: :used / در دسترس: :available",
                        { used: root.unbroken(SpaceUsageState.usedText), available: root.unbroken(SpaceUsageState.availableText) })
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignLeft
        font.family: Theme.fontFamily
        font.pixelSize: Theme.bodySmall
        color: Theme.faintText
    }
}
