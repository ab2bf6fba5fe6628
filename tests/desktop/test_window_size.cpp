// The main window's portrait size for a screen's work area.
#include "desktop/window_size.h"

#include <QTest>

// Checks desktopWindowSize() row by row: size_data() fills the table and Qt Test runs size() once
// for each row.
class TestWindowSize : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void size_data()
    {
        QTest::addColumn<QSize>("workArea");
        QTest::addColumn<QSize>("window");
        // 1040 * 0.85 = 884 and half of that is 442, so this row meets no limit; the rows below
        // each run into one.
        QTest::newRow("full HD") << QSize(1920, 1040) << QSize(442, 884);
        QTest::newRow("small: both raised") << QSize(1280, 680) << QSize(420, 640);
        QTest::newRow("4K: height capped") << QSize(3840, 2100) << QSize(480, 960);
        QTest::newRow("narrow: width capped at 0.9") << QSize(400, 900) << QSize(360, 765);
        QTest::newRow("unknown screen") << QSize(0, 0) << QSize(0, 640);
    }
    void size()
    {
        QFETCH(QSize, workArea);
        QFETCH(QSize, window);
        QCOMPARE(desktopWindowSize(workArea), window);
    }
};

QTEST_APPLESS_MAIN(TestWindowSize)
#include "test_window_size.moc"
