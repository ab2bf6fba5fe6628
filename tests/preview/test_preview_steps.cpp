// The arithmetic behind next/previous and the PDF zoom: where an entry stands
// among the listing's pictures and PDFs, and the zoom's fits, steps, render
// budget and level text (hostile page sizes included: they come from the file).
#include "core/text_helpers.h"
#include "preview/pdf_pages.h"
#include "preview/pdf_zoom.h"
#include "preview/preview_neighbours.h"

#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <limits>

using preview_neighbours::Place;

// Checks the free functions of preview_neighbours and pdf_pages with fixed inputs, then PdfZoom,
// whose results are compared with those same functions. A slot ending in _data fills a table, and
// the slot of the same name runs once for each row of it. The slots share no state, so they can
// run alone or in another order. Within zoomModes the order matters, because a call starts from
// the mode the call before it left. Expected fits are worked out from pixelsPerPoint, while the
// ladder's steps are written as plain numbers.
class TestPreviewSteps : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void placeInTheListing_data()
    {
        QTest::addColumn<QList<qint64>>("ids");
        QTest::addColumn<qint64>("current");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("count");
        QTest::addColumn<qint64>("previous"); // 0: none
        QTest::addColumn<qint64>("next");
        // Odd ids are browsable (pictures, PDFs); even ones are other kinds.
        const QList<qint64> ids{2, 1, 4, 3, 6, 8, 5, 10};
        QTest::newRow("first, others stepped over") << ids << qint64(1) << 1 << 3 << qint64(0) << qint64(3);
        // The odd ids of the list are 1, 3, 5 in that order, so id 3 is number 2 of 3, between 1
        // and 5. Positions count from 1, which leaves 0 free for "has no place".
        QTest::newRow("middle") << ids << qint64(3) << 2 << 3 << qint64(1) << qint64(5);
        QTest::newRow("last, trailing others") << ids << qint64(5) << 3 << 3 << qint64(3) << qint64(0);
        // An entry that fails the filter gets position 0 and no neighbours, yet the count still
        // tells how many browsable ones the listing holds.
        QTest::newRow("not browsable itself") << ids << qint64(4) << 0 << 3 << qint64(0) << qint64(0);
        QTest::newRow("not in the listing") << ids << qint64(99) << 0 << 3 << qint64(0) << qint64(0);
        QTest::newRow("alone") << QList<qint64>{2, 7, 4} << qint64(7) << 1 << 1 << qint64(0) << qint64(0);
        QTest::newRow("empty listing") << QList<qint64>{} << qint64(7) << 0 << 0 << qint64(0) << qint64(0);
    }
    void placeInTheListing()
    {
        QFETCH(QList<qint64>, ids);
        QFETCH(qint64, current);
        const Place place = preview_neighbours::placeIn(ids, current, [](qint64 id) { return id % 2 == 1; });
        QTEST(place.position, "position");
        QTEST(place.count, "count");
        // previous and next are optional. Folding "none" into 0 loses nothing here, because no row
        // uses 0 as an id.
        QTEST(place.previous.value_or(0), "previous");
        QTEST(place.next.value_or(0), "next");
    }

    void waitingRows()
    {
        // Negative ids are rows whose page has not come yet.
        const QList<qint64> ids{-1, 5, -2, 7, 8, -3, -4};
        // The result is a row index, not an id; true looks after the current entry and false
        // before it. From 7 at index 3 the search passes 8, which is loaded, and stops at -3,
        // index 5. Backwards it stops at -2, index 2.
        QCOMPARE(preview_neighbours::waitingRowBeside(ids, 7, true), 5);
        QCOMPARE(preview_neighbours::waitingRowBeside(ids, 7, false), 2);
        QCOMPARE(preview_neighbours::waitingRowBeside(ids, 5, false), 0);
        QCOMPARE(preview_neighbours::waitingRowBeside({5, 7}, 7, true), -1);
        QCOMPARE(preview_neighbours::waitingRowBeside({5, 7}, 5, false), -1);
        // An entry that is not in the list gives -1 even though the list has waiting rows.
        QCOMPARE(preview_neighbours::waitingRowBeside(ids, 99, true), -1);
    }

    void browsableKinds()
    {
        QVERIFY(preview_neighbours::browsableKind(QStringLiteral("image")));
        QVERIFY(preview_neighbours::browsableKind(QStringLiteral("pdf")));
        for (const char *other : {"video", "text", "office", "generic", ""})
            QVERIFY(!preview_neighbours::browsableKind(QString::fromLatin1(other)));
    }

    void fitScales_data()
    {
        QTest::addColumn<QSizeF>("points");
        QTest::addColumn<QSizeF>("room");
        QTest::addColumn<bool>("width");
        QTest::addColumn<double>("scale");
        constexpr double ppp = pdf_pages::pixelsPerPoint;
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        const QSizeF a4(595, 842);
        // The smaller ratio decides: 400/595 is about 0.67 and 2000/842 about 2.38, so the width
        // limits. In the next row 1264/595 is about 2.12 and 660/842 about 0.78, so the height
        // does.
        QTest::newRow("A4, tall room: its width") << a4 << QSizeF(400, 2000) << false << 400 / (595 * ppp);
        QTest::newRow("A4, wide room: its height") << a4 << QSizeF(1264, 660) << false << 660 / (842 * ppp);
        QTest::newRow("A4 to the width, whatever the height") << a4 << QSizeF(1264, 660) << true << 1264 / (595 * ppp);
        QTest::newRow("landscape, by its width") << QSizeF(842, 595) << QSizeF(800, 660) << false << 800 / (842 * ppp);
        // A side of 0 is taken as 1 point, which avoids a division by zero: 8 / (1 * ppp). The NaN
        // row has to end at the same value.
        QTest::newRow("empty page counts as a point") << QSizeF(0, 0) << QSizeF(8, 8) << false << 8 / ppp;
        QTest::newRow("not a number") << QSizeF(nan, nan) << QSizeF(8, 8) << false << 8 / ppp;
        // An infinite width must not pull the scale down to 1264/inf = 0; the finite height
        // decides instead.
        QTest::newRow("endless page") << QSizeF(inf, 842) << QSizeF(1264, 660) << false << 660 / (842 * ppp);
        QTest::newRow("huge page: the smallest fit") << QSizeF(1e9, 1e9) << QSizeF(1264, 660) << false
                                                     << pdf_pages::minFitScale;
        QTest::newRow("sliver to the width: the largest fit") << QSizeF(1, 800) << QSizeF(1264, 660) << true
                                                              << pdf_pages::maxFitScale;
        // A room of zero or negative size gives the smallest fit, never a zero or negative scale.
        QTest::newRow("no room") << a4 << QSizeF(0, -5) << false << pdf_pages::minFitScale;
    }
    void fitScales()
    {
        QFETCH(QSizeF, points);
        QFETCH(QSizeF, room);
        QFETCH(bool, width);
        QFETCH(double, scale);
        QCOMPARE(pdf_pages::fitScale(points, room, width ? pdf_pages::Fit::width : pdf_pages::Fit::page), scale);
    }

    void ladderSteps_data()
    {
        QTest::addColumn<double>("from");
        QTest::addColumn<int>("steps");
        QTest::addColumn<double>("to");
        QTest::newRow("100 % up") << 1.0 << 1 << 1.1;
        QTest::newRow("100 % down") << 1.0 << -1 << 0.9;
        // 0.588 is no step itself, so one step goes to the nearest one in the direction asked:
        // 0.67 up, 0.5 down.
        QTest::newRow("a fit between steps, up") << 0.588 << 1 << 0.67;
        QTest::newRow("a fit between steps, down") << 0.588 << -1 << 0.5;
        // Without the tolerance, 0.996 would step up to 1.0, a change too small to see.
        QTest::newRow("within 1 % of a step counts as it") << 0.996 << 1 << 1.1;
        QTest::newRow("three up") << 1.0 << 3 << 1.5;
        QTest::newRow("top stays") << 4.0 << 1 << 4.0;
        QTest::newRow("bottom stays") << 0.1 << -1 << 0.1;
        // A start beyond the ends is not merely pulled to the end: 0.02 up gives 0.25, not 0.1,
        // and 9.0 down gives 3.0, not 4.0.
        QTest::newRow("a tiny fit goes up to the first step") << 0.02 << 1 << 0.25;
        QTest::newRow("a large fit comes down to the top") << 9.0 << -1 << 3.0;
        // NaN compares false with everything, so a search among the steps needs a defined start
        // for it.
        QTest::newRow("not a number is 100 %") << std::numeric_limits<double>::quiet_NaN() << 1 << 1.1;
    }
    void ladderSteps()
    {
        QFETCH(double, from);
        QFETCH(int, steps);
        QTEST(pdf_pages::stepScale(from, steps), "to");
    }

    void renderBudget()
    {
        using pdf_pages::maxRenderPixels;
        // Within the budget: the size shown, for either pixel ratio.
        QCOMPARE(pdf_pages::renderSize(QSizeF(800, 1100), 1), QSizeF(800, 1100));
        // renderSize answers in logical pixels; device pixels are that area times the ratio
        // squared. Here 800 * 1100 * 4 = 3,520,000 still fits, so the size comes back unchanged.
        QCOMPARE(pdf_pages::renderSize(QSizeF(800, 1100), 2), QSizeF(800, 1100));
        // 400 % of A3: within the budget in device pixels, the shape kept.
        for (const double dpr : {1.0, 2.0}) {
            const QSizeF shown = pdf_pages::shownSize(QSizeF(842, 1191), pdf_pages::maxScale);
            const QSizeF r = pdf_pages::renderSize(shown, dpr);
            QVERIFY(r.width() * r.height() * dpr * dpr <= maxRenderPixels);
            // The lower bound catches shrinking more than needed: at least 99 % of the budget has
            // to be used.
            QVERIFY(r.width() * r.height() * dpr * dpr > maxRenderPixels * 0.99);
            QVERIFY(std::abs(r.width() / r.height() - shown.width() / shown.height()) < 0.01);
        }
        // Nothing empty or endless reaches the renderer.
        const QSizeF broken = pdf_pages::renderSize(QSizeF(std::numeric_limits<double>::infinity(), -3), 1);
        // Infinity and -3 must both become usable sides. A NaN would fail too, as it is not >= 1.
        QVERIFY(broken.width() >= 1 && broken.height() >= 1 && std::isfinite(broken.width()));
    }

    void levelText()
    {
        // One isolated run, so "%" stays after the digits inside right-to-left text.
        QCOMPARE(pdf_pages::percentText(1.25), isolate(QStringLiteral("125%")));
        QCOMPARE(pdf_pages::percentText(0.588), isolate(QStringLiteral("59%")));
    }

    void zoomModes()
    {
        PdfZoom zoom;
        QSignalSpy changed(&zoom, &PdfZoom::changed);
        const QSizeF a4(595, 842), room(1264, 660);
        QCOMPARE(zoom.mode(), QStringLiteral("page"));
        const double fitted = zoom.scaleFor(a4, room);
        QCOMPARE(fitted, pdf_pages::fitScale(a4, room, pdf_pages::Fit::page));
        zoom.fitWidth();
        QCOMPARE(zoom.mode(), QStringLiteral("width"));
        QCOMPARE(zoom.scaleFor(a4, room), pdf_pages::fitScale(a4, room, pdf_pages::Fit::width));
        // A step from the shown scale holds for every page, whatever its size.
        zoom.zoomIn(fitted);
        QCOMPARE(zoom.mode(), QStringLiteral("custom"));
        QCOMPARE(zoom.scaleFor(a4, room), pdf_pages::stepScale(fitted, 1));
        // A page of 100 by 100 points would fit at another scale, so an equal result shows that
        // page and room no longer count in custom mode.
        QCOMPARE(zoom.scaleFor(QSizeF(100, 100), room), pdf_pages::stepScale(fitted, 1));
        // The wheel: 1.2 times a notch, clamped; no turn, no change.
        zoom.zoomByWheel(1.0, 240);
        QCOMPARE(zoom.scale(), 1.44);
        const int before = changed.count();
        zoom.zoomByWheel(1.44, 0);
        zoom.zoomByWheel(1.44, std::numeric_limits<double>::quiet_NaN());
        QCOMPARE(changed.count(), before);
        // Fifty notches would multiply 3.0 by about 9,100; the result has to stop at maxScale.
        zoom.zoomByWheel(3.0, 120 * 50);
        QCOMPARE(zoom.scale(), pdf_pages::maxScale);
        QVERIFY(!zoom.canZoomIn(zoom.scale()));
        QVERIFY(zoom.canZoomOut(zoom.scale()));
        QVERIFY(!zoom.canZoomOut(pdf_pages::minScale));
        zoom.fitPage();
        // Going back to the page fit gives the first value again, so nothing of the custom scale
        // lingers.
        QCOMPARE(zoom.scaleFor(a4, room), fitted);
    }
};

QTEST_GUILESS_MAIN(TestPreviewSteps)
#include "test_preview_steps.moc"
