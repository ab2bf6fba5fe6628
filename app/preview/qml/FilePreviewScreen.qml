import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Abrinak

// One file shown inside the app: a black app bar (back, the name, open in the
// default application, more) over the preview chosen by the entry's type.
Page {
    id: root
    objectName: "FilePreviewScreen"
    // The page's name for screen readers: the file shown.
    Accessible.name: App.displayName(shownName)
    /// {"entryId", "entry": the entry JSON's variant form}; without an entry the
    /// screen shows the "no preview" card and offers no actions.
    property var routeArguments
    /// The entry shown: the route's, then the one stepped to with next/previous.
    property var entry: routeArguments && routeArguments.entry ? routeArguments.entry : null
    readonly property string kind: entry ? FilePreviewState.previewKindOf(entry) : "generic"
    /// The name in the app bar: the cache's, which a rename from "more" changes.
    property string shownName: entry ? entry.name : ""

    // Next and previous: the pictures and PDFs of the listing the preview was
    // opened from, in its order. In a right-to-left window the listing reads
    // from right to left, so "next" lies to the left: the left arrow key and the
    // button on the left edge go forward (mirrored in a left-to-right one).
    PreviewNeighbours {
        id: neighbours
        entry: root.entry ? root.entry : ({})
        onReached: (next, forward) => root._step(next, forward ? nextButton : previousButton)
    }
    readonly property bool browsing: neighbours.available && (kind === "image" || kind === "pdf")
    readonly property bool _rtl: App.layoutDirection === Qt.RightToLeft

    // A neighbour whose rows have not come yet is fetched first (PreviewNeighbours.reached).
    function showNext() {
        if (neighbours.nextEntry.id !== undefined)
            _step(neighbours.nextEntry, nextButton);
        else if (neighbours.hasNext)
            neighbours.reach(true);
    }
    function showPrevious() {
        if (neighbours.previousEntry.id !== undefined)
            _step(neighbours.previousEntry, previousButton);
        else if (neighbours.hasPrevious)
            neighbours.reach(false);
    }
    /// Shows another entry in place: its preview is made anew (its own loader,
    /// page, zoom). A step button that had the keyboard keeps it; at an end,
    /// where it turns off, the other one takes it.
    function _step(next, button) {
        const keyboardOnButton = button.activeFocus;
        body.active = false;
        entry = next;
        shownName = next.name;
        refreshName();
        body.active = true;
        if (keyboardOnButton) {
            const other = button === nextButton ? previousButton : nextButton;
            (button.enabled ? button : other.enabled ? other : body.item).forceActiveFocus(Qt.TabFocusReason);
        }
    }

    Keys.onPressed: event => {
        if (!root.browsing || event.modifiers !== Qt.NoModifier)
            return;
        const forward = root._rtl ? Qt.Key_Left : Qt.Key_Right;
        const back = root._rtl ? Qt.Key_Right : Qt.Key_Left;
        if (event.key === forward) {
            root.showNext();
            event.accepted = true;
        } else if (event.key === back) {
            root.showPrevious();
            event.accepted = true;
        }
    }

    function refreshName() {
        if (!entry)
            return;
        const known = DriveContextActions.entryData(Number(entry.id));
        if (known.name !== undefined)
            shownName = known.name;
    }
    Connections {
        target: DriveState
        function onEntriesUpdated(ids) { root.refreshName() }
    }
    // Deleted from its own "more": nothing is left to show, so the preview closes.
    Connections {
        target: DriveContextActions
        function onEntriesDeleted(ids) {
            if (!root.entry || App.navigator.currentRoute !== "filePreview")
                return;
            for (let i = 0; i < ids.length; ++i) {
                if (Number(ids[i]) === Number(root.entry.id)) {
                    App.navigator.pop();
                    return;
                }
            }
        }
    }

    onEntryChanged: if (entry) FilePreviewState.setCurrentEntry(entry)
    Component.onCompleted: if (entry) FilePreviewState.setCurrentEntry(entry)

    // The download overlay's card while a preview download runs.
    Binding {
        target: FilePreviewState
        property: "loadingFileDialog"
        value: loadingFileComponent
    }
    Component {
        id: loadingFileComponent
        LoadingFileDialog {}
    }

    background: Rectangle { color: Theme.previewBackground }

    header: ToolBar {
        objectName: "previewAppBar"
        implicitHeight: Theme.appBarHeight
        padding: 0
        leftPadding: Theme.spacingXSmall
        rightPadding: Theme.spacingXSmall
        background: Rectangle { color: Theme.previewBackground }

        RowLayout {
            anchors.fill: parent
            spacing: Theme.spacingXSmall
            IconButton {
                objectName: "previewBack"
                iconName: App.layoutDirection === Qt.RightToLeft ? "arrow_forward" : "arrow_back"
                color: Theme.previewText
                tooltip: "بازگشت"
                onClicked: App.navigator.maybePop()
            }
            Text {
                objectName: "previewTitle"
                Layout.fillWidth: true
                text: App.displayName(root.shownName)
                color: Theme.previewText
                font.family: Theme.fontFamily
                font.pixelSize: 16
                font.weight: 500
                elide: Text.ElideRight
                maximumLineCount: 1
                horizontalAlignment: Text.AlignLeft
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            IconButton {
                objectName: "openInExternalAppButton"
                iconName: "open_in_new"
                color: Theme.previewText
                tooltip: "باز کردن در برنامه پیش فرض"
                enabled: root.entry !== null
                onClicked: FilePreviewState.openExternally(root.entry)
            }
            IconButton {
                objectName: "moreOptionsButton"
                enabled: root.entry !== null
                iconName: "more_vert"
                color: Theme.previewText
                tooltip: "بیشتر"
                // The entry's context actions, without "preview" (it is shown already).
                onClicked: EntryActions.openContextSheet([root.entry.id], true)
            }
        }
    }

    Loader {
        id: body
        objectName: "previewBody"
        anchors.fill: parent
        focus: true
        sourceComponent: {
            switch (root.kind) {
            case "video": return videoPreview;
            case "image": return imagePreview;
            case "pdf": return pdfPreview;
            case "office": return officePreview;
            case "text": return textPreview;
            default: return genericPreview;
            }
        }
        onLoaded: if (!previousButton.activeFocus && !nextButton.activeFocus) (item as Item).forceActiveFocus()
    }

    // The step buttons, on the body's edges: previous where the listing came
    // from, next where it goes (see PreviewNeighbours above).
    component StepButton: IconButton {
        id: stepButton
        required property bool leftEdge
        anchors.verticalCenter: parent.verticalCenter
        x: leftEdge ? Theme.spacingSmall : parent.width - width - Theme.spacingSmall
        iconSize: Theme.iconSizeMedium
        color: Theme.previewText
        opacity: enabled ? 1 : 0.5
        background: Rectangle {
            radius: width / 2
            color: Theme.previewOverlay
            border.width: stepButton.visualFocus ? 2 : 1
            border.color: stepButton.visualFocus ? Theme.primary : Theme.previewOutline
        }
    }
    StepButton {
        id: previousButton
        objectName: "previewPreviousEntry"
        leftEdge: !root._rtl
        visible: root.browsing
        iconName: root._rtl ? "chevron_right" : "chevron_left"
        tooltip: "فایل قبلی"
        enabled: neighbours.hasPrevious
        onClicked: root.showPrevious()
    }
    StepButton {
        id: nextButton
        objectName: "previewNextEntry"
        leftEdge: root._rtl
        visible: root.browsing
        iconName: root._rtl ? "chevron_left" : "chevron_right"
        tooltip: "فایل بعدی"
        enabled: neighbours.hasNext
        onClicked: root.showNext()
    }

    // Qt 6.4's Loader cannot make components bound to this file (pragma
    // ComponentBehavior: Bound): the ones it makes here read the file's ids unbound.
    // qmllint disable unqualified
    Component { id: videoPreview; VideoFilePreview { entry: root.entry } }
    Component { id: imagePreview; ImageFilePreview { entry: root.entry } }
    // Arrow keys step through the listing while there is one; else they turn pages.
    Component { id: pdfPreview; PdfFilePreview { entry: root.entry; arrowsTurnPages: !root.browsing } }
    Component { id: officePreview; OfficeFilePreview { entry: root.entry } }
    Component { id: textPreview; TextFilePreview { entry: root.entry } }
    Component { id: genericPreview; GenericFilePreview { entry: root.entry } }
    // qmllint enable unqualified
}
