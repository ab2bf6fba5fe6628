import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Pdf
import Abrinak

// A PDF: pages side by side on dark grey, snapping to whole pages, rendered only
// when they come into view. Tapping a page slides the floating toolbar (page
// indicator, previous, next) in or out. Pages run left to right like the
// document, so the arrows and chevrons point where the pages are.
Item {
    id: root
    objectName: "pdfFilePreview"
    property var entry
    readonly property bool failed: loader.failed || _documentFailed
    property bool _documentFailed: false
    property bool toolbarVisible: true
    focus: true

    // After the first frame (the loader starts on the next turn of the event
    // loop), so that the screen shows before the download's overlay.
    PdfPreviewLoader {
        id: loader
        entry: root.entry
    }

    /// Owned by the application, not by this item: see `release`.
    property PdfDocument doc: null
    readonly property bool ready: !failed && !loader.loading && doc !== null && doc.status === PdfDocument.Ready
    readonly property int pageCount: ready ? doc.pageCount : 0
    /// 1-based.
    readonly property int currentPage: _index + 1
    /// Pages start below the floating toolbar, so that it never hides the top
    /// of a page; the same whether it shows or not, so toggling it re-renders nothing.
    readonly property real pageTop: Theme.spacingMedium + Theme.previewToolbarHeight + Theme.spacingSmall
    property int _index: 0

    Component.onCompleted: {
        doc = documentComponent.createObject(Qt.application);
        if (loader.source.toString().length > 0)
            doc.source = loader.source;
    }
    Component.onDestruction: release()

    // A page that is being rendered when the screen closes reads the document
    // from the image reader's thread, and that render cannot be stopped. The
    // document goes once the pages are gone and such a render has had time to end.
    function release() {
        const d = doc;
        if (!d)
            return;
        pageView.model = 0;
        d.destroy(10000);
    }

    Component {
        id: documentComponent
        PdfDocument {}
    }
    Connections {
        target: loader
        function onSourceChanged() {
            if (root.doc && loader.source.toString().length > 0)
                root.doc.source = loader.source;
        }
    }
    Connections {
        target: root.doc
        function onStatusChanged() {
            if (root.doc.status === PdfDocument.Error)
                root._documentFailed = true;
        }
    }

    function goTo(index: int, animate: bool) {
        if (!ready || index < 0 || index >= pageCount)
            return;
        slide.stop();
        const target = index * pageView.width + pageView.originX;
        if (animate) {
            slide.from = pageView.contentX;
            slide.to = target;
            slide.start();
        } else {
            pageView.contentX = target;
        }
        _index = index;
    }
    function previous() { goTo(_index - 1, true); }
    function next() { goTo(_index + 1, true); }

    Keys.onPressed: event => {
        if (!ready)
            return;
        if (event.key === Qt.Key_Left || event.key === Qt.Key_PageUp) {
            previous();
            event.accepted = true;
        } else if (event.key === Qt.Key_Right || event.key === Qt.Key_PageDown) {
            next();
            event.accepted = true;
        }
    }

    GenericFilePreview {
        anchors.fill: parent
        visible: !root.ready
        entry: root.entry

        // Too large to download for a preview: the whole file goes to the default
        // application instead, when the user asks for it.
        AppText {
            objectName: "previewTooLargeNote"
            visible: loader.tooLarge
            source: "حجم این فایل برای پیش نمایش زیاد است."
            singleLine: false
            size: 13
        }
        FilledButton {
            objectName: "openTooLargeInDefaultAppButton"
            visible: loader.tooLarge
            text: "باز کردن در برنامه پیش فرض"
            fillWidth: false
            iconName: "open_in_new"
            Accessible.name: App.trans(text)
            onClicked: FilePreviewState.openExternally(root.entry)
        }
    }

    Rectangle {
        anchors.fill: parent
        visible: root.ready
        // The hidden toolbar slides above this area, over the screen's app bar:
        // clipped, so it neither shows there nor takes the app bar's clicks.
        clip: true
        color: Theme.previewPanel
        LayoutMirroring.enabled: false
        LayoutMirroring.childrenInherit: true

        ListView {
            id: pageView
            objectName: "pdfPageView"
            anchors.fill: parent
            orientation: ListView.Horizontal
            layoutDirection: Qt.LeftToRight
            snapMode: ListView.SnapOneItem
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            // One page either side is rendered ahead; the rest only when reached.
            cacheBuffer: Math.max(0, width)
            reuseItems: true
            model: root.pageCount
            onMovementEnded: root._index = Math.max(0, Math.min(root.pageCount - 1, Math.round((contentX - originX) / Math.max(1, width))))
            onWidthChanged: if (root.ready) positionViewAtIndex(root._index, ListView.Beginning)

            NumberAnimation {
                id: slide
                target: pageView
                property: "contentX"
                duration: 250
                easing.type: Easing.OutCubic
            }

            // Not bound (pragma ComponentBehavior: Bound): the field's Loader could not
            // make a bound suffix, so the file's components read its ids unbound.
            // qmllint disable unqualified
            delegate: Item {
                id: page
                required property int index
                width: pageView.width
                height: pageView.height
                readonly property size points: root.doc.pagePointSize(index)
                readonly property real fit: Math.min((width - 16) / Math.max(1, points.width),
                                                     (height - root.pageTop - 8) / Math.max(1, points.height))

                PdfPageImage {
                    objectName: "pdfPage" + page.index
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: root.pageTop + (page.height - root.pageTop - 8 - height) / 2
                    document: root.doc
                    currentFrame: page.index
                    width: Math.floor(page.points.width * page.fit)
                    height: Math.floor(page.points.height * page.fit)
                    // Rendered at the size shown; the image loader multiplies by the
                    // screen's device pixel ratio for scalable sources.
                    sourceSize.width: width
                    sourceSize.height: height
                    asynchronous: true
                    fillMode: Image.PreserveAspectFit
                    Accessible.role: Accessible.Graphic
                    Accessible.name: App.trans("صفحه") + " " + (page.index + 1)
                    Rectangle {
                        anchors.fill: parent
                        z: -1
                        color: Theme.previewText
                    }
                }
                TapHandler {
                    onTapped: root.toolbarVisible = !root.toolbarVisible
                }
            }
            // qmllint enable unqualified
        }

        Item {
            id: toolbar
            objectName: "pdfToolbar"
            x: Theme.spacingMedium
            width: parent.width - 2 * Theme.spacingMedium
            height: Theme.previewToolbarHeight
            y: root.toolbarVisible ? Theme.spacingMedium : -80
            enabled: root.toolbarVisible
            Behavior on y {
                NumberAnimation { duration: 250; easing.type: Easing.OutCubic }
            }

            Elevation {
                anchors.fill: parent
                elevation: 6
                radius: 14
            }
            // A blur of what lies below: the page view drawn at an eighth of the
            // size and stretched back over the bar.
            ShaderEffectSource {
                anchors.fill: parent
                anchors.margins: Theme.spacingTiny
                sourceItem: pageView
                sourceRect: Qt.rect(toolbar.x + 2, Math.max(0, toolbar.y) + 2, toolbar.width - 4, toolbar.height - 4)
                textureSize.width: Math.max(1, toolbar.width / 8)
                textureSize.height: Math.max(1, toolbar.height / 8)
                smooth: true
                live: true
                visible: toolbar.y > -toolbar.height
            }
            Rectangle {
                anchors.fill: parent
                radius: 14
                color: Theme.previewOverlay
                border.width: 1
                border.color: Theme.previewOutline
            }

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: Theme.spacingMedium
                spacing: 0

                AbstractButton {
                    id: indicator
                    objectName: "pdfPageIndicator"
                    Layout.alignment: Qt.AlignVCenter
                    implicitWidth: indicatorRow.implicitWidth + 12
                    implicitHeight: Theme.touchTarget
                    hoverEnabled: true
                    Accessible.name: App.trans("رفتن به صفحه")
                    onClicked: root.openGoToPage()
                    background: Rectangle {
                        radius: 8
                        color: indicator.hovered || indicator.visualFocus ? Qt.rgba(Theme.previewText.r, Theme.previewText.g, Theme.previewText.b, 0.08) : "transparent"
                    }
                    // Its ids make it at once rather than deferred: nothing derived replaces it.
                    contentItem: Row { // qmllint disable deferred-property-id
                        id: indicatorRow
                        spacing: 0
                        leftPadding: Theme.spacingCompact
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: root.currentPage
                            color: Theme.previewText
                            font.family: Theme.fontFamily
                            font.pixelSize: 14
                            font.weight: 600
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            visible: root.pageCount > 0
                            text: " / " + root.pageCount
                            color: Theme.previewMutedText
                            font.family: Theme.fontFamily
                            font.pixelSize: 13
                        }
                        Item { width: 3; height: 1 }
                        MaterialIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "arrow_drop_down"
                            size: Theme.iconSizeCompact
                            color: Theme.previewText
                        }
                    }
                }
                Item { Layout.fillWidth: true }
                IconButton {
                    objectName: "pdfPreviousPage"
                    iconName: "chevron_left"
                    color: Theme.previewText
                    tooltip: "صفحه قبل"
                    onClicked: root.previous()
                }
                IconButton {
                    objectName: "pdfNextPage"
                    iconName: "chevron_right"
                    color: Theme.previewText
                    tooltip: "صفحه بعد"
                    onClicked: root.next()
                }
                Item { implicitWidth: 4 }
            }
        }
    }

    function openGoToPage() {
        if (pageCount <= 0)
            return;
        goToDialog.open();
    }

    AppDialog {
        id: goToDialog
        objectName: "goToPageDialog"
        parent: Overlay.overlay
        titleText: "رفتن به صفحه"
        width: Math.min(parent ? parent.width - 48 : 360, 360)
        onAboutToShow: pageField.text = String(root.currentPage)
        onOpened: {
            pageField.selectAll();
            pageField.forceActiveFocus();
        }
        onClosed: root.forceActiveFocus()

        function go() {
            const target = loader.goToPageTarget(pageField.text, root.pageCount);
            close();
            if (target >= 0)
                root.goTo(target, false);
        }

        // Its ids make it at once rather than deferred: nothing derived replaces it.
        contentItem: Column { // qmllint disable deferred-property-id
            LayoutMirroring.enabled: goToDialog.rtl
            LayoutMirroring.childrenInherit: true
            spacing: Theme.spacingLarge
            AppTextField {
                id: pageField
                objectName: "goToPageField"
                width: parent.width
                translate: false
                floatingLabel: false
                hint: "شماره صفحه"
                englishDigits: true
                inputMethodHints: Qt.ImhDigitsOnly
                Accessible.name: "شماره صفحه"
                // Not bound (pragma ComponentBehavior: Bound): the field's Loader could not
                // make a bound suffix, so the file's components read its ids unbound.
                // qmllint disable unqualified
                suffix: Text {
                    text: "/ " + root.pageCount
                    color: Theme.mutedText
                    font.family: Theme.fontFamily
                    font.pixelSize: 16
                }
                // qmllint enable unqualified
                onAccepted: goToDialog.go()
            }
            Row {
                anchors.right: parent.right
                spacing: Theme.spacingSmall
                AppTextButton {
                    objectName: "goToPageCancel"
                    text: "انصراف"
                    translate: false
                    onClicked: goToDialog.close()
                }
                FilledButton {
                    objectName: "goToPageGo"
                    text: "برو"
                    translate: false
                    fillWidth: false
                    minimumHeight: 40
                    onClicked: goToDialog.go()
                }
            }
        }
    }
}
