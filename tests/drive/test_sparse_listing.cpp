// The sparse listing's bookkeeping as a table: pages answered in any order, local
// inserts and removals between them, totals that grow and shrink, answers that
// disagree with the rows (an entry listed twice, more or fewer entries than rows),
// and the saved first page replaced by the fresh one. Each step's changes, played
// on a list model, give the listing's rows.
#include "drive/drive_entries_model.h"
#include "drive/listing_diff.h"
#include "drive/sparse_listing.h"

#include <QAbstractItemModelTester>
#include <QTest>

namespace {

/// "1 2 _ 4": the rows, "_" for a row waiting for its page.
QString written(const QList<qint64> &ids)
{
    QStringList out;
    for (qint64 id : ids)
        out.append(SparseListing::isPlaceholder(id) ? QStringLiteral("_") : QString::number(id));
    return out.join(QLatin1Char(' '));
}

QList<qint64> idList(const QString &text)
{
    QList<qint64> ids;
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        ids.append(part.toLongLong());
    return ids;
}

/// One step: "p2:4,5,6/8" is page 2's answer (entries 4, 5, 6; total 8);
/// "+3:9" inserts 9 at row 3; "-2,5" removes the rows of 2 and 5; "top:2,4/6"
/// makes the top 2, 4 and the total 6.
QList<DriveEntriesModel::Change> run(SparseListing &listing, const QString &step)
{
    if (step.startsWith(QLatin1Char('p'))) {
        const int colon = int(step.indexOf(QLatin1Char(':')));
        const int slash = int(step.indexOf(QLatin1Char('/')));
        return listing.takePage(step.mid(1, colon - 1).toInt(), idList(step.mid(colon + 1, slash - colon - 1)),
                                step.mid(slash + 1).toLongLong());
    }
    if (step.startsWith(QLatin1Char('+'))) {
        const int colon = int(step.indexOf(QLatin1Char(':')));
        return listing.insert(step.mid(1, colon - 1).toInt(), idList(step.mid(colon + 1)));
    }
    if (step.startsWith(QLatin1Char('-'))) {
        const QList<qint64> ids = idList(step.mid(1));
        return listing.remove(QSet<qint64>(ids.begin(), ids.end()));
    }
    const int slash = int(step.indexOf(QLatin1Char('/')));
    return listing.replaceTop(idList(step.mid(4, slash - 4)), step.mid(slash + 1).toLongLong());
}

} // namespace

class TestSparseListing : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void steps_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("rows");
        // Pages of 3.
        QTest::newRow("the first page sizes the listing") << QStringList{"p1:1,2,3/8"} << "1 2 3 _ _ _ _ _";
        QTest::newRow("the last page before the middle") << QStringList{"p1:1,2,3/8", "p3:7,8/8"} << "1 2 3 _ _ _ 7 8";
        QTest::newRow("then the middle") << QStringList{"p1:1,2,3/8", "p3:7,8/8", "p2:4,5,6/8"} << "1 2 3 4 5 6 7 8";
        QTest::newRow("an empty listing") << QStringList{"p1:/0"} << "";
        QTest::newRow("a removal shifts the rows below, placeholders too")
            << QStringList{"p1:1,2,3/8", "p3:7,8/8", "-2"} << "1 3 _ _ _ 7 8";
        QTest::newRow("after a removal the pages' answers close the gap")
            << QStringList{"p1:1,2,3/8", "-2", "p2:5,6,7/7", "p1:1,3,4/7", "p3:8/7"} << "1 3 4 5 6 7 8";
        QTest::newRow("an insert shifts the placeholders; the backend's place for it is skipped")
            << QStringList{"p1:1,2,3/8", "+1:9", "p2:4,5,9/9", "p3:6,7,8/9"} << "1 9 2 3 4 5 6 7 8";
        QTest::newRow("entries beyond a page's rows follow them")
            << QStringList{"p1:1,2,3/6", "+3:9", "p2:4,5,6/7"} << "1 2 3 9 4 5 6";
        QTest::newRow("an insert among placeholders")
            << QStringList{"p1:1,2,3/6", "+4:9", "p2:4,5,6/7"} << "1 2 3 4 9 5 6";
        QTest::newRow("fewer entries than rows: the rows without one go")
            << QStringList{"p1:1,2,3/8", "p2:4,5/7"} << "1 2 3 4 5 _ _";
        QTest::newRow("the total grows: rows at the end") << QStringList{"p1:1,2,3/4", "p2:4/6"} << "1 2 3 4 _ _";
        QTest::newRow("the total shrinks: placeholders go, loaded rows stay")
            << QStringList{"p1:1,2,3/8", "p3:7,8/8", "p1:1,2,3/2"} << "1 2 3 7 8";
        QTest::newRow("an entry listed already is not listed twice; what follows it follows it here")
            << QStringList{"p1:1,2,3/8", "p3:7,8/8", "p2:4,7,5/8"} << "1 2 3 4 _ 7 5 8";
        QTest::newRow("ids not above 0 and repeated ids are not listed") << QStringList{"p1:1,0,-4,1,2/3"} << "1 2 _";
        QTest::newRow("a page past the rows appends") << QStringList{"p1:1,2,3/3", "p5:13/4"} << "1 2 3 13";
        QTest::newRow("an insert leaves out what is listed already")
            << QStringList{"p1:1,2,3/5", "+0:3,9"} << "9 1 2 3 _ _";
        QTest::newRow("removing what is not listed does nothing") << QStringList{"p1:1,2,3/5", "-42"} << "1 2 3 _ _";
        QTest::newRow("the saved first page replaced by the fresh one")
            << QStringList{"p1:1,2,3/5", "top:2,4/6"} << "2 4 _ _ _ _";
        QTest::newRow("the fresh first page longer than the total")
            << QStringList{"p1:1,2,3/5", "top:3,2,1,4/3"} << "3 2 1 4";
        QTest::newRow("loaded rows below the top: rebuilt")
            << QStringList{"p1:1,2,3/8", "p3:7,8/8", "top:1,2,3/8"} << "1 2 3 _ _ _ _ _";
    }
    void steps()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, rows);
        SparseListing listing(3);
        DriveEntriesModel model(nullptr, nullptr, {});
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        for (const QString &step : std::as_const(steps)) {
            const QList<qint64> before = listing.ids();
            const QList<DriveEntriesModel::Change> changes = run(listing, step);
            // The changes say what happened: played over the rows before, they give the rows after.
            QCOMPARE(written(listing_diff::applied(before, changes, listing.ids())), written(listing.ids()));
            model.apply(changes, listing.ids());
            QCOMPARE(model.rowCount(), listing.rowCount());
        }
        QCOMPARE(written(listing.ids()), rows);
        // Each entry once; the count of placeholders kept right.
        const QList<qint64> loaded = listing.loadedIds();
        QCOMPARE(QSet<qint64>(loaded.begin(), loaded.end()).size(), loaded.size());
        QCOMPARE(listing.placeholderCount(), int(rows.count(QLatin1Char('_'))));
        for (int row = 0; row < listing.rowCount(); ++row)
            QCOMPARE(model.idAt(row), SparseListing::isPlaceholder(listing.ids().at(row)) ? 0 : listing.ids().at(row));
    }

    void pagesWithPlaceholders()
    {
        SparseListing listing(3);
        run(listing, QStringLiteral("p1:1,2,3/10"));
        run(listing, QStringLiteral("p3:7,8,9/10"));
        QCOMPARE(written(listing.ids()), QStringLiteral("1 2 3 _ _ _ 7 8 9 _"));
        QCOMPARE(listing.pagesWithPlaceholders(0, 9), (QList<int>{2, 4}));
        QCOMPARE(listing.pagesWithPlaceholders(0, 2), QList<int>{});
        QCOMPARE(listing.pagesWithPlaceholders(4, 4), QList<int>{2});
        QCOMPARE(listing.pagesWithPlaceholders(-5, 500), (QList<int>{2, 4}));
        QCOMPARE(listing.pagesWithPlaceholders(7, 3), QList<int>{});
    }

    void everyRowCanGo()
    {
        // Emptying the trash takes the rows still waiting for their page too.
        SparseListing listing(3);
        run(listing, QStringLiteral("p1:1,2,3/7"));
        const QList<qint64> all = listing.ids();
        listing.remove(QSet<qint64>(all.begin(), all.end()));
        QCOMPARE(listing.rowCount(), 0);
        QCOMPARE(listing.placeholderCount(), 0);
    }

    void aTotalPastTheCapIsCapped()
    {
        SparseListing listing(25);
        listing.takePage(1, {1, 2}, qint64(1) << 40);
        QCOMPARE(listing.rowCount(), int(SparseListing::maxRows));
        // An answer past the cap adds nothing more.
        listing.takePage(2, idList(QStringLiteral("3,4")), qint64(1) << 40);
        QVERIFY(listing.rowCount() <= int(SparseListing::maxRows) + 2);
        listing.takePage(1, {1, 2}, -5);
        QCOMPARE(written(listing.ids()).left(3), QStringLiteral("1 2"));
    }

    void pagesInAnyOrderEndAsTheBackendLists_data()
    {
        // Where the backend puts the entry added here (after the listing's third
        // row): first, in the middle, last.
        QTest::addColumn<int>("addedAt");
        QTest::newRow("added first on the backend") << 0;
        QTest::newRow("added in the middle on the backend") << 20;
        QTest::newRow("added last on the backend") << 40;
    }
    void pagesInAnyOrderEndAsTheBackendLists()
    {
        // A backend of 40 entries in pages of 6, its pages 2 to 7 answered in
        // every order, an entry removed on both sides after the first answer and
        // one added on both sides after the second: the listing ends with each of
        // the backend's entries once, nothing waiting, in the backend's order but
        // for the added one, which stays where it was put unless the rows had to be
        // numbered again.
        QFETCH(int, addedAt);
        QList<int> order{2, 3, 4, 5, 6, 7};
        int orders = 0;
        do {
            QList<qint64> backend;
            for (qint64 id = 1; id <= 40; ++id)
                backend.append(id);
            SparseListing listing(6);
            int asked = 0;
            const auto answer = [&](int n) {
                ++asked;
                listing.takePage(n, backend.mid(qsizetype(n - 1) * 6, 6), backend.size());
            };
            answer(1);
            for (int k = 0; k < order.size(); ++k) {
                if (k == 1) {
                    const qint64 gone = listing.loadedIds().at(1);
                    listing.remove({gone});
                    backend.removeAll(gone);
                }
                if (k == 2) {
                    listing.insert(3, {100});
                    backend.insert(std::min<qsizetype>(addedAt, backend.size()), 100);
                }
                answer(order.at(k));
            }
            // What still waits is asked for again, as the view would ask.
            for (int round = 0; round < 6 && listing.hasPlaceholders(); ++round) {
                for (int n : listing.pagesWithPlaceholders(0, listing.rowCount() - 1))
                    answer(n);
            }
            QStringList pages;
            for (int n : order)
                pages.append(QString::number(n));
            const QString rows = pages.join(QLatin1Char(',')) + QStringLiteral(": ") + written(listing.ids());
            QVERIFY2(!listing.hasPlaceholders(), qPrintable(rows));
            QList<qint64> loaded = listing.loadedIds();
            QCOMPARE(loaded.size(), backend.size());
            QCOMPARE(QSet<qint64>(loaded.begin(), loaded.end()), QSet<qint64>(backend.begin(), backend.end()));
            // The added entry stays where it was put, or, once the rows had to be
            // numbered again from an answer, stands where the backend lists it.
            if (loaded.indexOf(100) == 3) {
                loaded.removeAll(100);
                backend.removeAll(100);
            }
            QVERIFY2(loaded == backend, qPrintable(rows));
            // A few more requests than pages at most, or, when the rows were
            // numbered again, than twice the pages.
            QVERIFY2(asked <= (listing.loadedIds().indexOf(100) == 3 ? 7 + 4 : 2 * 7 + 4),
                     qPrintable(QString::number(asked)));
            ++orders;
        } while (std::next_permutation(order.begin(), order.end()));
        QCOMPARE(orders, 720);
    }
};

QTEST_GUILESS_MAIN(TestSparseListing)
#include "test_sparse_listing.moc"
