// The date picker's Jalali month: grids around year ends and the leap years 1403
// and 1408 (Esfand of 30 days), keyboard moves across months and years, the
// picker's range, Fridays and today, the texts, and the date-time sent for a
// picked day around Tehran's old daylight-saving changes (this test runs in
// Asia/Tehran: clocks went forward at midnight, so some days had no midnight).
#include "sharing/jalali_calendar.h"
#include "sharing/jalali_month_model.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTest>
#include <ctime>

namespace {
// Returns an invalid QDate for a day the calendar lacks, such as 30 Esfand 1404;
// leapDaysExistOnlyInLeapYears relies on that.
QDate J(int y, int m, int d)
{
    return jalali::fromJalali(y, m, d);
}

/// The in-month days of the grid, in order.
QList<QDate> daysShown(const JalaliMonthModel &model)
{
    // Goes through all the cells and keeps those flagged as in the month. For Esfand 1403 that
    // keeps 30 of 42 cells and drops 12 that pad the grid.
    QList<QDate> out;
    for (int i = 0; i < model.rowCount(); ++i) {
        const QModelIndex idx = model.index(i);
        if (model.data(idx, JalaliMonthModel::InMonthRole).toBool())
            out.append(model.data(idx, JalaliMonthModel::DateRole).toDate());
    }
    return out;
}
} // namespace

// The model keeps two things apart: the month on show, a grid of 42 cells, and the selected date.
// Selecting or moving the selection brings its month into view, while turning the month leaves the
// selection alone. Every slot starts from a new model. sentAsLocalMidnight also needs the time
// zone that main sets before the tests run.
class TestJalaliMonth : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void monthGrids_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("days");
        QTest::addColumn<QDate>("first");
        QTest::addColumn<int>("firstColumn");
        QTest::addColumn<QString>("title");
        // firstColumn counts from Saturday as 0. 19 February 2025 is a Wednesday, so it stands in
        // column 4; 21 March 2025 in the next row is a Friday, column 6.
        QTest::newRow("Esfand 1403, leap") << 1403 << 12 << 30 << QDate(2025, 2, 19) << 4 << QStringLiteral("اسفند ۱۴۰۳");
        QTest::newRow("Farvardin 1404") << 1404 << 1 << 31 << QDate(2025, 3, 21) << 6 << QStringLiteral("فروردین ۱۴۰۴");
        QTest::newRow("Esfand 1404, common") << 1404 << 12 << 29 << QDate(2026, 2, 20) << 6 << QStringLiteral("اسفند ۱۴۰۴");
        QTest::newRow("Esfand 1407, common") << 1407 << 12 << 29 << QDate(2029, 2, 19) << 2 << QStringLiteral("اسفند ۱۴۰۷");
        QTest::newRow("Esfand 1408, leap") << 1408 << 12 << 30 << QDate(2030, 2, 19) << 3 << QStringLiteral("اسفند ۱۴۰۸");
        QTest::newRow("Farvardin 1409") << 1409 << 1 << 31 << QDate(2030, 3, 21) << 5 << QStringLiteral("فروردین ۱۴۰۹");
        QTest::newRow("Mehr 1403, 30 days") << 1403 << 7 << 30 << QDate(2024, 9, 22) << 1 << QStringLiteral("مهر ۱۴۰۳");
    }
    void monthGrids()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, days);
        QFETCH(QDate, first);
        QFETCH(int, firstColumn);
        QFETCH(QString, title);
        JalaliMonthModel model;
        model.showMonth(year, month);
        QCOMPARE(model.title(), title);
        // The grid always has six weeks. Farvardin 1404 needs them: six padding cells and 31 days
        // take 37 cells, more than the 35 of five weeks.
        QCOMPARE(model.rowCount(), 42);
        const QList<QDate> shown = daysShown(model);
        QCOMPARE(shown.size(), days);
        QCOMPARE(shown.first(), first);
        // The last day must lie days - 1 after the first: for Esfand 1403, 19 February 2025 plus
        // 29 days is 20 March 2025.
        QCOMPARE(shown.first().addDays(days - 1), shown.last());
        QCOMPARE(model.cellOf(first), firstColumn);
        // The grid starts on a Saturday and pads with the neighbouring months.
        QCOMPARE(model.dateAt(0).dayOfWeek(), int(Qt::Saturday));
        QCOMPARE(model.dateAt(firstColumn), first);
        // A month that begins on a Saturday has no padding cell in front, and the index would be
        // -1.
        if (firstColumn > 0)
            QVERIFY(!model.data(model.index(firstColumn - 1), JalaliMonthModel::InMonthRole).toBool());
        // Fridays, and only they, are holidays, in the last column.
        for (int i = 0; i < 42; ++i)
            QCOMPARE(model.data(model.index(i), JalaliMonthModel::IsHolidayRole).toBool(), i % 7 == 6);
        QCOMPARE(model.data(model.index(firstColumn), JalaliMonthModel::DayTextRole).toString(), QStringLiteral("۱"));
    }

    void leapDaysExistOnlyInLeapYears()
    {
        QVERIFY(J(1403, 12, 30).isValid());
        QVERIFY(J(1408, 12, 30).isValid());
        QVERIFY(!J(1404, 12, 30).isValid());
        QVERIFY(!J(1407, 12, 30).isValid());
        // The last day of a year plus one day must be the first of the next, with no gap and no
        // overlap. This checks the conversion in leap years and, with 1407, in a common one.
        QCOMPARE(J(1403, 12, 30).addDays(1), J(1404, 1, 1));
        QCOMPARE(J(1408, 12, 30).addDays(1), J(1409, 1, 1));
        QCOMPARE(J(1407, 12, 29).addDays(1), J(1408, 1, 1));
    }

    void keyboardMovesCrossMonthsAndYears()
    {
        JalaliMonthModel model;
        model.select(J(1403, 12, 30));
        QCOMPARE(model.selectedCell(), model.cellOf(J(1403, 12, 30)));
        // moveSelection counts in days and follows the selection into its month, so year() and
        // month() change with it.
        model.moveSelection(1);
        QCOMPARE(model.selectedDate(), J(1404, 1, 1));
        QCOMPARE(model.year(), 1404);
        QCOMPARE(model.month(), 1);
        model.moveSelection(-1);
        QCOMPARE(model.selectedDate(), J(1403, 12, 30));
        QCOMPARE(model.month(), 12);
        // Seven days are one row down in the grid. From 30 Esfand 1403, one day reaches 1
        // Farvardin 1404 and seven reach 7 Farvardin.
        model.moveSelection(7);
        QCOMPARE(model.selectedDate(), J(1404, 1, 7));

        // A month on keeps the day where the month has it, else takes the month's last.
        model.select(J(1403, 11, 30));
        model.moveSelectionByMonths(1);
        QCOMPARE(model.selectedDate(), J(1403, 12, 30));
        model.select(J(1404, 11, 30));
        model.moveSelectionByMonths(1);
        QCOMPARE(model.selectedDate(), J(1404, 12, 29));
        // The move starts from the day now selected, 29, not from the 30 chosen before the short
        // month, so the result is 29 Farvardin although that month has 31 days.
        model.moveSelectionByMonths(1);
        QCOMPARE(model.selectedDate(), J(1405, 1, 29));
        // 31 Shahrivar plus six months is cut to 30 Esfand, as 1408 is a leap year. Twelve months
        // back lands in the common year 1407, where it is cut again to 29.
        model.select(J(1408, 6, 31));
        model.moveSelectionByMonths(6);
        QCOMPARE(model.selectedDate(), J(1408, 12, 30));
        model.moveSelectionByMonths(-12);
        QCOMPARE(model.selectedDate(), J(1407, 12, 29));

        // The flag picks the edge: false goes to the first day of the month, true to the last.
        model.selectMonthEdge(false);
        QCOMPARE(model.selectedDate(), J(1407, 12, 1));
        model.selectMonthEdge(true);
        QCOMPARE(model.selectedDate(), J(1407, 12, 29));

        // Showing another month leaves the pick; its cell is then off the grid.
        model.nextMonth();
        QCOMPARE(model.selectedCell(), -1);
        QCOMPARE(model.selectedDate(), J(1407, 12, 29));
        model.selectCell(model.cellOf(J(1408, 1, 3)));
        QCOMPARE(model.selectedDate(), J(1408, 1, 3));
    }

    void theRangeHolds()
    {
        JalaliMonthModel model;
        // 1 Aban 1385 is the earliest day that can be picked. Turning back a month, moving a day
        // back and selecting an earlier date must all end on it.
        model.select(J(1385, 8, 1));
        QVERIFY(!model.canGoPrevious());
        model.previousMonth();
        QCOMPARE(model.month(), 8);
        model.moveSelection(-1);
        QCOMPARE(model.selectedDate(), J(1385, 8, 1));
        model.select(J(1385, 7, 30));
        QCOMPARE(model.selectedDate(), J(1385, 8, 1));
        // The month starts on a Monday, column 2, so the cell before it exists and shows 30 Mehr,
        // just outside the range. For a month starting on a Saturday this would be -1, hence the
        // check that follows.
        const int before = model.cellOf(J(1385, 8, 1)) - 1;
        QVERIFY(before >= 0);
        QVERIFY(!model.data(model.index(before), JalaliMonthModel::SelectableRole).toBool());

        // A date beyond the range is moved to its last day, 1 Azar 1450. As that is the first of a
        // month, the rest of Azar is still drawn, but its cells from the 2nd on cannot be
        // selected.
        model.openAt(QDate(2200, 1, 1));
        QCOMPARE(model.selectedDate(), J(1450, 9, 1));
        QVERIFY(!model.canGoNext());
        model.nextMonth();
        QCOMPARE(model.year(), 1450);
        QCOMPARE(model.month(), 9);
        model.moveSelection(1);
        QCOMPARE(model.selectedDate(), J(1450, 9, 1));
        QVERIFY(!model.data(model.index(model.cellOf(J(1450, 9, 2))), JalaliMonthModel::SelectableRole).toBool());
        // showMonth is held to the range as well: a month before it shows the first month, Aban
        // 1385.
        model.showMonth(1300, 1);
        QCOMPARE(model.year(), 1385);
        QCOMPARE(model.month(), 8);
    }

    void todayIsMarked()
    {
        JalaliMonthModel model;
        // Today is set by hand, so the result does not depend on the clock of the machine. The
        // loop checks the unmarked cells too, not just the marked one.
        model.setToday(J(1403, 12, 30));
        model.showMonth(1403, 12);
        for (int i = 0; i < 42; ++i)
            QCOMPARE(model.data(model.index(i), JalaliMonthModel::IsTodayRole).toBool(),
                     model.dateAt(i) == J(1403, 12, 30));
        model.select(J(1403, 12, 30));
        QCOMPARE(model.selectedText(), QStringLiteral("پنجشنبه ۳۰ اسفند ۱۴۰۳"));
    }

    void texts()
    {
        // The two dateText functions differ in their digits: the one in jalali writes Latin
        // digits, the one of the model Persian digits for display. Both pad month and day to two
        // places.
        QCOMPARE(jalali::dateText(J(1403, 1, 5)), QStringLiteral("1403/01/05"));
        QCOMPARE(JalaliMonthModel::dateText(J(1403, 1, 5)), QStringLiteral("۱۴۰۳/۰۱/۰۵"));
        QCOMPARE(JalaliMonthModel::dateText(J(1408, 12, 30)), QStringLiteral("۱۴۰۸/۱۲/۳۰"));
        // The escape takes exactly four hex digits, so the input is "a", "1", the Arabic-Indic two
        // U+0662 and "9". Both kinds of digit become Persian ones and the letter stays.
        QCOMPARE(jalali::persianDigits(QStringLiteral("a1\u06629")), QStringLiteral("a۱۲۹"));
        QCOMPARE(JalaliMonthModel::dateText(QDate()), QString());
    }

    void sentAsLocalMidnight_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("sent");
        QTest::newRow("before the change (standard time)") << J(1400, 1, 1) << QStringLiteral("2021-03-21T00:00:00.000+03:30");
        QTest::newRow("clocks forward at midnight: the day starts at 01:00")
            << J(1400, 1, 2) << QStringLiteral("2021-03-22T01:00:00.000+04:30");
        QTest::newRow("summer time") << J(1400, 1, 3) << QStringLiteral("2021-03-23T00:00:00.000+04:30");
        QTest::newRow("last summer day") << J(1400, 6, 30) << QStringLiteral("2021-09-21T00:00:00.000+04:30");
        // On 21 September 2021 the day still begins at +04:30. The clocks went back at its end, so
        // the next day begins at +03:30; the offset has to be that of the picked day, not today's.
        QTest::newRow("after clocks went back") << J(1400, 6, 31) << QStringLiteral("2021-09-22T00:00:00.000+03:30");
        QTest::newRow("no summer time any more") << J(1403, 12, 30) << QStringLiteral("2025-03-20T00:00:00.000+03:30");
    }
    void sentAsLocalMidnight()
    {
        QFETCH(QDate, day);
        QFETCH(QString, sent);
        JalaliMonthModel model;
        model.select(day);
        const QString text = JalaliMonthModel::localMidnightIso(model.selectedDate());
        QCOMPARE(text, sent);
        // Read back, it is the start of that very day here.
        const QDateTime back = QDateTime::fromString(text, Qt::ISODateWithMs).toLocalTime();
        QCOMPARE(back.date(), day);
        // startOfDay gives the first moment that exists, 01:00 on 22 March 2021, so the comparison
        // holds for the day without a midnight as well.
        QCOMPARE(back, day.startOfDay());
    }
};

// Written out in place of a QTEST macro because the time zone must be set before the application
// object and the first date conversion.
int main(int argc, char **argv)
{
    // Tehran kept daylight-saving time until 2022, switching at midnight.
    qputenv("TZ", "Asia/Tehran");
    // Makes the C library read TZ again; a zone it had already taken from the environment would
    // otherwise stay in force.
    tzset();
    QCoreApplication app(argc, argv);
    TestJalaliMonth test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_jalali_month.moc"
