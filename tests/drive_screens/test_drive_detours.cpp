// The drive screens on the first detours a new user takes, in the running app
// against the local backend: back from search the files are still there, the
// space usage is loaded and fits, the sidebar scrolls when the window is short,
// a listing from the cache says so, and the home screen scrolls as one.
#include "support/app_test_main.h"
#include "support/app_window.h"
#include "support/screen_rig.h"

#include "core/dialogs.h"
#include "core/navigator.h"
#include "core/registry.h"
#include "drive/drive_state.h"
#include "drive/entry_cache.h"
#include "drive/space_usage_state.h"
#include "entries/file_entries_api.h"
#include "support/await.h"

#include <QApplication>
#include <QDateTime>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(AbrinakPlugin)

class TestDriveDetours : public QObject
{
    Q_OBJECT
    ScreenRig rig;

    DriveState *drive() { return Registry::instance().get<DriveState>(); }

    static SpaceUsageState *usage() { return Registry::instance().get<SpaceUsageState>(); }
    /// The item's box in the window's coordinates.
    static QRectF box(QQuickItem *item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }
    /// `inner` lies inside `outer` (half a pixel of rounding allowed).
    static bool within(const QRectF &inner, const QRectF &outer)
    {
        return outer.adjusted(-0.5, -0.5, 0.5, 0.5).contains(inner);
    }
    /// The ids of the drive's root as the backend lists them.
    QList<qint64> rootIds()
    {
        Json q = Json::object();
        q["perPage"] = "25";
        const Json body = parseJson(awaitTask(rig.api()->loadEntries(q)).toUtf8());
        QList<qint64> ids;
        for (const Json &e : body.at("data"))
            ids.append(e.at("id").get<qint64>());
        return ids;
    }
    /// Every root entry of the first page has its row on screen (or in the
    /// listing's model, for rows below the fold) and no empty state shows.
    bool showsTheRoot()
    {
        const QList<qint64> ids = rootIds();
        return waitUntil([&] {
            if (rig.find(QStringLiteral("noResults")) || drive()->isLoading())
                return false;
            return drive()->activePage()->hash() == QStringLiteral("root") && drive()->entryIds() == ids
                && rig.find(QStringLiteral("fileRow:%1").arg(ids.first()));
        }, 10000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(rig.startOnHome());
        QVERIFY(!rootIds().isEmpty());
    }
    void cleanupTestCase() { rig.stop(); }
    void cleanup()
    {
        // A check that failed half-way leaves no drawer or odd size behind.
        if (rig.find(QStringLiteral("drawerContent"))) {
            QTest::keyClick(rig.window(), Qt::Key_Escape);
            waitUntil([&] { return !rig.find(QStringLiteral("drawerContent")); }, 3000);
        }
        rig.window()->resize(1280, 800);
        rig.setListMode(QStringLiteral("list"));
    }

    void backFromSearchTheFilesAreThere_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("byShortcut");
        QTest::newRow("1280, search button, sidebar") << 1280 << false;
        QTest::newRow("1280, Ctrl+F, sidebar") << 1280 << true;
        QTest::newRow("420, search button, bottom bar") << 420 << false;
    }
    void backFromSearchTheFilesAreThere()
    {
        QFETCH(int, width);
        QFETCH(bool, byShortcut);
        rig.window()->resize(width, 800);
        Navigator::instance()->pushAndClear(QStringLiteral("/"));
        QVERIFY(rig.settledOn(QStringLiteral("/")));
        QVERIFY(showsTheRoot());

        if (byShortcut) {
            QTest::keyClick(rig.window(), Qt::Key_F, Qt::ControlModifier);
        } else {
            QQuickItem *search = rig.waitFor(QStringLiteral("searchButton"));
            QVERIFY(search);
            rig.click(search);
        }
        QVERIFY(rig.settledOn(QStringLiteral("search")));
        QVERIFY(rig.waitFor(QStringLiteral("typeSuggestions")));
        QTest::keyClick(rig.window(), Qt::Key_Escape);
        QVERIFY(rig.settledOn(QStringLiteral("/")));
        // Home lists the root again, and still does a while later.
        QVERIFY(showsTheRoot());
        QTest::qWait(500);
        QVERIFY(showsTheRoot());

        QQuickItem *files = rig.waitFor(width >= 900 ? QStringLiteral("sidebar:/files") : QStringLiteral("bottom:/files"));
        QVERIFY(files);
        rig.click(files);
        QVERIFY(rig.settledOn(QStringLiteral("/files")));
        QVERIFY(showsTheRoot());
        QTest::qWait(500);
        QVERIFY(showsTheRoot());
    }

    void spaceUsageLoadedWithTheFrameAndAfterChanges()
    {
        // Signed in and on home, the settings screen never opened: the usage is there.
        Navigator::instance()->pushAndClear(QStringLiteral("/"));
        QVERIFY(rig.settledOn(QStringLiteral("/")));
        QVERIFY(waitUntil([] { return usage()->bytesAvailable() > 0; }, 10000));
        QQuickItem *text = rig.waitFor(QStringLiteral("storageUsageText"));
        QVERIFY(text);
        QVERIFY(!text->property("text").toString().contains(QStringLiteral("0 B")));
        QQuickItem *greeting = rig.waitFor(QStringLiteral("availableSpace"));
        QVERIFY(greeting);
        QVERIFY(!greeting->property("text").toString().contains(QStringLiteral(" ۰ ")));
        rig.screenshot(QStringLiteral("home-signed-in-1280"));

        // An upload that finishes raises it; deleting the file for good lowers it.
        const qint64 before = usage()->bytesUsed();
        const qint64 id = rig.upload(QStringLiteral("usage.bin"), QByteArray(300 * 1024, 'u'), std::nullopt);
        QVERIFY(id);
        QVERIFY(waitUntil([&] { return usage()->bytesUsed() >= before + 300 * 1024; }, 10000));
        const QString shown = text->property("text").toString();
        QCoro::Task<bool> deletion = drive()->deleteEntries({id}, true);
        QTRY_VERIFY(Dialogs::instance()->confirmationId() != 0);
        Dialogs::instance()->answerConfirmation(Dialogs::instance()->confirmationId(), true);
        QVERIFY(awaitTask(std::move(deletion)));
        QVERIFY(waitUntil([&] { return usage()->bytesUsed() == before; }, 10000));
        QTRY_VERIFY(text->property("text").toString() != shown);

        // The narrow layout's greeting says it too.
        rig.window()->resize(420, 800);
        QTRY_VERIFY(rig.find(QStringLiteral("bottomNav")));
        QVERIFY(!rig.waitFor(QStringLiteral("availableSpace"))->property("text").toString().contains(QStringLiteral(" ۰ ")));
        rig.screenshot(QStringLiteral("home-signed-in-420"));
    }

    void spaceUsageTextFitsTheSidebarAndTheDrawer_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("sidebar at 900") << 900;
        QTest::newRow("sidebar at 1280") << 1280;
        QTest::newRow("drawer at 420") << 420;
        QTest::newRow("drawer at 360, the smallest") << 360;
    }
    void spaceUsageTextFitsTheSidebarAndTheDrawer()
    {
        QFETCH(int, width);
        rig.window()->resize(width, 800);
        Navigator::instance()->pushAndClear(QStringLiteral("/"));
        QVERIFY(rig.settledOn(QStringLiteral("/")));
        QQuickItem *frame = nullptr;
        if (width >= 900) {
            frame = rig.waitFor(QStringLiteral("driveSidebar"));
        } else {
            QQuickItem *menu = rig.waitFor(QStringLiteral("menuButton"));
            QVERIFY(menu);
            rig.click(menu);
            frame = rig.waitFor(QStringLiteral("drawerContent"));
        }
        QVERIFY(frame);
        QQuickItem *text = nullptr;
        QVERIFY(waitUntil([&] {
            for (QQuickItem *t : findAllVisible(QStringLiteral("storageUsageText"))) {
                if (frame->isAncestorOf(t))
                    text = t;
            }
            return text != nullptr;
        }));
        QTest::qWait(400); // the drawer slides in
        const qreal painted = text->property("paintedWidth").toReal();
        QVERIFY2(painted <= text->width() + 0.5, qPrintable(QStringLiteral("%1 > %2").arg(painted).arg(text->width())));
        QVERIFY(within(box(text), box(frame)));
        rig.screenshot(QStringLiteral("usage-%1").arg(width));
    }

    void theSidebarScrollsWhenItDoesNotFit_data()
    {
        QTest::addColumn<int>("height");
        QTest::newRow("600 high") << 600;
        QTest::newRow("776 high") << 776;
        QTest::newRow("800 high") << 800;
    }
    void theSidebarScrollsWhenItDoesNotFit()
    {
        QFETCH(int, height);
        rig.window()->resize(1280, height);
        Navigator::instance()->pushAndClear(QStringLiteral("/files"));
        QVERIFY(rig.settledOn(QStringLiteral("/files")));
        QQuickItem *list = rig.waitFor(QStringLiteral("sidebarList"));
        QVERIFY(list);
        QTRY_COMPARE(list->height(), qreal(height));
        const bool scrolls = list->property("contentHeight").toReal() > list->height() + 0.5;
        // It says so: the scroll bar stays shown while the rows do not fit.
        QQuickItem *bar = rig.find(QStringLiteral("sidebarScrollBar"));
        QCOMPARE(bar != nullptr && bar->isVisible() && bar->opacity() > 0, scrolls);
        // Every row can be brought into view whole, by keyboard too.
        for (const char *name : {"sidebar:settings", "updateMenuTile", "upgradeButton", "sidebarLogout", "sidebar:/"}) {
            QQuickItem *row = rig.find(QString::fromLatin1(name));
            QVERIFY2(row, name);
            row->forceActiveFocus(Qt::TabFocusReason);
            QTRY_VERIFY2(within(box(row), box(list)), name);
        }
        rig.screenshot(QStringLiteral("sidebar-1280x%1").arg(height));
    }

    void homeScrollsAsOneView_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("list") << QStringLiteral("list");
        QTest::newRow("grid") << QStringLiteral("grid");
    }
    void homeScrollsAsOneView()
    {
        QFETCH(QString, mode);
        rig.setListMode(mode);
        // The smallest height: the greeting and search box take half of it.
        rig.window()->resize(420, 480);
        Navigator::instance()->pushAndClear(QStringLiteral("/"));
        QVERIFY(rig.settledOn(QStringLiteral("/")));
        QQuickItem *body = rig.waitFor(QStringLiteral("homeBody"));
        QVERIFY(body);
        QQuickItem *view = nullptr;
        QVERIFY(waitUntil([&] {
            view = findVisible(body, mode == QLatin1String("grid") ? QStringLiteral("fileGrid") : QStringLiteral("fileList"));
            // Laid out for the new size (a resize reaches the items a moment later).
            return view && qAbs(view->width() - body->width()) < 30 && box(view).right() <= rig.window()->width() + 0.5;
        }));
        QQuickItem *hello = findVisible(view, QStringLiteral("helloWidget"));
        QVERIFY(hello); // in the same scroll view as the rows
        // The listing is not a strip under a fixed header: it takes the whole body.
        QCOMPARE(view->height(), body->height());
        const QPoint at = box(view).center().toPoint();
        const auto wheel = [&](int dy) {
            QWheelEvent event(at, rig.window()->mapToGlobal(at), QPoint(), QPoint(0, dy), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            event.setTimestamp(quint64(QDateTime::currentMSecsSinceEpoch()));
            QCoreApplication::sendEvent(rig.window(), &event);
            QTest::qWait(30);
        };
        // At the top the greeting leads the view; the wheel takes it away with the rows.
        // (Where the top is, is read each time: the narrow layout may still be settling.)
        const auto top = [&] { return box(view).top() + view->property("topMargin").toReal(); };
        // To within a pixel: the grid's header has been seen to settle 1 px higher under
        // load (greeting at 59, the top at 60, the view at its very beginning).
        const bool atTop = waitUntil([&] {
            wheel(120);
            return qAbs(box(hello).top() - top()) < 1.5;
        }, 5000);
        QVERIFY2(atTop, qPrintable(QStringLiteral("greeting at %1, the top at %2, contentY %3, originY %4")
                                       .arg(box(hello).top()).arg(top()).arg(view->property("contentY").toReal())
                                       .arg(view->property("originY").toReal())));
        QVERIFY(waitUntil([&] {
            wheel(-120);
            return box(hello).top() < top() - 100;
        }, 5000));
        rig.screenshot(QStringLiteral("home-scrolled-%1").arg(mode));
    }

    // A new run shows home at once from what the last one saved, then the fresh
    // page: the view opens at its top, greeting first, not scrolled past it (the
    // greeting, laid out after the saved rows, was left above the view).
    void homeOpensAtItsGreeting_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("list") << QStringLiteral("list");
        QTest::newRow("grid") << QStringLiteral("grid");
    }
    void homeOpensAtItsGreeting()
    {
        QFETCH(QString, mode);
        // Rows enough that the greeting can be out of sight.
        for (int i = int(rootIds().size()); i < 16; ++i)
            QVERIFY(rig.upload(QStringLiteral("سند %1.txt").arg(i), "x", std::nullopt));
        rig.setListMode(mode);
        Navigator::instance()->pushAndClear(QStringLiteral("/"));
        QVERIFY(rig.settledOn(QStringLiteral("/")));
        QVERIFY(waitUntil([&] { return !drive()->isLoading() && drive()->entryIds().size() >= 16; }));
        QVERIFY(rig.restartApp({.listMode = mode, .size = QSize(1280, 800), .activate = true}));
        QVERIFY(rig.settledOn(QStringLiteral("/")));
        QQuickItem *view = nullptr;
        QQuickItem *hello = nullptr;
        QVERIFY(waitUntil([&] {
            QQuickItem *body = rig.find(QStringLiteral("homeBody"));
            view = body ? findVisible(body, mode == QLatin1String("grid") ? QStringLiteral("fileGrid")
                                                                         : QStringLiteral("fileList"))
                        : nullptr;
            hello = view ? findVisible(view, QStringLiteral("helloWidget")) : nullptr;
            return hello && !drive()->isLoading() && view->property("currentIndex").toInt() == 0;
        }));
        QTest::qWait(300);
        rig.screenshot(QStringLiteral("home-new-run-%1-1280").arg(mode));
        const qreal top = box(view).top() + view->property("topMargin").toReal();
        QCOMPARE(qRound(box(hello).top()), qRound(top));
    }

    // Last: it stops the backend for a while.
    void aListingFromTheCacheSaysSo()
    {
        Navigator::instance()->pushAndClear(QStringLiteral("/files"));
        QVERIFY(rig.settledOn(QStringLiteral("/files")));
        QVERIFY(showsTheRoot()); // loaded, so saved
        QQuickItem *dot = rig.waitFor(QStringLiteral("onlineDot"));
        QVERIFY(dot);
        QVERIFY(dot->property("online").toBool());
        QVERIFY(!rig.find(QStringLiteral("staleListingBar")));

        rig.server.stop();
        QTest::keyClick(rig.window(), Qt::Key_F5);
        QQuickItem *bar = rig.waitFor(QStringLiteral("staleListingBar"));
        QVERIFY(bar);
        QVERIFY(drive()->listingFromCache());
        QVERIFY(!drive()->entryIds().isEmpty());
        const QString text = rig.find(QStringLiteral("staleListingText"))->property("text").toString();
        QVERIFY2(text.contains(QStringLiteral("امروز ساعت ")), qPrintable(text));
        QTRY_VERIFY(!dot->property("online").toBool());
        rig.screenshot(QStringLiteral("stale-listing-1280"));
        rig.window()->resize(420, 800);
        QTest::qWait(300);
        rig.screenshot(QStringLiteral("stale-listing-420"));
        rig.window()->resize(1280, 800);
        QTest::qWait(300);

        // A retry while it is still gone: the same saved rows, still said so.
        QQuickItem *retry = rig.waitFor(QStringLiteral("staleListingRetry"));
        QVERIFY(retry);
        rig.click(retry);
        QTest::qWait(300);
        QVERIFY(waitUntil([&] { return !drive()->isLoading(); }));
        QVERIFY(rig.waitFor(QStringLiteral("staleListingBar")));

        // Back: a retry lists live again and the dot turns green.
        QVERIFY(rig.server.restart());
        rig.click(rig.waitFor(QStringLiteral("staleListingRetry")));
        QVERIFY(waitUntil([&] { return !drive()->listingFromCache() && !drive()->isLoading(); }));
        QTRY_VERIFY(!rig.find(QStringLiteral("staleListingBar")));
        QTRY_VERIFY((dot = rig.find(QStringLiteral("onlineDot"))) && dot->property("online").toBool());
        QVERIFY(showsTheRoot());
    }
};

ABRINAK_APP_TEST_MAIN(TestDriveDetours)
#include "test_drive_detours.moc"
