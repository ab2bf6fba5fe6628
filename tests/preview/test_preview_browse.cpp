// The image and PDF previews in the running app against the local backend:
// next/previous through the pictures and PDFs of the listing the preview came
// from (its order, other kinds stepped over, off at the ends, the keyboard's
// place kept, right to left), and the PDF's zoom (keys, buttons, Ctrl+wheel,
// fit width and fit page, the level shown in order).
#include "support/app_test_main.h"
#include "support/app_window.h"
#include "auth/auth_state.h"
#include "core/navigator.h"
#include "core/preference_state.h"
#include "core/registry.h"
#include "core/text_helpers.h"
#include "drive/drive_state.h"
#include "drive/entry_cache.h"
#include "drive/file_page.h"
#include "drive/qml/file_list_actions.h"
#include "preview/file_preview_screen.h"
#include "preview/pdf_pages.h"
#include "support/sample_pdf.h"
#include "support/sample_pictures.h"
#include "support/screen_rig.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>
#include <QtQml/qqmlextensionplugin.h>
#include <cmath>

Q_IMPORT_QML_PLUGIN(AbrinakPlugin)

namespace {

DriveState *drive()
{
    return Registry::instance().get<DriveState>();
}

qint64 shownId(QQuickItem *page)
{
    return page->property("entry").toMap().value(QStringLiteral("id")).toLongLong();
}

} // namespace

class TestPreviewBrowse : public QObject
{
    Q_OBJECT
    ScreenRig rig;

    void shoot(const QString &name) { rig.screenshot(QStringLiteral("pdfnav-") + name); }

    /// The preview page once it shows this entry and its body has loaded.
    QQuickItem *previewShowing(qint64 id)
    {
        QQuickItem *page = nullptr;
        waitUntil([&] {
            // topPage: loaded, not covered, its push over.
            page = Navigator::instance()->currentRoute() == QStringLiteral("filePreview") ? topPage() : nullptr;
            return page && shownId(page) == id && rig.find(QStringLiteral("previewBody"));
        });
        return page && shownId(page) == id ? page : nullptr;
    }

    /// No page of a PDF is being rendered.
    bool rendersSettled()
    {
        return waitUntil([] {
            for (QQuickItem *item : findAllVisibleWithPrefix(QStringLiteral("pdfPage"))) {
                const QVariant status = item->property("status");
                if (status.isValid() && status.toInt() == 2) // Image.Loading
                    return false;
            }
            return true;
        });
    }

    void openFolderScreen(const FileEntry &folder)
    {
        drive()->cache()->keepIfUnknown(folder);
        Navigator::instance()->push(QStringLiteral("folder"), QVariantMap{{QStringLiteral("folderId"), folder.id}});
        QVERIFY(rig.settledOn(QStringLiteral("folder")));
        QVERIFY(waitUntil([&] {
            return drive()->activePage()->folderId() == folder.id && drive()->hasCurrentPage() && !drive()->isLoading();
        }));
    }

    void setDark(bool dark)
    {
        Registry::instance().get<PreferenceState>()->setThemeMode(dark ? PreferenceState::ThemeMode::dark
                                                                       : PreferenceState::ThemeMode::light);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(rig.start({.size = QSize(1280, 800), .activate = true}));
        QTRY_VERIFY(Registry::instance().get<AuthState>()->hasUser());
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->currentRoute(), QStringLiteral("/"), 15000);
        rig.window()->resize(1280, 800);
    }
    void cleanupTestCase() { rig.stop(); }
    void cleanup()
    {
        setDark(false);
        rig.window()->resize(1280, 800);
    }

    void nextAndPreviousFollowTheListing()
    {
        const FileEntry folder = rig.createFolder(QStringLiteral("گالری"));
        const qint64 first = rig.upload(QStringLiteral("a-first.png"), pngOfSize(640, 480), folder.id);
        const qint64 text = rig.upload(QStringLiteral("b-notes.txt"), QByteArray("not a picture"), folder.id);
        const qint64 pdf = rig.upload(QStringLiteral("c-report.pdf"), makePdf(2), folder.id);
        rig.createFolder(QStringLiteral("d-folder"), folder.id);
        const qint64 last = rig.upload(QStringLiteral("e-last.png"), pngOfSize(300, 900), folder.id);
        QVERIFY(first && text && pdf && last);
        drive()->setListingOrder(QStringLiteral("name"), QStringLiteral("asc"));
        openFolderScreen(folder);
        QTRY_COMPARE(drive()->entryIds().size(), 5);

        // Opened from its row, as a user does.
        rig.click(rig.waitFor(QStringLiteral("fileRow:%1").arg(first)));
        QQuickItem *page = previewShowing(first);
        QVERIFY(page);
        QQuickItem *next = rig.waitFor(QStringLiteral("previewNextEntry"));
        QQuickItem *previous = rig.waitFor(QStringLiteral("previewPreviousEntry"));
        QVERIFY(next && previous);
        QVERIFY(!previous->isEnabled());
        QVERIFY(next->isEnabled());
        QCOMPARE(next->property("accessibleName").toString(), QStringLiteral("فایل بعدی"));
        QCOMPARE(previous->property("accessibleName").toString(), QStringLiteral("فایل قبلی"));
        // Right to left: the listing runs toward the left, so "next" is on the left edge.
        QVERIFY(next->mapToScene({0, 0}).x() < rig.window()->width() / 2.0);
        QVERIFY(previous->mapToScene({0, 0}).x() > rig.window()->width() / 2.0);
        QTRY_VERIFY(rig.find(QStringLiteral("imageFilePreview")));

        auto title = [&] { return rig.find(QStringLiteral("previewTitle"))->property("text").toString(); };
        // The left arrow goes forward, stepping over the text file and the folder.
        QTest::keyClick(rig.window(), Qt::Key_Left);
        QVERIFY((page = previewShowing(pdf)));
        QTRY_VERIFY(rig.find(QStringLiteral("pdfPageView")));
        QVERIFY(title().contains(u"c-report.pdf"));
        QVERIFY(previous->isEnabled() && next->isEnabled());
        // In a browsed PDF the arrows step files; Page Down still turns its pages.
        QQuickItem *pdfPreview = rig.find(QStringLiteral("pdfFilePreview"));
        QTest::keyClick(rig.window(), Qt::Key_PageDown);
        QTRY_COMPARE(pdfPreview->property("currentPage").toInt(), 2);
        shoot(QStringLiteral("browse-pdf-1280"));
        rig.window()->resize(420, 800);
        QTest::qWait(300);
        shoot(QStringLiteral("browse-pdf-420"));
        rig.window()->resize(1280, 800);

        QTest::keyClick(rig.window(), Qt::Key_Left);
        QVERIFY((page = previewShowing(last)));
        QVERIFY(title().contains(u"e-last.png"));
        QTRY_VERIFY(!next->isEnabled()); // the end
        QVERIFY(previous->isEnabled());
        QTest::keyClick(rig.window(), Qt::Key_Left);
        QTest::qWait(200);
        QCOMPARE(shownId(page), last);
        setDark(true);
        shoot(QStringLiteral("browse-image-end-1280-dark"));
        rig.window()->resize(420, 800);
        QTest::qWait(300);
        shoot(QStringLiteral("browse-image-end-420-dark"));
        rig.window()->resize(1280, 800);
        setDark(false);

        // The right arrow and the button go back, to the start.
        QTest::keyClick(rig.window(), Qt::Key_Right);
        QVERIFY((page = previewShowing(pdf)));
        rig.click(previous);
        QVERIFY((page = previewShowing(first)));
        QTRY_VERIFY(!previous->isEnabled());
        QTest::keyClick(rig.window(), Qt::Key_Right);
        QTest::qWait(200);
        QCOMPARE(shownId(page), first);

        // From the keyboard on the buttons: the pressed one keeps the focus, and
        // at the end, where it turns off, the other one takes it.
        next->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(rig.window(), Qt::Key_Space);
        QVERIFY((page = previewShowing(pdf)));
        QTRY_VERIFY(next->hasActiveFocus());
        QTest::keyClick(rig.window(), Qt::Key_Return);
        QVERIFY((page = previewShowing(last)));
        QTRY_VERIFY(previous->hasActiveFocus());
        shoot(QStringLiteral("browse-focus-on-previous-1280"));
        // The arrows still step while a button has the focus.
        QTest::keyClick(rig.window(), Qt::Key_Right);
        QVERIFY((page = previewShowing(pdf)));

        // The listing reordered under the preview: the steps follow its new order.
        drive()->setListingOrder(QStringLiteral("name"), QStringLiteral("desc"));
        QVERIFY(waitUntil([&] {
            return !drive()->isLoading() && drive()->entryIds().indexOf(last) < drive()->entryIds().indexOf(first);
        }));
        QTest::keyClick(rig.window(), Qt::Key_Left);
        QVERIFY((page = previewShowing(first)));
        QTRY_VERIFY(!next->isEnabled());

        // Escape returns to the folder; a file of another kind shows no steps.
        QTest::keyClick(rig.window(), Qt::Key_Escape);
        QVERIFY(rig.settledOn(QStringLiteral("folder")));
        rig.click(rig.waitFor(QStringLiteral("fileRow:%1").arg(text)));
        QVERIFY((page = previewShowing(text)));
        QVERIFY(!rig.find(QStringLiteral("previewNextEntry")));
        QTest::keyClick(rig.window(), Qt::Key_Escape);
        QVERIFY(rig.settledOn(QStringLiteral("folder")));
        drive()->setListingOrder(QStringLiteral("updatedAt"), QStringLiteral("desc"));
    }

    void nextReachesRowsNotLoadedYet()
    {
        // More pictures than a page of the listing: the rows after the first
        // page wait for theirs, and a step into them fetches it.
        const FileEntry folder = rig.createFolder(QStringLiteral("many"));
        const int perPage = 25;
        QList<qint64> ids;
        for (int i = 1; i <= perPage + 2; ++i)
            ids.append(rig.upload(QStringLiteral("p%1.png").arg(i, 2, 10, QLatin1Char('0')), pngOfSize(8, 8), folder.id));
        QVERIFY(!ids.contains(0));
        drive()->setListingOrder(QStringLiteral("name"), QStringLiteral("asc"));
        openFolderScreen(folder);
        QTRY_COMPARE(drive()->entryIds().size(), perPage + 2);
        QVERIFY(drive()->entryIds().last() < 0); // not loaded yet
        const qint64 lastLoaded = ids[perPage - 1];
        QCOMPARE(drive()->entryIds().indexOf(lastLoaded), perPage - 1);

        // Opened as a tap on its row does.
        FileListActions::instance()->open(lastLoaded, false);
        QQuickItem *page = previewShowing(lastLoaded);
        QVERIFY(page);
        QQuickItem *next = rig.waitFor(QStringLiteral("previewNextEntry"));
        QVERIFY(next && next->isEnabled());
        QTest::keyClick(rig.window(), Qt::Key_Left);
        QVERIFY((page = previewShowing(ids[perPage])));
        QTest::keyClick(rig.window(), Qt::Key_Left);
        QVERIFY((page = previewShowing(ids[perPage + 1])));
        QTRY_VERIFY(!next->isEnabled());
        QTest::keyClick(rig.window(), Qt::Key_Escape);
        QVERIFY(rig.settledOn(QStringLiteral("folder")));
        drive()->setListingOrder(QStringLiteral("updatedAt"), QStringLiteral("desc"));
    }

    void pdfZoom()
    {
        const FileEntryPtr entry = rig.uploadEntry(QStringLiteral("zoom.pdf"), makePdf(3), std::nullopt);
        QVERIFY(entry);
        Navigator::instance()->pushAndClear(QStringLiteral("/"));
        QVERIFY(FilePreviewScreen::open(Navigator::instance(), *entry));
        QVERIFY(previewShowing(entry->id));
        QQuickItem *view = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((view = rig.find(QStringLiteral("pdfPageView"))) != nullptr, 15000);
        QQuickItem *pdf = rig.find(QStringLiteral("pdfFilePreview"));
        QQuickItem *level = rig.find(QStringLiteral("pdfZoomLevel"));
        QQuickItem *zoomIn = rig.find(QStringLiteral("pdfZoomIn"));
        QQuickItem *zoomOut = rig.find(QStringLiteral("pdfZoomOut"));
        QQuickItem *fitWidth = rig.find(QStringLiteral("pdfFitWidth"));
        QQuickItem *fitPage = rig.find(QStringLiteral("pdfFitPage"));
        QVERIFY(level && zoomIn && zoomOut && fitWidth && fitPage);
        // Every control names itself for screen readers.
        for (QQuickItem *button : {zoomIn, zoomOut, fitWidth, fitPage})
            QVERIFY(!button->property("accessibleName").toString().isEmpty());
        QCOMPARE(zoomIn->property("accessibleName").toString(), QStringLiteral("بزرگ نمایی"));
        QCOMPARE(zoomOut->property("accessibleName").toString(), QStringLiteral("کوچک نمایی"));

        auto scale = [&] { return pdf->property("currentScale").toDouble(); };
        auto pageItem = [&] { return rig.find(QStringLiteral("pdfPage%1").arg(pdf->property("currentPage").toInt() - 1)); };
        auto levelText = [&] { return level->property("text").toString(); };
        // The level reads "N%" as one isolated run, so it keeps its order in the
        // right-to-left window.
        auto levelShows = [&](double s) { return levelText() == isolate(QString::number(std::lround(s * 100)) + u'%'); };
        QTRY_VERIFY(pageItem());
        const double fitted = scale();
        QCOMPARE(pdf->property("zoomMode").toString(), QStringLiteral("page"));
        QVERIFY(fitPage->property("checked").toBool() && !fitWidth->property("checked").toBool());
        QVERIFY(levelShows(fitted));
        // Fitted whole: the page's height fills the room below the toolbar.
        const double room = view->height() - pdf->property("pageTop").toDouble() - 8;
        QVERIFY(std::abs(pageItem()->height() - room) <= 1.5);
        shoot(QStringLiteral("zoom-fit-page-1280"));

        // Keys: a step of the ladder up and down from the fitted scale.
        QTest::keyClick(rig.window(), Qt::Key_Plus, Qt::ControlModifier);
        QTRY_COMPARE(scale(), pdf_pages::stepScale(fitted, 1));
        QCOMPARE(pdf->property("zoomMode").toString(), QStringLiteral("custom"));
        QVERIFY(levelShows(scale()));
        QVERIFY(!fitPage->property("checked").toBool());
        QTRY_VERIFY(pageItem()->height() > room + 10);
        QTest::keyClick(rig.window(), Qt::Key_Minus, Qt::ControlModifier);
        QTest::keyClick(rig.window(), Qt::Key_Minus, Qt::ControlModifier);
        QTRY_COMPARE(scale(), pdf_pages::stepScale(pdf_pages::stepScale(fitted, 1), -2));
        // The buttons do the same.
        const double before = scale();
        rig.click(zoomIn);
        QTRY_COMPARE(scale(), pdf_pages::stepScale(before, 1));
        rig.click(zoomOut);
        QTRY_COMPARE(scale(), before);

        // Fit width: the page spans the view; Down scrolls inside it, Page Down
        // turns to the next page, which starts at its top.
        rig.click(fitWidth);
        QTRY_COMPARE(pdf->property("zoomMode").toString(), QStringLiteral("width"));
        QVERIFY(fitWidth->property("checked").toBool() && !fitPage->property("checked").toBool());
        QTRY_VERIFY(std::abs(pageItem()->width() - (view->width() - 16)) <= 1.5);
        QVERIFY(levelShows(scale()));
        shoot(QStringLiteral("zoom-fit-width-1280"));
        QQuickItem *flick = rig.find(QStringLiteral("pdfPageFlick0"));
        QVERIFY(flick);
        rig.click(fitWidth); // a second click keeps the fit
        QTRY_VERIFY(fitWidth->property("checked").toBool());
        pdf->forceActiveFocus();
        QTest::keyClick(rig.window(), Qt::Key_Down);
        QTRY_VERIFY(flick->property("contentY").toDouble() > 0);
        QCOMPARE(pdf->property("currentPage").toInt(), 1);
        QTest::keyClick(rig.window(), Qt::Key_PageDown);
        QTRY_COMPARE(pdf->property("currentPage").toInt(), 2);
        QQuickItem *second = nullptr;
        QTRY_VERIFY((second = rig.find(QStringLiteral("pdfPageFlick1"))) != nullptr);
        QCOMPARE(second->property("contentY").toDouble(), 0.0);
        rig.window()->resize(420, 800);
        QTest::qWait(300);
        QTRY_VERIFY(std::abs(pageItem()->width() - (view->width() - 16)) <= 1.5);
        shoot(QStringLiteral("zoom-fit-width-420"));
        rig.window()->resize(1280, 800);

        // Ctrl+wheel zooms around the pointer: the spot of the page under it stays.
        rig.click(fitPage);
        QTRY_COMPARE(pdf->property("zoomMode").toString(), QStringLiteral("page"));
        QQuickItem *shownPage = pageItem();
        // (Across the middle: a page narrower than the view stays centred.)
        const QPointF spot = shownPage->mapToScene(QPointF(shownPage->width() * 0.5, shownPage->height() * 0.3));
        const QPointF onPage(0.5, 0.3);
        const double wheelFrom = scale();
        QWheelEvent wheel(spot, rig.window()->mapToGlobal(spot), QPoint(), QPoint(0, 240), Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(rig.window(), &wheel);
        QTRY_VERIFY(scale() > wheelFrom * 1.4);
        QVERIFY(std::abs(scale() - pdf_pages::scaleBy(wheelFrom, 1.44)) < 1e-6);
        const QPointF after = shownPage->mapToScene(QPointF(onPage.x() * shownPage->width(), onPage.y() * shownPage->height()));
        QVERIFY2((after - spot).manhattanLength() < 4, qPrintable(QStringLiteral("moved to %1,%2 from %3,%4")
                     .arg(after.x()).arg(after.y()).arg(spot.x()).arg(spot.y())));
        // A plain wheel does not zoom.
        QWheelEvent plain(spot, rig.window()->mapToGlobal(spot), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        const double kept = scale();
        QCoreApplication::sendEvent(rig.window(), &plain);
        QTest::qWait(100);
        QCOMPARE(scale(), kept);

        // At the top of the ladder the button turns off, and the page is rendered
        // within its pixel budget however large it is shown.
        for (int i = 0; i < 20; ++i)
            QTest::keyClick(rig.window(), Qt::Key_Equal, Qt::ControlModifier);
        QTRY_COMPARE(scale(), pdf_pages::maxScale);
        QVERIFY(rendersSettled());
        QVERIFY(!zoomIn->isEnabled());
        QVERIFY(zoomOut->isEnabled());
        const QSizeF rendered = pageItem()->property("sourceSize").toSizeF();
        QVERIFY(rendered.width() * rendered.height() <= pdf_pages::maxRenderPixels);
        QVERIFY(pageItem()->width() * pageItem()->height() > pdf_pages::maxRenderPixels);
        shoot(QStringLiteral("zoom-max-1280"));
        // 0 fits the page again.
        QTest::keyClick(rig.window(), Qt::Key_0);
        QTRY_COMPARE(pdf->property("zoomMode").toString(), QStringLiteral("page"));
        QTRY_COMPARE(scale(), fitted);
        setDark(true);
        shoot(QStringLiteral("zoom-fit-page-1280-dark"));
        // Closed while a page may still render: the app then ends at once, which
        // must not pull the document from under that render.
        Navigator::instance()->pop();
        QVERIFY(rig.settledOn(QStringLiteral("/")));
    }
};

ABRINAK_APP_TEST_MAIN(TestPreviewBrowse)
#include "test_preview_browse.moc"
