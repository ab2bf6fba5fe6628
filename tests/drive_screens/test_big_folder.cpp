// A folder of 20,000 entries in the running app against the local backend that
// seeded it: the listing has every row from its first page on, End (and Ctrl+End)
// shows the last entry at once and Home the first again, dragging the scroll
// bar's thumb the middle, in the list and in the grid, with only the pages on
// screen fetched; rows still waiting for their page
// say so to screen readers and take no action; typing the name of an entry on a
// page not fetched yet fetches the pages after the keyboard's row and moves it there.
#include "support/app_test_main.h"
#include "support/app_window.h"
#include "support/screen_rig.h"

#include "core/json.h"
#include "core/navigator.h"
#include "core/registry.h"
#include "drive/drive_state.h"
#include "drive/file_page.h"
#include "entries/file_entries_api.h"
#include "support/await.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(AbrinakPlugin)

namespace {
constexpr int entries = 20000;
}

class TestBigFolder : public QObject
{
    Q_OBJECT
    ScreenRig rig{{QStringLiteral("--seed-folder"), QString::number(entries)}};
    FileEntryPtr folder;
    FileEntry first;
    FileEntry last;

    DriveState *drive() { return Registry::instance().get<DriveState>(); }

    QQuickItem *view() const
    {
        if (QQuickItem *list = rig.find(QStringLiteral("fileList")))
            return list;
        return rig.find(QStringLiteral("fileGrid"));
    }

    /// Whether the item lies (at least in part) inside the view, not above or below it.
    bool inView(QQuickItem *item) const
    {
        QQuickItem *v = view();
        const QRectF at = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        return v && v->mapRectToScene(QRectF(0, 0, v->width(), v->height())).intersects(at);
    }
    /// The row or tile of this entry, shown inside the view.
    QQuickItem *shown(const FileEntry &entry) const
    {
        if (!view())
            return nullptr;
        for (const QString &prefix : {QStringLiteral("fileRow:"), QStringLiteral("fileTile:")}) {
            QQuickItem *item = findVisible(view(), prefix + QString::number(entry.id), ReusedDelegates::skipped);
            if (item && item->property("shownName").toString().contains(entry.name) && inView(item))
                return item;
        }
        return nullptr;
    }
    /// Whether the item's bottom is above the window's, the bottom bar's and the
    /// floating button's tops.
    bool clearOfTheBottom(QQuickItem *item) const
    {
        if (!item)
            return false;
        qreal limit = rig.window()->height();
        for (const QString &name : {QStringLiteral("bottomNav"), QStringLiteral("uploadFab")}) {
            if (QQuickItem *over = findVisible(name))
                limit = std::min(limit, over->mapToScene(QPointF(0, 0)).y());
        }
        return item->mapToScene(QPointF(0, item->height())).y() <= limit + 0.5;
    }
    /// The rows (or tiles) with an entry the view shows, by their rows.
    QList<int> realRowsShown() const
    {
        QList<int> rows;
        for (const QString &prefix : {QStringLiteral("fileRow:"), QStringLiteral("fileTile:")}) {
            for (QQuickItem *item : findAllVisibleWithPrefix(prefix)) {
                if (view() && view()->isAncestorOf(item) && inView(item) && item->property("index").toInt() >= 0)
                    rows.append(item->property("index").toInt());
            }
        }
        return rows;
    }
    /// Presses the scroll bar's thumb and drags it to the middle of the bar.
    void dragTheThumbToTheMiddle()
    {
        QQuickItem *bar = nullptr;
        for (QQuickItem *child : view()->childItems()) {
            if (QString::fromLatin1(child->metaObject()->className()).contains(QLatin1String("ScrollBar")))
                bar = child;
        }
        QVERIFY(bar);
        auto *thumb = bar->property("contentItem").value<QQuickItem *>();
        QVERIFY(thumb);
        // Sized by the whole folder: a thumb far smaller than the bar.
        QVERIFY2(thumb->height() < bar->height() / 4, qPrintable(QString::number(thumb->height())));
        const QPoint from = thumb->mapToScene(QPointF(thumb->width() / 2, thumb->height() / 2)).toPoint();
        const QPoint to = bar->mapToScene(QPointF(bar->width() / 2, bar->height() / 2)).toPoint();
        QTest::mouseMove(rig.window(), from);
        QTest::mousePress(rig.window(), Qt::LeftButton, Qt::NoModifier, from);
        for (int i = 1; i <= 12; ++i) {
            QTest::mouseMove(rig.window(), from + (to - from) * i / 12, 8);
            QCoreApplication::processEvents();
        }
        QTest::mouseRelease(rig.window(), Qt::LeftButton, Qt::NoModifier, to);
    }
    /// A row inside the view that waits for its page.
    QQuickItem *waitingRow() const
    {
        for (QQuickItem *item : findAllVisible(QStringLiteral("loadingRow"))) {
            if (item->property("index").toInt() >= 0 && inView(item))
                return item;
        }
        return nullptr;
    }

    /// Into the folder from home, as a user goes: its row on the home listing.
    void openTheFolder()
    {
        nav()->pushAndClear(QStringLiteral("/"));
        QTRY_VERIFY(drive()->activePage() && !drive()->activePage()->hasFolder() && !drive()->isLoading());
        QQuickItem *entry = rig.waitFor(QStringLiteral("fileRow:%1").arg(folder->id), 5000);
        if (!entry)
            entry = rig.waitFor(QStringLiteral("fileTile:%1").arg(folder->id));
        QVERIFY(entry);
        QTest::qWait(200); // the listing's layout settles
        rig.click(entry);
        QTRY_COMPARE(nav()->currentRoute(), QStringLiteral("folder"));
        QTRY_VERIFY(drive()->activePage()->folderId() == folder->id && drive()->hasCurrentPage() && !drive()->isLoading());
    }

    static FileEntry lastOf(const Json &page)
    {
        return FileEntry::fromJson(page.at("data").back());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(rig.start({.signedIn = true, .listMode = QStringLiteral("list"), .size = {}, .activate = true}));
        QTRY_COMPARE_WITH_TIMEOUT(nav()->currentRoute(), QStringLiteral("/"), 15000);
        rig.window()->resize(1280, 800);
        // The seeded folder, and its first and last entries as the backend lists them.
        Json root = Json::object();
        root["perPage"] = "100";
        const Json listed = parseJson(awaitTask(rig.api()->loadEntries(root)).toUtf8());
        for (const Json &e : listed.at("data")) {
            if (e.value("name", std::string()) == "bench-listing")
                folder = std::make_shared<FileEntry>(FileEntry::fromJson(e));
        }
        QVERIFY(folder);
        Json q = FolderPage(folder).getQueryParams(1);
        const Json page1 = parseJson(awaitTask(rig.api()->loadEntries(q)).toUtf8());
        QCOMPARE(page1.at("total").get<int>(), entries);
        first = FileEntry::fromJson(page1.at("data").front());
        q["page"] = std::to_string(entries / FilePage::perPage);
        last = lastOf(parseJson(awaitTask(rig.api()->loadEntries(q)).toUtf8()));
        QVERIFY(first.id != last.id);
    }
    void cleanupTestCase() { rig.stop(); }

    void endShowsTheLastEntryAndHomeTheFirst_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("width");
        for (const char *mode : {"list", "grid"}) {
            for (int width : {1280, 420})
                QTest::addRow("%s %d", mode, width) << QString::fromLatin1(mode) << width;
        }
    }
    void endShowsTheLastEntryAndHomeTheFirst()
    {
        QFETCH(QString, mode);
        QFETCH(int, width);
        rig.window()->resize(width, 800);
        rig.setListMode(mode);
        openTheFolder();
        if (QTest::currentTestFailed())
            return;
        // Every row from the first page on: the scroll bar is the whole folder's.
        QCOMPARE(drive()->entryCount(), entries);
        QTRY_VERIFY(shown(first));
        // The first page, and the next screen's at most.
        QVERIFY(drive()->loadedEntryIds().size() <= 2 * FilePage::perPage);
        QTRY_VERIFY(view() && view()->hasActiveFocus());
        QCOMPARE(view()->property("count").toInt(), entries);

        QTest::keyClick(rig.window(), Qt::Key_End);
        QTRY_VERIFY(shown(last));
        // Wholly in sight: in a narrow window above the bottom bar and the floating button.
        QTRY_VERIFY2(clearOfTheBottom(shown(last)), qPrintable(mode));
        QCOMPARE(view()->property("currentIndex").toInt(), entries - 1);
        // The pages on screen came, not the 800 before them.
        QVERIFY2(drive()->loadedEntryIds().size() <= 4 * FilePage::perPage,
                 qPrintable(QString::number(drive()->loadedEntryIds().size())));
        rig.screenshot(QStringLiteral("big-folder-end-%1-%2").arg(mode).arg(width));

        QTest::keyClick(rig.window(), Qt::Key_Home);
        QTRY_VERIFY(shown(first));
        QCOMPARE(view()->property("currentIndex").toInt(), 0);
        QTest::keyClick(rig.window(), Qt::Key_End, Qt::ControlModifier);
        QTRY_VERIFY(shown(last));
        QTest::keyClick(rig.window(), Qt::Key_Home, Qt::ControlModifier);
        QTRY_VERIFY(shown(first));

        // Page Down moves the keyboard a screen on, Page Up back.
        QTest::keyClick(rig.window(), Qt::Key_PageDown);
        const int down = view()->property("currentIndex").toInt();
        QVERIFY2(down > 1, qPrintable(QString::number(down)));
        QTest::keyClick(rig.window(), Qt::Key_PageUp);
        QCOMPARE(view()->property("currentIndex").toInt(), 0);
    }

    void draggingTheThumbShowsTheMiddle_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("list") << QStringLiteral("list");
        QTest::newRow("grid") << QStringLiteral("grid");
    }
    void draggingTheThumbShowsTheMiddle()
    {
        QFETCH(QString, mode);
        rig.window()->resize(1280, 800);
        rig.setListMode(mode);
        openTheFolder();
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY(shown(first));
        dragTheThumbToTheMiddle();
        if (QTest::currentTestFailed())
            return;
        // Real entries from the middle of the folder, none still waiting.
        QTRY_VERIFY(!realRowsShown().isEmpty() && !waitingRow());
        for (int row : realRowsShown())
            QVERIFY2(row > entries * 0.4 && row < entries * 0.6, qPrintable(QString::number(row)));
        // Their pages, not those flown past.
        QVERIFY2(drive()->loadedEntryIds().size() <= 6 * FilePage::perPage,
                 qPrintable(QString::number(drive()->loadedEntryIds().size())));
    }

    void typingANameOnAPageNotFetchedFindsIt()
    {
        rig.window()->resize(1280, 800);
        rig.setListMode(QStringLiteral("list"));
        openTheFolder();
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY(shown(first));
        QTRY_VERIFY(view() && view()->hasActiveFocus());
        // An entry of the 12th page (rows 275-299), whose name starts no other one.
        Json q = FolderPage(folder).getQueryParams(1);
        q["page"] = "12";
        const Json page12 = parseJson(awaitTask(rig.api()->loadEntries(q)).toUtf8());
        std::optional<FileEntry> late;
        for (const Json &e : page12.at("data")) {
            const FileEntry entry = FileEntry::fromJson(e);
            if (entry.name.size() == QStringLiteral("entry 12345").size())
                late = entry;
        }
        QVERIFY(late);
        QVERIFY(!drive()->loadedEntryIds().contains(late->id));

        typeText(late->name);
        QTRY_VERIFY(shown(*late));
        const int row = view()->property("currentIndex").toInt();
        QCOMPARE(drive()->entriesModel()->idAt(row), late->id);
        QVERIFY2(row >= 11 * FilePage::perPage, qPrintable(QString::number(row)));

        // The last entry is further than one find fetches: the keyboard stays where
        // the first letters took it, and no more than the capped rows were asked for.
        QTest::qWait(1200); // a pause starts anew
        typeText(last.name);
        const int stays = view()->property("currentIndex").toInt();
        QVERIFY(stays < row + FilePage::perPage);
        QTRY_VERIFY(!drive()->isLoading());
        QCOMPARE(view()->property("currentIndex").toInt(), stays);
        QVERIFY2(drive()->loadedEntryIds().size() <= DriveState::maxRowsToFind + 4 * FilePage::perPage + row,
                 qPrintable(QString::number(drive()->loadedEntryIds().size())));
    }

    void rowsWaitingForTheirPageSayIt()
    {
        rig.window()->resize(1280, 800);
        rig.setListMode(QStringLiteral("list"));
        openTheFolder();
        QTRY_VERIFY(view() && view()->objectName() == QStringLiteral("fileList"));
        // Without the backend, the page of rows never fetched (nor saved) cannot
        // come: its rows keep waiting.
        rig.server.stop();
        view()->forceActiveFocus();
        view()->setProperty("currentIndex", entries / 4);
        QMetaObject::invokeMethod(view(), "positionViewAtIndex", Q_ARG(int, entries / 4), Q_ARG(int, 1));
        // The view lays the rows out at once; their page is asked for once it rests.
        QQuickItem *waiting = waitingRow();
        QVERIFY(waiting);
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(waiting);
        QVERIFY(a);
        QCOMPARE(a->text(QAccessible::Name), QStringLiteral("در حال بارگذاری"));
        saveScreenshot(QStringLiteral("big-folder-waiting-rows"), "ABRINAK_SCREENSHOT_DIR", 0);
        // The keys that act on an entry do nothing there.
        const QList<qint64> selectedBefore = drive()->selectedEntryIds();
        QTest::keyClick(rig.window(), Qt::Key_Space);
        QTest::keyClick(rig.window(), Qt::Key_Delete);
        QTest::keyClick(rig.window(), Qt::Key_Return);
        QCOMPARE(drive()->selectedEntryIds(), selectedBefore);
        QCOMPARE(nav()->currentRoute(), QStringLiteral("folder"));
        QVERIFY(!findVisible(QStringLiteral("confirmationDialog")));
        // The failed page says so in its rows; back online, a click on one asks again.
        QTRY_VERIFY(drive()->hasError());
        QTRY_COMPARE(a->text(QAccessible::Name), QStringLiteral("بارگذاری نشد؛ برای تلاش دوباره کلیک کنید"));
        rig.screenshot(QStringLiteral("big-folder-failed-page"));
        QVERIFY(rig.server.restart());
        waiting = waitingRow();
        QVERIFY(waiting);
        rig.click(waiting);
        QTRY_VERIFY(!waitingRow());
        QVERIFY(!drive()->hasError());

        // By keyboard alone: Return on a row whose page failed asks again, and
        // Ctrl+A there selects the entries listed. (Rows never fetched: a page
        // fetched before would come from the saved answers without the backend.)
        rig.server.stop();
        const int row = entries * 3 / 4;
        view()->setProperty("currentIndex", row);
        QMetaObject::invokeMethod(view(), "positionViewAtIndex", Q_ARG(int, row), Q_ARG(int, 1));
        QTRY_VERIFY(drive()->hasError());
        QVERIFY(waitingRow());
        QTest::keyClick(rig.window(), Qt::Key_A, Qt::ControlModifier);
        QVERIFY(!drive()->selectedEntryIds().isEmpty());
        QCOMPARE(drive()->selectedEntryIds().size(), drive()->loadedEntryIds().size());
        drive()->deselectAll();
        QVERIFY(rig.server.restart());
        QTest::keyClick(rig.window(), Qt::Key_Return);
        QTRY_VERIFY(!waitingRow());
        QVERIFY(!drive()->hasError());
        QVERIFY(drive()->entriesModel()->idAt(row) > 0);
    }
};

ABRINAK_APP_TEST_MAIN(TestBigFolder)
#include "test_big_folder.moc"
