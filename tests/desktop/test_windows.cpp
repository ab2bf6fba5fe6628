// The main window's desktop behaviour on a plain window, offscreen: its options,
// the tray-less close that ends the program, minimising, and showing it again.
#include "core/registry.h"
#include "desktop/window_size.h"
#include "desktop/windows.h"

#include <QMenu>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

class TestWindows : public QObject
{
    Q_OBJECT

    /// The application's own event loop, as the program runs it; 99 when nothing ends it.
    static int runEventLoop()
    {
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        guard.start(5000);
        return QCoreApplication::exec();
    }
private Q_SLOTS:
    void optionsAtStart()
    {
        Registry registry;
        Windows windows(&registry);
        windows.initlize();
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(windows.windowSize(), desktopWindowSize(area.size()));
        QWindow window;
        window.resize(100, 100);
        windows.attachWindow(&window);
        QVERIFY(window.isVisible());
        QCOMPARE(window.size(), windows.windowSize());
        QCOMPARE(window.minimumSize(), QSize(380, 600));
        QCOMPARE(window.title(), QStringLiteral("Abrinak"));
        QVERIFY((window.geometry().center() - area.center()).manhattanLength() <= 2);

        // A size asked for on the command line wins.
        QWindow sized;
        sized.resize(1024, 700);
        windows.attachWindow(&sized, true);
        QCOMPARE(sized.size(), QSize(1024, 700));
    }

    void trayMenuAndIcon()
    {
        Registry registry;
        Windows windows(&registry);
        windows.initlize();
        QVERIFY(windows.trayMenu());
        QStringList keys;
        QStringList labels;
        for (QAction *a : windows.trayMenu()->actions()) {
            keys.append(a->isSeparator() ? QStringLiteral("|") : a->objectName());
            labels.append(a->text());
            if (a->isSeparator())
                QVERIFY(!a->isEnabled());
        }
        QCOMPARE(keys, (QStringList{"show", "downloads", "|", "exit"}));
        QCOMPARE(labels.at(0), QStringLiteral("نمایش ابرینک"));
        QCOMPARE(labels.at(1), QStringLiteral("پوشه دانلودها"));
        QCOMPARE(labels.at(3), QStringLiteral("خروج"));
        QVERIFY(!Windows::trayIcon().availableSizes().isEmpty());
        // "exit" from the menu itself ends the event loop.
        QTimer::singleShot(0, &windows, [&windows] { windows.trayMenu()->actions().constLast()->trigger(); });
        QCOMPARE(runEventLoop(), 0);
    }

    void withoutTrayClosingEndsTheProgram()
    {
        Registry registry;
        Windows windows(&registry);
        windows.initlize();
        QVERIFY(!windows.hasTray()); // offscreen has none
        QWindow window;
        windows.attachWindow(&window);
        QTimer::singleShot(0, &window, [&window] { window.close(); });
        QCOMPARE(runEventLoop(), 0);
        // The close itself was refused: the window is ended with the program.
        QVERIFY(window.handle());
    }

    void minimisedWindowIsRestored()
    {
        Registry registry;
        Windows windows(&registry);
        windows.initlize();
        QWindow window;
        windows.attachWindow(&window);
        window.setWindowStates(Qt::WindowMinimized);
        QTRY_VERIFY(window.windowStates() & Qt::WindowMinimized);
        windows.onTrayMenuItemClick(QStringLiteral("show"));
        QVERIFY(!(window.windowStates() & Qt::WindowMinimized));
        QVERIFY(window.isVisible());
        // Unknown keys do nothing.
        windows.onTrayMenuItemClick(QStringLiteral("nothing"));
        QVERIFY(window.isVisible());
        // A click on the tray icon hides the window in front and brings it back.
        window.requestActivate();
        QTRY_VERIFY(window.isActive());
        windows.onTrayIconMouseDown();
        QVERIFY(!window.isVisible());
        windows.onTrayIconMouseDown();
        QVERIFY(window.isVisible());
    }
};

QTEST_MAIN(TestWindows)
#include "test_windows.moc"
