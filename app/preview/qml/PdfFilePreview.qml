import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Pdf
import Abrinak

// A PDF: pages side by side on dark grey, snapping to whole pages, rendered only
// when they come into view. Tapping a page slides the floating toolbar (page
// indicator, zoom, previous, next) in or out. Pages run left to right like the
// document, so the chevrons (and the arrow keys, when the screen does not use
// them to step through the folder) point where the pages are.
// Zoom: the page fitted whole (the start), fitted to the width, or a scale of
// the user's (Ctrl+plus/minus, Ctrl+wheel around the pointer, the toolbar);
// a page larger than the view scrolls inside its slot.
Item {
    id: root
    objectName: "pdfFilePreview"
    property var entry
    readonly property bool failed: loader.failed || _documentFailed
    property bool _documentFailed: false
    property bool toolbarVisible: true
    /// Left and right turn pages; the screen takes them for next/previous file.
    property bool arrowsTurnPages: true
    focus: true

    PdfZoom { id: zoom }
    /// The room a page fits into in its slot (below the toolbar, with margins).
    readonly property size pageRoom: Qt.size(Math.max(1, pageView.width - 16), Math.max(1, pageView.height - pageTop - 8))
    /// The shown page's scale (1 = printed size): what the toolbar shows and zoom steps from.
    readonly property real currentScale: {
        zoom.mode; zoom.scale;
        return ready ? zoom.scaleFor(doc.pagePointSize(_index), pageRoom) : 1;
    }
    readonly property string zoomMode: zoom.mode

    // After the first frame (the loader starts on the next turn of the event
    // loop), so that the screen shows before the download's overlay.
    PdfPreviewLoader {
        id: loader
        entry: root.entry
    }

    /// Owned by the preview state, which outlives the engine, not by this item: see `release`.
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
        doc = documentComponent.createObject(FilePreviewState.documentKeeper);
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

    /// The shown page's scrolling area: its delegate hands it in (null once gone).
    property Flickable _shownFlick: null
    function _currentFlick() { return _shownFlick; }
    // The point of the shown page under (px, py) of the view stays in place.
    // (The page's size follows the zoom at once: its bindings have run when
    // the change returns.)
    function _zoomAround(change, px: real, py: real) {
        const f = _currentFlick();
        if (!f) {
            change();
            return;
        }
        // As a share of the page, whose margins in its slot do not scale.
        const img = f.pagePicture;
        const ax = (f.contentX + px - img.x) / Math.max(1, img.width);
        const ay = (f.contentY + py - img.y) / Math.max(1, img.height);
        change();
        f.contentX = Math.max(0, Math.min(f.contentWidth - f.width, img.x + ax * img.width - px));
        f.contentY = Math.max(0, Math.min(f.contentHeight - f.height, img.y + ay * img.height - py));
    }
    function _fit(change) {
        change();
        // Fitted: from the page's top.
        const f = _currentFlick();
        if (f) {
            f.contentX = 0;
            f.contentY = 0;
        }
    }
    function zoomIn() { _zoomAround(() => zoom.zoomIn(currentScale), pageView.width / 2, pageView.height / 2); }
    function zoomOut() { _zoomAround(() => zoom.zoomOut(currentScale), pageView.width / 2, pageView.height / 2); }
    function fitWidth() { _fit(() => zoom.fitWidth()); }
    function fitPage() { _fit(() => zoom.fitPage()); }
    /// Up and down scroll a page larger than the view, else turn pages.
    function _scrollOrTurn(down: bool) {
        const f = _currentFlick();
        const step = 60;
        if (f && f.contentHeight > f.height) {
            const target = f.contentY + (down ? step : -step);
            if (down ? f.contentY < f.contentHeight - f.height : f.contentY > 0) {
                f.contentY = Math.max(0, Math.min(f.contentHeight - f.height, target));
                return;
            }
        }
        if (down)
            next();
        else
            previous();
    }

    Keys.onPressed: event => {
        if (!ready)
            return;
        const ctrl = event.modifiers & Qt.ControlModifier;
        const plain = event.modifiers === Qt.NoModifier || event.modifiers === Qt.KeypadModifier;
        if (ctrl && (event.key === Qt.Key_Plus || event.key === Qt.Key_Equal)) {
            zoomIn();
        } else if (ctrl && event.key === Qt.Key_Minus) {
            zoomOut();
        } else if (event.key === Qt.Key_0 && (ctrl || plain)) {
            fitPage();
        } else if (plain && event.key === Qt.Key_PageUp) {
            previous();
        } else if (plain && event.key === Qt.Key_PageDown) {
            next();
        } else if (plain && event.key === Qt.Key_Up) {
            _scrollOrTurn(false);
        } else if (plain && event.key === Qt.Key_Down) {
            _scrollOrTurn(true);
        } else if (plain && event.key === Qt.Key_Home) {
            goTo(0, true);
        } else if (plain && event.key === Qt.Key_End) {
            goTo(pageCount - 1, true);
        } else if (plain && arrowsTurnPages && event.key === Qt.Key_Left) {
            previous();
        } else if (plain && arrowsTurnPages && event.key === Qt.Key_Right) {
            next();
        } else {
            return;
        }
        event.accepted = true;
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
            // One page either side is rendered ahead while fitted whole; zoomed
            // pages are large, so only the shown one is.
            cacheBuffer: zoom.mode === "page" ? Math.max(0, width) : 0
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
                readonly property real scale: {
                    zoom.mode; zoom.scale;
                    return zoom.scaleFor(points, root.pageRoom);
                }
                readonly property size shown: zoom.shownSize(points, scale)
                readonly property bool shownPage: index === root._index
                onShownPageChanged: if (shownPage) root._shownFlick = pageFlick
                Component.onCompleted: if (shownPage) root._shownFlick = pageFlick
                ListView.onReused: {
                    pageFlick.contentX = 0;
                    pageFlick.contentY = 0;
                }

                Flickable {
                    id: pageFlick
                    objectName: "pdfPageFlick" + page.index
                    anchors.fill: parent
                    contentWidth: Math.max(width, page.shown.width + 16)
                    contentHeight: Math.max(height, root.pageTop + page.shown.height + 8)
                    boundsBehavior: Flickable.StopAtBounds
                    // Only a page larger than its slot scrolls; across, the page
                    // view turns pages unless the page is wider than the view.
                    interactive: contentWidth > width || contentHeight > height
                    clip: true
                    ScrollBar.vertical: ScrollBar { visible: pageFlick.contentHeight > pageFlick.height }
                    ScrollBar.horizontal: ScrollBar { visible: pageFlick.contentWidth > pageFlick.width }

                    /// The page's picture, for zooming around a point of it.
                    readonly property alias pagePicture: pageImage
                    PdfPageImage {
                        id: pageImage
                        objectName: "pdfPage" + page.index
                        x: (pageFlick.contentWidth - width) / 2
                        y: root.pageTop + Math.max(0, (pageFlick.contentHeight - root.pageTop - 8 - height) / 2)
                        document: root.doc
                        currentFrame: page.index
                        width: page.shown.width
                        height: page.shown.height
                        // Rendered at the size shown, within a pixel budget; the image
                        // loader multiplies by the screen's device pixel ratio.
                        sourceSize: zoom.renderSize(page.shown, Screen.devicePixelRatio)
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
                    // Inside the content, so Ctrl+wheel zooms before the page scrolls.
                    WheelHandler {
                        target: null
                        acceptedModifiers: Qt.ControlModifier
                        onWheel: event => {
                            if (event.angleDelta.y === 0)
                                return;
                            const p = pageView.mapFromItem(pageFlick.contentItem, point.position.x, point.position.y);
                            root._zoomAround(() => zoom.zoomByWheel(root.currentScale, event.angleDelta.y), p.x, p.y);
                        }
                    }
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
                    objectName: "pdfZoomOut"
                    iconName: "zoom_out"
                    color: Theme.previewText
                    tooltip: "کوچک نمایی"
                    enabled: zoom.canZoomOut(root.currentScale)
                    onClicked: root.zoomOut()
                }
                Text {
                    objectName: "pdfZoomLevel"
                    Layout.alignment: Qt.AlignVCenter
                    Layout.minimumWidth: 44
                    horizontalAlignment: Text.AlignHCenter
                    text: zoom.percentText(root.currentScale)
                    color: Theme.previewText
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                    Accessible.role: Accessible.StaticText
                    Accessible.name: App.trans("اندازه نمایش") + " " + text
                }
                IconButton {
                    objectName: "pdfZoomIn"
                    iconName: "zoom_in"
                    color: Theme.previewText
                    tooltip: "بزرگ نمایی"
                    enabled: zoom.canZoomIn(root.currentScale)
                    onClicked: root.zoomIn()
                }
                FitButton {
                    objectName: "pdfFitWidth"
                    holds: root.zoomMode === "width"
                    onChosen: root.fitWidth()
                    iconName: "width_full"
                    tooltip: "هم عرض صفحه"
                }
                FitButton {
                    objectName: "pdfFitPage"
                    holds: root.zoomMode === "page"
                    onChosen: root.fitPage()
                    iconName: "fit_screen"
                    tooltip: "کل صفحه"
                }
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

    // A fit the toolbar offers: checked while it holds.
    component FitButton: IconButton {
        id: fitButton
        required property bool holds
        signal chosen()
        color: Theme.previewText
        checkable: true
        checked: holds
        onClicked: {
            chosen();
            // A click toggles; whether the fit holds decides.
            checked = Qt.binding(() => fitButton.holds);
        }
        background: Rectangle {
            radius: width / 2
            color: fitButton.checked ? Qt.rgba(Theme.previewText.r, Theme.previewText.g, Theme.previewText.b, 0.18)
                 : fitButton.hovered || fitButton.visualFocus ? Theme.hoverWash : "transparent"
            border.width: fitButton.visualFocus ? 2 : 0
            border.color: Theme.primary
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
