// The list diff that turns the saved rows into the fresh answer's, as a table:
// which rows go, which runs come in and where, and that replaying the changes
// over the old list gives the new one.
#include "drive/listing_diff.h"

#include <QTest>

using Ids = QList<qint64>;
using Change = DriveEntriesModel::Change;

/// "-0,3" removes rows 0 and 3 (as they were before); "+1:7,8" inserts 7 and 8 at
/// row 1; "=2:9" puts 9 in row 2.
static QString written(const QList<Change> &changes)
{
    // The changes are written in the order they come, so the expected texts pin that order as well
    // as the content. No changes give an empty text, which is what the rows expecting nothing
    // compare with.
    QStringList parts;
    for (const Change &c : changes) {
        QStringList items;
        switch (c.kind) {
        case Change::reset:
            parts.append(QStringLiteral("reset"));
            break;
        case Change::remove:
            for (int row : c.rows)
                items.append(QString::number(row));
            parts.append(QLatin1Char('-') + items.join(QLatin1Char(',')));
            break;
        case Change::insert:
        case Change::replace:
            // Inserted and replaced rows are written alike, as position and ids; only the sign in
            // front tells them apart.
            for (qint64 id : c.ids)
                items.append(QString::number(id));
            parts.append(QString::fromLatin1(c.kind == Change::insert ? "+%1:" : "=%1:").arg(c.position)
                         + items.join(QLatin1Char(',')));
            break;
        }
    }
    return parts.join(QLatin1Char(' '));
}

// Each test checks a diff twice: its written form against a fixed text, and its replay over the
// old list against the new one.
class TestListingDiff : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void changes_data()
    {
        QTest::addColumn<Ids>("from");
        QTest::addColumn<Ids>("to");
        QTest::addColumn<QString>("expected");
        QTest::newRow("equal lists: nothing") << Ids{1, 2, 3} << Ids{1, 2, 3} << QString();
        QTest::newRow("both empty") << Ids{} << Ids{} << QString();
        QTest::newRow("from empty: one insert") << Ids{} << Ids{1, 2, 3} << QStringLiteral("+0:1,2,3");
        QTest::newRow("to empty: one removal") << Ids{1, 2, 3} << Ids{} << QStringLiteral("-0,1,2");
        QTest::newRow("one gone in the middle") << Ids{1, 2, 3, 4} << Ids{1, 3, 4} << QStringLiteral("-1");
        // Positions count the rows already inserted: with 0 placed at row 0 the list is 0,1,2,3,
        // so 9 goes to row 4.
        QTest::newRow("new at both ends") << Ids{1, 2, 3} << Ids{0, 1, 2, 3, 9} << QStringLiteral("+0:0 +4:9");
        QTest::newRow("a run inserted in one piece") << Ids{1, 4} << Ids{1, 2, 3, 4} << QStringLiteral("+1:2,3");
        // Removals come first and use the old row numbers. Dropping rows 0 and 3 leaves 2,3; 7 at
        // row 1 gives 2,7,3, and 8 at row 3 completes 2,7,3,8.
        QTest::newRow("removed and added together") << Ids{1, 2, 3, 4} << Ids{2, 7, 3, 8}
                                                     << QStringLiteral("-0,3 +1:7 +3:8");
        QTest::newRow("moved to the top: removed, inserted") << Ids{1, 2, 3} << Ids{3, 1, 2}
                                                             << QStringLiteral("-2 +0:3");
        // Only one id can stay in order when a list is reversed. Here it is 3: removing rows 0 and
        // 1 leaves it alone, and 2,1 follow it at row 1.
        QTest::newRow("reversed: one row kept") << Ids{1, 2, 3} << Ids{3, 2, 1} << QStringLiteral("-0,1 +1:2,1");
        QTest::newRow("nothing in common") << Ids{1, 2} << Ids{3, 4} << QStringLiteral("-0,1 +0:3,4");
    }
    void changes()
    {
        QFETCH(Ids, from);
        QFETCH(Ids, to);
        QFETCH(QString, expected);
        const QList<Change> changes = listing_diff::changesBetween(from, to);
        QCOMPARE(written(changes), expected);
        QCOMPARE(listing_diff::applied(from, changes, to), to);
    }

    void rowsKeptAreALongestCommonRun()
    {
        // Interleaved lists: every shared id in order is kept, none is moved.
        const Ids from{10, 1, 11, 2, 12, 3, 13};
        const Ids to{1, 20, 2, 21, 3};
        const QList<Change> changes = listing_diff::changesBetween(from, to);
        // Rows 0, 2, 4 and 6 hold 10 to 13, so 1,2,3 remain. Inserting 20 at row 1 gives 1,20,2,3,
        // which makes row 3 the place for 21.
        QCOMPARE(written(changes), QStringLiteral("-0,2,4,6 +1:20 +3:21"));
        QCOMPARE(listing_diff::applied(from, changes, to), to);
    }

    void listsTooLongToCompareAreReset()
    {
        Ids from;
        Ids to;
        for (qint64 i = 0; i < 600; ++i) {
            // The lists are 0 to 599 and 1 to 600. They share 599 ids but differ in both the first
            // and the last one, so there is no equal start or end to set aside.
            from.append(i);
            to.append(i + 1);
        }
        // 600 times 600 is 360000 pairs. Should the limit be raised that far, the test stops here
        // instead of failing on the text below.
        QVERIFY(from.size() * to.size() > listing_diff::maxComparedPairs);
        const QList<Change> changes = listing_diff::changesBetween(from, to);
        QCOMPARE(written(changes), QStringLiteral("reset"));
        QCOMPARE(listing_diff::applied(from, changes, to), to);
    }
};

QTEST_GUILESS_MAIN(TestListingDiff)
#include "test_listing_diff.moc"
