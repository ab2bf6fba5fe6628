// What a desktop user expects of the drive screens beside the basics, in the
// running app against the local backend: list or grid and the sort menu in the
// app bar, a folder's breadcrumbs (an overflow menu on a narrow window), type to
// find, emptying the trash, and search results that say where each entry is.
#include "support/app_test_main.h"
#include "support/app_window.h"
#include "support/screen_rig.h"

#include "core/dialogs.h"
#include "core/json.h"
#include "core/navigator.h"
#include "core/registry.h"
#include "core/text_helpers.h"
#include "drive/drive_state.h"
#include "drive/entry_cache.h"
#include "drive/folder_trail.h"
#include "entries/file_entries_api.h"
#include "support/await.h"

#include <QApplication>
#include <QSettings>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Drives one running app, started once by initTestCase, through the shared rig. The slots open the
// page they need, act on it by mouse, by keys or through the app's own objects, and compare what
// is shown with DriveState and with what the backend answers when asked directly. Folders and
// files made by one slot are not removed by cleanup, so expected listings of the root are fetched
// from the backend, and some names carry the data row's width or mode.
Q_IMPORT_QML_PLUGIN(AbrinakPlugin)

class TestDriveFeatures : public QObject
{
    Q_OBJECT
    ScreenRig rig;

    // Looked up on each call: the rig is a member and the app is not started until initTestCase,
    // so there is nothing to store earlier.
    DriveState *drive() { return Registry::instance().get<DriveState>(); }
    static QRectF box(QQuickItem *item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }
    /// A visible item of the page on top (not of one being taken down).
    QQuickItem *onTop(const QString &name)
    {
        // Assigned anew on each poll, so it ends as null when the item has not shown up within 10
        // seconds. Callers that go on to use the item check it first.
        QQuickItem *found = nullptr;
        waitUntil([&] { return topPage() && (found = findVisible(topPage(), name, ReusedDelegates::skipped)); }, 10000);
        return found;
    }
    bool loaded()
    {
        // "Not loading" alone does not say that a page is there, so both are asked. Neither tells
        // an old page from a new one: after changing the order or the folder, wait for orderBy(),
        // orderDir() or folderId() first, then call this.
        return waitUntil([&] { return drive()->hasCurrentPage() && !drive()->isLoading(); });
    }
    /// The names of a listing as the backend orders it.
    QStringList backendNames(Json query)
    {
        // The query is a copy, so a caller can go on changing its own. The result is compared
        // whole with listedNames(), so both must cover the same entries: of 30 in the root, this
        // would give the first 25.
        query["perPage"] = "25";
        const Json body = parseJson(awaitTask(rig.api()->loadEntries(query)).toUtf8());
        QStringList names;
        for (const Json &e : body.at("data"))
            names.append(QString::fromStdString(e.at("name").get<std::string>()));
        return names;
    }
    QStringList listedNames()
    {
        QStringList names;
        // The listing holds ids in their order and the cache holds the entries, so each listed id
        // must have its entry there before this is called.
        for (qint64 id : drive()->entryIds())
            names.append(drive()->cache()->get(id)->name);
        return names;
    }
    /// Opens a folder's screen as a tap on its row would (its entry is known).
    void openFolderScreen(const FileEntry &folder)
    {
        // The screen is given only an id. The folder was made through the rig and not by a
        // listing, so its entry is put in the cache before the screen opens.
        drive()->cache()->keepIfUnknown(folder);
        Navigator::instance()->push(QStringLiteral("folder"), QVariantMap{{QStringLiteral("folderId"), folder.id}});
        // A failed check in this helper returns from the helper alone: the slot is marked failed
        // but still runs its next line.
        QVERIFY(rig.settledOn(QStringLiteral("folder")));
        // The route is called "folder" for each folder, so settledOn() cannot tell one from
        // another. The id can.
        QVERIFY(waitUntil([&] { return drive()->activePage()->folderId() == folder.id; }));
        QVERIFY(loaded());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(rig.startOnHome());
    }
    void cleanupTestCase() { rig.stop(); }
    void cleanup()
    {
        // Runs after each data row, passed or failed. The list mode and the order are written to
        // QSettings, so without this they would carry over into the next row.
        rig.setListMode(QStringLiteral("list"));
        // The sort menu check expects exactly this pair to be marked when it first opens the menu.
        drive()->setListingOrder(QStringLiteral("updatedAt"), QStringLiteral("desc"));
        Dialogs::instance()->hideSnackBar();
        rig.window()->resize(1280, 800);
        QTest::qWait(100);
    }

    void gridSwitchAndSortMenu_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("1280") << 1280;
        QTest::newRow("420") << 420;
    }
    // One row on each side of the 600 pixel limit used below. The steps build on each other:
    // switch to grid, sort by name, turn the direction round, then see that home took over none of
    // the order.
    void gridSwitchAndSortMenu()
    {
        QFETCH(int, width);
        rig.window()->resize(width, 800);
        Navigator::instance()->pushAndClear(QStringLiteral("/files"));
        QVERIFY(rig.settledOn(QStringLiteral("/files")));
        QVERIFY(loaded());
        QVERIFY(rig.waitFor(QStringLiteral("fileList")));

        // The switch: grid, kept as "fileListMode". A narrow app bar has both in one menu.
        const bool narrow = width < 600;
        // On a narrow window this one button opens the menu with both the view switch and the sort
        // choices, so the same pointer serves the clicks on the sort menu further down.
        QQuickItem *sort = onTop(narrow ? QStringLiteral("viewOptionsButton") : QStringLiteral("sortButton"));
        QVERIFY(sort);
        QCOMPARE(sort->property("accessibleName").toString(),
                 narrow ? QStringLiteral("نمایش و مرتب سازی") : QStringLiteral("مرتب سازی"));
        if (narrow) {
            QVERIFY(!rig.find(QStringLiteral("viewModeButton")));
            rig.click(sort);
            QQuickItem *item = rig.waitFor(QStringLiteral("viewModeItem"));
            QVERIFY(item);
            QCOMPARE(item->property("text").toString(), QStringLiteral("نمایش شبکه ای"));
            QTest::qWait(200);
            rig.click(item);
        } else {
            QQuickItem *mode = onTop(QStringLiteral("viewModeButton"));
            QVERIFY(mode);
            // The switch names the view it leads to, not the one in use: it offers the grid while
            // the list shows, and the list once the grid is on.
            QCOMPARE(mode->property("accessibleName").toString(), QStringLiteral("نمایش شبکه ای"));
            // Laid out (the sort button came with the page): the two do not overlap.
            QTRY_VERIFY(!box(mode).intersects(box(sort)));
            rig.click(mode);
            QTRY_COMPARE(mode->property("accessibleName").toString(), QStringLiteral("نمایش فهرستی"));
        }
        QVERIFY(onTop(QStringLiteral("fileGrid")));
        QCOMPARE(QSettings().value(QStringLiteral("fileListMode")).toString(), QStringLiteral("grid"));

        // The sort menu: the order in use is marked; choosing one reorders through the backend.
        QTRY_VERIFY(!rig.find(QStringLiteral("sortMenu")));
        rig.click(sort);
        QQuickItem *byName = rig.waitFor(QStringLiteral("sort:name"));
        QVERIFY(byName);
        QVERIFY(rig.waitFor(QStringLiteral("sort:updatedAt"))->property("chosen").toBool());
        QVERIFY(rig.find(QStringLiteral("sortDir:desc"))->property("chosen").toBool());
        QTest::qWait(300);
        rig.screenshot(QStringLiteral("grid-sort-menu-%1").arg(width));
        rig.click(byName);
        // The order has to change before loaded() is asked, or the page from before the click
        // could satisfy it.
        QTRY_COMPARE(drive()->orderBy(), QStringLiteral("name"));
        QVERIFY(loaded());
        Json q = Json::object();
        q["orderBy"] = "name";
        // Choosing a field leaves the direction alone, so sorting by name still runs descending
        // here, from the last name to the first.
        q["orderDir"] = "desc";
        QCOMPARE(listedNames(), backendNames(q));
        // The next click is meant for the button, so the menu must be gone by then.
        QTRY_VERIFY(!rig.find(QStringLiteral("sortMenu")));
        rig.click(sort);
        QQuickItem *ascending = rig.waitFor(QStringLiteral("sortDir:asc"));
        QVERIFY(ascending);
        rig.click(ascending);
        QTRY_COMPARE(drive()->orderDir(), QStringLiteral("asc"));
        QVERIFY(loaded());
        q["orderDir"] = "asc";
        QCOMPARE(listedNames(), backendNames(q));
        QCOMPARE(QSettings().value(QStringLiteral("fileListOrderBy")).toString(), QStringLiteral("name"));
        QCOMPARE(QSettings().value(QStringLiteral("fileListOrderDir")).toString(), QStringLiteral("asc"));

        // Home keeps newest first and offers no sort menu; its switch is there.
        Navigator::instance()->pushAndClear(QStringLiteral("/"));
        QVERIFY(rig.settledOn(QStringLiteral("/")));
        QVERIFY(loaded());
        if (narrow) {
            rig.click(onTop(QStringLiteral("viewOptionsButton")));
            QVERIFY(rig.waitFor(QStringLiteral("viewModeItem")));
            QVERIFY(!rig.find(QStringLiteral("sort:name")));
            // Closed again, so that no open menu is left over the page for the next row.
            QTest::keyClick(rig.window(), Qt::Key_Escape);
            QTRY_VERIFY(!rig.find(QStringLiteral("viewModeItem")));
        } else {
            QVERIFY(onTop(QStringLiteral("viewModeButton")));
            QVERIFY(!rig.find(QStringLiteral("sortButton")));
        }
        // An empty query gets the backend's own default order. Name ascending is still saved from
        // the steps above, so this fails if home picks it up.
        QCOMPARE(listedNames(), backendNames(Json::object()));
    }

    void breadcrumbsGoUpMoreThanOneLevel_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("1280: every level") << 1280;
        QTest::newRow("420: the last levels and a menu") << 420;
    }
    // The folders are nested a, b, c, d. The wide row climbs from d to b, then to a, then to the
    // top; the narrow row jumps from d to a through the menu.
    void breadcrumbsGoUpMoreThanOneLevel()
    {
        QFETCH(int, width);
        rig.window()->resize(width, 800);
        // The width keeps the two rows apart, since the first row's folder is still in the root
        // when the second one runs.
        const FileEntry a = rig.createFolder(QStringLiteral("سالانه %1").arg(width));
        const FileEntry b = rig.createFolder(QStringLiteral("۱۴۰۳"), a.id);
        const FileEntry c = rig.createFolder(QStringLiteral("گزارش ها"), b.id);
        const FileEntry d = rig.createFolder(QStringLiteral("پیوست ها"), c.id);
        Navigator::instance()->pushAndClear(QStringLiteral("/files"));
        QVERIFY(rig.settledOn(QStringLiteral("/files")));
        // Goes straight to the deepest folder without opening a, b or c, so the trail cannot come
        // from screens visited on the way.
        openFolderScreen(d);
        // The folder is the title; its parents come in as they are looked up.
        QQuickItem *title = nullptr;
        QVERIFY(waitUntil([&] {
            title = rig.find(QStringLiteral("appBarTitle"));
            return title && title->property("text").toString().contains(QStringLiteral("پیوست ها"));
        }));
        const QString crumbC = QStringLiteral("crumb:%1").arg(c.id);
        // The whole trail (the top, three parents, the folder) before anything is
        // pressed: its crumbs and the menu button move while parents come in.
        QQuickItem *crumbs = rig.waitFor(QStringLiteral("folderBreadcrumbs"));
        QVERIFY(crumbs);
        QVERIFY(waitUntil([&] {
            const FolderTrail *trail = crumbs->findChild<FolderTrail *>();
            return trail && trail->crumbs().size() == 5;
        }));
        // The result is left unchecked until after the screenshot, so a missing crumb still leaves
        // a picture to look at.
        rig.waitFor(crumbC);
        rig.screenshot(QStringLiteral("folder-breadcrumbs-%1").arg(width));
        QVERIFY(rig.find(crumbC));
        if (width >= 900) {
            for (const QString &name : {QStringLiteral("crumb:root"), QStringLiteral("crumb:%1").arg(a.id),
                                        QStringLiteral("crumb:%1").arg(b.id)})
                QVERIFY2(rig.waitFor(name), qPrintable(name));
            QVERIFY(!rig.find(QStringLiteral("breadcrumbOverflow")));
            // Two levels up at once.
            rig.click(rig.find(QStringLiteral("crumb:%1").arg(b.id)));
            // The screen being left is a "folder" too, so the id is awaited before settledOn() is
            // asked.
            QVERIFY(waitUntil([&] { return drive()->activePage()->folderId() == b.id; }));
            QVERIFY(rig.settledOn(QStringLiteral("folder")));
            // By keyboard: a crumb takes the focus and Return opens it; it names itself.
            QQuickItem *up = rig.waitFor(QStringLiteral("crumb:%1").arg(a.id));
            QVERIFY(up);
            QCOMPARE(up->property("text").toString(), displayName(a.name));
            up->forceActiveFocus(Qt::TabFocusReason);
            QTest::keyClick(rig.window(), Qt::Key_Return);
            QVERIFY(waitUntil([&] { return drive()->activePage()->folderId() == a.id; }));
            QVERIFY(rig.settledOn(QStringLiteral("folder")));
            // The top crumb leads to the files screen, not to a folder screen without an id.
            rig.click(rig.waitFor(QStringLiteral("crumb:root")));
            QVERIFY(rig.settledOn(QStringLiteral("/files")));
        } else {
            // The top levels wait in the menu before the nearest ones.
            QQuickItem *overflow = rig.waitFor(QStringLiteral("breadcrumbOverflow"));
            QVERIFY(overflow);
            // A level has one object name in the bar and another in the menu: "crumb:root" must be
            // absent while "crumbMenu:root" is found below.
            QVERIFY(!rig.find(QStringLiteral("crumb:root")));
            rig.click(overflow);
            QVERIFY(rig.waitFor(QStringLiteral("crumbMenu:root")));
            QQuickItem *top = rig.waitFor(QStringLiteral("crumbMenu:%1").arg(a.id));
            QVERIFY(top);
            QTest::qWait(200);
            rig.screenshot(QStringLiteral("folder-breadcrumbs-menu-%1").arg(width));
            rig.click(top);
            QVERIFY(waitUntil([&] { return drive()->activePage()->folderId() == a.id; }));
        }
    }

    // Sorted by name the rows are alpha 0, beta 1, bravo 2 and charlie 3, and the checks below
    // count on these indexes.
    void typeToFindMovesTheKeyboard()
    {
        const FileEntry folder = rig.createFolder(QStringLiteral("یافتن"));
        for (const char *name : {"charlie", "bravo", "beta", "alpha"})
            rig.createFolder(QString::fromLatin1(name), folder.id);
        Navigator::instance()->pushAndClear(QStringLiteral("/files"));
        QVERIFY(rig.settledOn(QStringLiteral("/files")));
        // Set before the folder opens, so that its listing is loaded in this order.
        drive()->setListingOrder(QStringLiteral("name"), QStringLiteral("asc"));
        openFolderScreen(folder);
        QCOMPARE(listedNames(), (QStringList{"alpha", "beta", "bravo", "charlie"}));
        QQuickItem *list = rig.waitFor(QStringLiteral("fileList"));
        QVERIFY(list);
        // Typed letters go to the item with the focus, so typing must wait until the list has it.
        QTRY_VERIFY(list->hasActiveFocus());
        const auto current = [&] { return list->property("currentIndex").toInt(); };

        // From alpha at 0, the first name with this letter is beta at 1.
        typeText(QStringLiteral("b"));
        QTRY_COMPARE(current(), 1);
        typeText(QStringLiteral("b")); // the same letter: the next one
        QTRY_COMPARE(current(), 2);
        QTest::qWait(1200); // a pause starts anew
        // Two letters typed together count as one beginning. Without the pause they would follow
        // the earlier "b" letters.
        typeText(QStringLiteral("ch"));
        QTRY_COMPARE(current(), 3);
        QTest::qWait(1200);
        typeText(QStringLiteral("zz")); // nothing: the keyboard stays
        // The index is already 3, so a retrying compare would pass at once. The wait gives a wrong
        // move time to show.
        QTest::qWait(100);
        QCOMPARE(current(), 3);
        QTest::qWait(1200);
        // The match lies above the current row, so the search has to come round from 3 to 0.
        typeText(QStringLiteral("al"));
        QTRY_COMPARE(current(), 0);
        // Enter opens what was found.
        QTest::keyClick(rig.window(), Qt::Key_Return);
        QTRY_COMPARE(drive()->activePage()->name(), QStringLiteral("alpha"));
    }

    void emptyTrashAsksFirst()
    {
        const FileEntry gone = rig.createFolder(QStringLiteral("دور ریختنی"));
        const qint64 file = rig.upload(QStringLiteral("old-notes.txt"), "old", std::nullopt);
        QVERIFY(file);
        // False puts both in the trash and does not delete them for good, which is what gives the
        // trash screen its rows.
        awaitTask(rig.api()->deleteFiles({gone.id, file}, false));
        Navigator::instance()->pushAndClear(QStringLiteral("/files"));
        Navigator::instance()->push(QStringLiteral("trash"));
        QVERIFY(rig.settledOn(QStringLiteral("trash")));
        QVERIFY(loaded());
        QVERIFY(rig.waitFor(QStringLiteral("fileRow:%1").arg(gone.id)));
        QQuickItem *empty = rig.waitFor(QStringLiteral("emptyTrashButton"));
        QVERIFY(empty);
        QCOMPARE(empty->property("accessibleName").toString(), QStringLiteral("خالی کردن زباله دان"));

        // Cancelled: everything stays.
        rig.click(empty);
        // An id other than 0 means that a question is open, and the answer has to name that id.
        QTRY_VERIFY(Dialogs::instance()->confirmationId() != 0);
        QVERIFY(Dialogs::instance()->confirmationMessage().contains(QStringLiteral("قابل بازگشت نیست")));
        QCOMPARE(Dialogs::instance()->confirmationTitle(), QStringLiteral("خالی کردن زباله دان"));
        rig.screenshot(QStringLiteral("empty-trash-confirmation-1280"));
        Dialogs::instance()->answerConfirmation(Dialogs::instance()->confirmationId(), false);
        // Nothing on screen is expected to change, so there is nothing to wait for. The pause
        // leaves time for a wrong deletion to reach the backend before it is asked.
        QTest::qWait(300);
        QVERIFY(rig.namesIn(std::nullopt, true).contains(gone.name));

        rig.click(empty);
        QTRY_VERIFY(Dialogs::instance()->confirmationId() != 0);
        Dialogs::instance()->answerConfirmation(Dialogs::instance()->confirmationId(), true);
        // The screen is checked first, then the message, then the backend, so an emptied view over
        // a full trash would still fail.
        QVERIFY(rig.waitFor(QStringLiteral("noResults")));
        QTRY_COMPARE(Dialogs::instance()->snackMessage(), QStringLiteral("زباله دان خالی شد."));
        QVERIFY(rig.namesIn(std::nullopt, true).isEmpty());
        // The same button stays on the page, but is disabled once there is nothing left to empty.
        QTRY_VERIFY(!empty->isEnabled());
    }

    void searchResultsSayWhereTheyAre_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("list") << QStringLiteral("list");
        QTest::newRow("grid") << QStringLiteral("grid");
    }
    void searchResultsSayWhereTheyAre()
    {
        QFETCH(QString, mode);
        const bool grid = mode == QStringLiteral("grid");
        // The first row's files are still there in the second. With "needlelist" and "needlegrid"
        // neither search matches the other's files.
        const QString needle = QStringLiteral("needle") + mode;
        const FileEntry folder = rig.createFolder(QStringLiteral("بایگانی ") + mode);
        // One file in a folder and one in the root, to see both kinds of location: the folder's
        // name and the name of the top.
        const qint64 inside = rig.upload(needle + QStringLiteral("-inside.txt"), "n", folder.id);
        const qint64 atTop = rig.upload(needle + QStringLiteral("-top.txt"), "n", std::nullopt);
        QVERIFY(inside && atTop);
        rig.setListMode(mode);
        Navigator::instance()->pushAndClear(QStringLiteral("/"));
        QVERIFY(rig.settledOn(QStringLiteral("/")));
        Navigator::instance()->push(QStringLiteral("search"));
        QVERIFY(rig.settledOn(QStringLiteral("search")));
        QQuickItem *field = rig.waitFor(QStringLiteral("searchField"));
        QVERIFY(field);
        QTRY_VERIFY(field->hasActiveFocus());
        typeText(needle);
        QTest::keyClick(rig.window(), Qt::Key_Return);
        // A row holds its location; a grid cell is drawn by the tile it is lent, which holds it.
        const auto location = [&](qint64 id) {
            // Items are looked up afresh on each call, as results may still be coming in. An empty
            // string means either that the entry is not shown or that it shows no location.
            QQuickItem *shown = nullptr;
            if (grid) {
                for (QQuickItem *tile : findAllVisible(QStringLiteral("tileFace"))) {
                    // QML numbers are doubles, so the id is read as one and turned back into an
                    // integer to compare.
                    if (qint64(tile->property("entryId").toDouble()) == id)
                        shown = tile;
                }
            } else {
                shown = rig.find(QStringLiteral("fileRow:%1").arg(id));
            }
            for (QQuickItem *item : shown ? findAllVisible(QStringLiteral("entryLocation")) : QList<QQuickItem *>()) {
                // Each result has a label with this same object name, so the right one is known by
                // lying inside the entry's own row or tile.
                if (shown->isAncestorOf(item))
                    return item->property("text").toString();
            }
            return QString();
        };
        QVERIFY(waitUntil([&] { return location(inside).contains(QStringLiteral("بایگانی")); }));
        QVERIFY(waitUntil([&] { return location(atTop) == QStringLiteral("فایل ها"); }));
        rig.screenshot(QStringLiteral("search-locations-%1-1280").arg(mode));
        // Other listings do not say it.
        Navigator::instance()->pushAndClear(QStringLiteral("/files"));
        QVERIFY(rig.settledOn(QStringLiteral("/files")));
        QVERIFY(loaded());
        // The entry must be on screen first, since location() is also empty for an entry that is
        // not shown and the next check would then prove nothing.
        QVERIFY(rig.waitFor((grid ? QStringLiteral("fileTile:%1") : QStringLiteral("fileRow:%1")).arg(atTop)));
        QVERIFY(location(atTop).isEmpty());
    }
};

ABRINAK_APP_TEST_MAIN(TestDriveFeatures)
#include "test_drive_features.moc"
