import QtQuick
import Abrinak

// "No preview": a centred card, 100 to 300 wide, with the entry's small thumbnail,
// 5 px and its name, and 10 px below the notice; the content shrinks to fit.
Item {
    id: root
    objectName: "genericFilePreview"
    property var entry
    /// Extra content under the notice (the office preview's button).
    default property alias extra: extraColumn.data

    readonly property string _name: entry ? entry.name : ""

    ImagePreviewLoader {
        id: thumbLoader
        entry: root.entry && root.entry.type === "image" ? root.entry : ({})
    }

    AppCard {
        id: card
        anchors.centerIn: parent
        padding: Theme.spacingLarge
        width: Math.max(100, Math.min(300, root.width - 32, content.implicitWidth + 2 * padding))
        height: content.implicitHeight * content.scale + 2 * padding
        Accessible.role: Accessible.StaticText
        Accessible.name: root._name

        Column {
            id: content
            width: implicitWidth
            spacing: Theme.spacingSnug
            transformOrigin: Item.TopLeft
            scale: Math.min(1, (card.width - 2 * card.padding) / Math.max(1, implicitWidth))
            x: LayoutMirroring.enabled ? card.width - 2 * card.padding - implicitWidth * scale : 0

            // Columns do not mirror their children's places: each starts at the start side.
            Row {
                x: LayoutMirroring.enabled ? content.width - width : 0
                spacing: 5
                Item {
                    width: 50
                    height: 50
                    FileTypeImage {
                        anchors.centerIn: parent
                        visible: !thumb.visible
                        type: root.entry ? root.entry.type : ""
                        extension: root.entry && root.entry.extension ? root.entry.extension : ""
                    }
                    Image {
                        id: thumb
                        anchors.centerIn: parent
                        width: 30
                        height: 30
                        visible: status === Image.Ready
                        fillMode: Image.PreserveAspectCrop
                        sourceSize.width: 30
                        asynchronous: true
                        source: thumbLoader.source
                    }
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: App.displayName(root._name)
                    font.family: Theme.textFontFamily
                    font.pixelSize: 14
                    color: Theme.mainText
                }
            }
            AppText {
                objectName: "noPreviewText"
                x: LayoutMirroring.enabled ? content.width - width : 0
                width: implicitWidth
                source: "پیش نمایش فایل در دسترس نیست !"
            }
            Column {
                id: extraColumn
                x: LayoutMirroring.enabled ? content.width - width : 0
                spacing: Theme.spacingSnug
            }
        }
    }
}
