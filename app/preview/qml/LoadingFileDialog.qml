import QtQuick
import QtQuick.Controls
import Abrinak

// The download overlay's card: the file type picture, 15 px, and the name (18)
// over the progress bar and ":current of :total (:percentage%) loaded" (13).
Row {
    id: root
    objectName: "loadingFileDialog"
    readonly property PreviewDownload download: FilePreviewState.activeDownload
    spacing: 15

    FileTypeImage {
        anchors.verticalCenter: parent.verticalCenter
        type: root.download ? root.download.entryType : ""
        extension: root.download ? root.download.extension : ""
    }
    Column {
        anchors.verticalCenter: parent.verticalCenter
        width: 260
        spacing: Theme.spacingSmall
        Text {
            width: parent.width
            text: root.download ? App.displayName(root.download.entryName) : ""
            font.family: Theme.textFontFamily
            font.pixelSize: 18
            color: Theme.mainText
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignLeft
        }
        ProgressBar {
            objectName: "loadingFileProgress"
            width: parent.width
            from: 0
            to: 1
            value: root.download ? root.download.fraction : 0
            Accessible.name: progressText.text
        }
        Text {
            id: progressText
            objectName: "loadingFileProgressText"
            width: parent.width
            // The sizes and the percentage keep their order inside the sentence.
            text: root.download ? root.download.progressText : ""
            font.family: Theme.textFontFamily
            font.pixelSize: 13
            color: Theme.bodyText
            horizontalAlignment: Text.AlignLeft
        }
    }
}
