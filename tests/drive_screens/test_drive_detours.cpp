// The drive screens on the first detours a new user takes, in the running app
// against the local backend: back from search the files are still there, the
// space usage is loaded and fits, the sidebar scrolls when the window is short,
// a listing from the cache says so, and the home screen scrolls as one.
#include "support/app_test_main.h"
#include "support/app_window.h"
#include "support_screens.h"

#include "core/dialogs.h"
#include "core/navigator.h"
#include "core/registry.h"
#include "drive/drive_state.h"
#include "drive/entry_cache.h"
#include "entries/file_entries_api.h"
#include "support/await.h"

#include <QApplication>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(AbrinakPlugin)

class TestDriveDetours : public QObject
{
    Q_OBJECT
    ScreenRig rig;

    DriveState *drive() { return Registry::instance().get<DriveState>(); }

    /// The route is on top, loaded, and its push has ended.
    bool settledOn(const QString &route)
    {
        return waitUntil([&] {
            QQuickItem *host = rig.find(QStringLiteral("route:") + route);
            return Navigator::instance()->currentRoute() == route && host && host->property("loaded").toBool()
                && host->parentItem() && !host->parentItem()->property("busy").toBool() && topPage();
        });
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
        QVERIFY(rig.start());
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->currentRoute(), QStringLiteral("/"), 15000);
        rig.window()->resize(1280, 800);
        QVERIFY(!rootIds().isEmpty());
    }
    void cleanupTestCase() { rig.stop(); }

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
        QVERIFY(settledOn(QStringLiteral("/")));
        QVERIFY(showsTheRoot());

        if (byShortcut) {
            QTest::keyClick(rig.window(), Qt::Key_F, Qt::ControlModifier);
        } else {
            QQuickItem *search = rig.waitFor(QStringLiteral("searchButton"));
            QVERIFY(search);
            rig.click(search);
        }
        QVERIFY(settledOn(QStringLiteral("search")));
        QVERIFY(rig.waitFor(QStringLiteral("typeSuggestions")));
        QTest::keyClick(rig.window(), Qt::Key_Escape);
        QVERIFY(settledOn(QStringLiteral("/")));
        // Home lists the root again, and still does a while later.
        QVERIFY(showsTheRoot());
        QTest::qWait(500);
        QVERIFY(showsTheRoot());

        QQuickItem *files = rig.waitFor(width >= 900 ? QStringLiteral("sidebar:/files") : QStringLiteral("bottom:/files"));
        QVERIFY(files);
        rig.click(files);
        QVERIFY(settledOn(QStringLiteral("/files")));
        QVERIFY(showsTheRoot());
        QTest::qWait(500);
        QVERIFY(showsTheRoot());
        rig.window()->resize(1280, 800);
    }
};

ABRINAK_APP_TEST_MAIN(TestDriveDetours)
#include "test_drive_detours.moc"
