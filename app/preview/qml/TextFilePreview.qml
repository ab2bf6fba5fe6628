pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Abrinak

// Plain text, read as UTF-8 from the local copy or the preview address, on the surface,
// scrolling vertically. Not UTF-8: the generic card. A long file shows its first
// part with a note that the whole file opens in the default application.
Item {
    id: root
    objectName: "textFilePreview"
    property var entry
    readonly property bool loading: loader.loading
    readonly property bool failed: loader.failed
    readonly property bool truncated: loader.truncated
    readonly property string text: loader.text

    TextPreviewLoader {
        id: loader
        entry: root.entry
    }

    Spinner {
        anchors.centerIn: parent
        visible: root.loading
    }

    GenericFilePreview {
        anchors.fill: parent
        visible: !root.loading && root.failed
        entry: root.entry
    }

    Rectangle {
        anchors.fill: parent
        visible: !root.loading && !root.failed
        color: Theme.surface

        Rectangle {
            id: note
            objectName: "textTruncatedNote"
            visible: root.truncated
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            height: visible ? noteRow.implicitHeight + 16 : 0
            color: Theme.surfaceHighest
            Row {
                id: noteRow
                anchors.verticalCenter: parent.verticalCenter
                anchors.left: parent.left
                anchors.leftMargin: Theme.spacingLarge
                spacing: Theme.spacingMedium
                AppText {
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, note.width - openButton.width - 44)
                    source: "فقط بخش اول این فایل نمایش داده شده است. همه آن در برنامه پیش فرض باز می شود."
                    singleLine: false
                    size: 13
                }
                AppTextButton {
                    id: openButton
                    anchors.verticalCenter: parent.verticalCenter
                    text: "باز کردن در برنامه پیش فرض"
                    onClicked: FilePreviewState.openExternally(root.entry)
                }
            }
        }

        ScrollView {
            id: scroll
            anchors.top: note.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            clip: true
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
            TextArea {
                id: textArea
                objectName: "previewText"
                width: scroll.availableWidth
                // Each paragraph takes its own direction and starts at its own edge:
                // no mirroring and no alignment set here (the natural one per paragraph).
                LayoutMirroring.enabled: false
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                text: root.text
                font.family: Theme.textFontFamily
                font.pixelSize: 14
                color: Theme.mainText
                padding: Theme.spacingLarge
                background: null
                Accessible.name: root.entry ? root.entry.name : ""
                // Read-only text a screen reader can move through; Qt 6.4 marks it editable.
                AccessibleControl {
                    role: Accessible.EditableText
                    name: root.entry ? root.entry.name : ""
                    editable: false
                }
                // Later: setting a paragraph's direction is itself a change of the text.
                // The text edit sets its document's direction again on some changes.
                onTextChanged: Qt.callLater(ParagraphDirections.apply, textDocument)
                onWidthChanged: Qt.callLater(ParagraphDirections.apply, textDocument)
            }
        }
    }
}
