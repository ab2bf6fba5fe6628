// The drive state's listing against the local backend: the rows shown fetch
// their pages in any order,
// superseded loads, the offline page's id slices, saved responses without
// internet, and finished uploads.
#include "drive/support_drive.h"
#include "support/await.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

class TestDriveState : public QObject
{
    Q_OBJECT
    DriveRig rig;
    FileEntryPtr paging; // a folder of 60 folders
    DriveState *drive = nullptr;

    // Gives ids as text so that a test can join them with commas and compare them with the
    // entryIds parameter of a query.
    static QStringList idTexts(const QList<qint64> &ids)
    {
        QStringList out;
        for (qint64 id : ids)
            out.append(QString::number(id));
        return out;
    }
    // Asks for 30 of the folder's 60 children: more than one listing page of 25, so that the
    // offline page has something to split.
    static Json childQuery(qint64 folderId)
    {
        Json q = Json::object();
        q["folderId"] = QString::number(folderId).toStdString();
        q["perPage"] = "30";
        return q;
    }
    // The key is computed from the query, so this finds a response only if the given query is the
    // one the drive state sent.
    bool savedFor(const Json &query) const
    {
        return rig.cache->storage().exists(EntryCache::_responseCacheKey(query));
    }
    /// A new drive state over a new offline store; `offlined` rows are written
    /// to the store's database before the store opens it.
    void freshDriveState(const QList<FileEntryPtr> &offlined = {})
    {
        // The order matters: the raw pointer is cleared before its state is destroyed, the state
        // goes before the offline store, and the store goes before its database file is deleted.
        drive = nullptr;
        rig.drive.reset();
        rig.offlinedEntries.reset();
        const QString dbPath = rig.storage.permanent.pathOf(QStringLiteral("offlined_entries.sql"));
        QFile::remove(dbPath);
        if (!offlined.isEmpty()) {
            // The table must be created here because the store has not run yet. The enclosing
            // block closes this connection before the new state is made.
            SqlDatabase db(dbPath, 1, [](SqlDatabase &d, int) { d.execute(OfflinedEntries::createStatement); });
            SqlBatch batch = db.batch();
            for (const FileEntryPtr &e : offlined)
                batch.insert(QStringLiteral("entries"), e->toJson(true));
            batch.commit();
        }
        // Returns while the first load is still running, so callers have to wait before they look
        // at the listing.
        drive = rig.makeDriveState();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(rig.start());
        paging = rig.createFolder(QStringLiteral("paging"));
        // 60 children at 25 a page make pages of 25, 25 and 10, which gives a full middle page and
        // a short last one.
        for (int i = 0; i < 60; ++i)
            rig.createFolder(QStringLiteral("p%1").arg(i), paging->id);
        drive = rig.makeDriveState();
        // The constructor starts loading the root at once.
        QVERIFY(drive->isLoading());
        QVERIFY(waitLoaded(drive));
        QVERIFY(drive->hasCurrentPage());
        QVERIFY(!drive->entryIds().isEmpty());
        // The first online load of the root must also have stored its response, which is what a
        // later load without internet falls back on.
        QVERIFY(savedFor(RootFolderPage().getQueryParams(1)));
        // Tests open this folder by its id alone, so its entry is put in the cache beforehand.
        // freshDriveState() does not reset the cache, so doing it once is enough.
        rig.cache->set(paging->id, paging);
    }

    // Each test starts from a drive state of its own, showing the root.
    void init()
    {
        freshDriveState();
        QVERIFY(waitLoaded(drive));
    }

    void rowsShownFetchTheirPagesInAnyOrder()
    {
        QVERIFY(drive->openFolderPage(paging->id));
        QVERIFY(waitLoaded(drive));
        // The first page sizes the listing: every row from the start, those of
        // the pages not fetched waiting.
        QCOMPARE(drive->entryIds().size(), 60);
        QCOMPARE(drive->loadedEntryIds().size(), 25);
        QCOMPARE(drive->placeholderCount(), 35);
        QCOMPARE(drive->lastPage(), 3);
        DriveEntriesModel *model = drive->entriesModel();
        QCOMPARE(model->rowCount(), 60);
        QCOMPARE(model->idAt(30), 0); // no entry yet
        QCOMPARE(model->data(model->index(30), DriveEntriesModel::IsPlaceholderRole).toBool(), true);
        QCOMPARE(model->data(model->index(3), DriveEntriesModel::IsPlaceholderRole).toBool(), false);
        QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(model, &QAbstractItemModel::modelReset);
        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);

        DriveScrollController *sc = drive->scrollController();
        // The end first (End pressed): its page alone.
        sc->onRowsShown(50, 59);
        QVERIFY(drive->isLoading());
        QCOMPARE(drive->pagesInFlight(), 1);
        QVERIFY(waitLoaded(drive));
        QCOMPARE(drive->loadedEntryIds().size(), 35);
        QCOMPARE(model->idAt(25), 0);
        for (int row = 50; row < 60; ++row)
            QVERIFY(model->idAt(row) > 0);
        QVERIFY(!changed.isEmpty());
        // Then a jump back to the middle: asked for once the view rests.
        sc->onRowsShown(26, 35);
        QVERIFY(!drive->isLoading());
        // (The load may start and end between two looks.)
        QVERIFY(waitUntil([&] { return drive->placeholderCount() == 0 && !drive->isLoading(); }, 5000));
        sc->onRowsShown(0, 9); // all in: nothing asked
        QVERIFY(!drive->isLoading());

        const QList<qint64> ids = drive->entryIds();
        QCOMPARE(ids.size(), 60);
        QCOMPARE(QSet<qint64>(ids.begin(), ids.end()).size(), 60);
        for (qint64 id : ids)
            QCOMPARE(rig.cache->get(id)->parentId, std::optional<qint64>(paging->id));
        // In the backend's order, as its pages of 25 list them.
        Json all = childQuery(paging->id);
        all["perPage"] = "60";
        QList<qint64> listed;
        for (const FileEntryPtr &e : rig.list(all))
            listed.append(e->id);
        QCOMPARE(ids, listed);
        // Placeholders take their entries in place: no row moved, none reset.
        QCOMPARE(reset.count(), 0);
        QCOMPARE(inserted.count(), 0);
        QCOMPARE(removed.count(), 0);
        QCOMPARE(model->idAt(59), ids.at(59));
    }

    void sortingWhileRowsWaitStartsOverAtTheTop()
    {
        // The end fetched, the middle waiting: another order lists the folder again
        // from its first page in that order, as long as before, nothing of the
        // earlier order's pages left behind.
        QVERIFY(drive->openFolderPage(paging->id));
        QVERIFY(waitLoaded(drive));
        drive->scrollController()->onRowsShown(50, 59);
        QVERIFY(waitLoaded(drive));
        QCOMPARE(drive->loadedEntryIds().size(), 35);
        drive->setListingOrder(QStringLiteral("name"), QStringLiteral("asc"));
        QVERIFY(waitUntil([&] { return !drive->isLoading() && drive->hasCurrentPage(); }));
        QCOMPARE(drive->entryCount(), 60);
        QCOMPARE(drive->loadedEntryIds().size(), 25);
        Json q = childQuery(paging->id);
        q["perPage"] = "25";
        q["orderBy"] = "name";
        q["orderDir"] = "asc";
        QList<qint64> first;
        for (const FileEntryPtr &e : rig.list(q))
            first.append(e->id);
        QCOMPARE(drive->entryIds().mid(0, 25), first);
        for (int row = 25; row < 60; ++row)
            QCOMPARE(drive->entriesModel()->idAt(row), qint64(0));
        drive->setListingOrder(QString::fromLatin1(FilePage::defaultSortColumn),
                               QString::fromLatin1(FilePage::defaultSortDirection));
        QVERIFY(waitUntil([&] { return !drive->isLoading() && drive->hasCurrentPage(); }));
    }

    void openingTheActivePageKeepsListingAndSelection()
    {
        QVERIFY(drive->openFolderPage(paging->id));
        QVERIFY(waitLoaded(drive));
        const QList<qint64> before = drive->entryIds();
        drive->toggleEntryId(before.first());
        // Opening the page that is already active still reports success, but must not start a
        // load, which would throw away the listing and the selection.
        QVERIFY(drive->openFolderPage(paging->id));
        QVERIFY(!drive->isLoading());
        QCOMPARE(drive->entryIds(), before);
        QCOMPARE(drive->selectedEntryIds(), QList<qint64>{before.first()});
        drive->deselectAll();
    }

    void aCancelledLoadLeavesTheNewerResult()
    {
        QVERIFY(drive->openFolderPage(paging->id));
        QVERIFY(waitLoaded(drive));
        // The root load in flight is cancelled by opening the folder.
        drive->openPageOfKind(QStringLiteral("root"));
        QVERIFY(drive->isLoading());
        QVERIFY(drive->openFolderPage(paging->id));
        QVERIFY(waitLoaded(drive));
        QTest::qWait(100); // let the cancelled request finish its course
        QCOMPARE(drive->entryIds().size(), 60);
        QCOMPARE(drive->loadedEntryIds().size(), 25);
        for (qint64 id : drive->loadedEntryIds())
            QCOMPARE(rig.cache->get(id)->parentId, std::optional<qint64>(paging->id));
        QVERIFY(!drive->hasError());

        // Two loads of the same page: only the newer one lands.
        drive->clearEntries();
        auto first = drive->loadEntries(1);
        auto second = drive->loadEntries(1);
        awaitTask(std::move(second));
        awaitTask(std::move(first));
        QCOMPARE(drive->loadedEntryIds().size(), 25);
        QCOMPARE(drive->entryIds().size(), 60);
        QVERIFY(!drive->hasError());
    }

    void offlinePageWithNothingOfflinedMakesNoRequest()
    {
        drive->openPageOfKind(QStringLiteral("offlined"));
        QVERIFY(waitLoaded(drive));
        const Json q = drive->activePage()->getQueryParams(1);
        // Query values are strings, so the marker is the text "true". The default given to value()
        // covers a query that lacks the key.
        QCOMPARE(q.value("skipLoadFromBackend", std::string()), std::string("true"));
        QVERIFY(!savedFor(q));
        QVERIFY(drive->entryIds().isEmpty());
        // An empty offline page still counts as loaded: there is a current page with a total of 0,
        // and no error.
        QVERIFY(drive->hasCurrentPage());
        QCOMPARE(drive->total(), 0);
        QVERIFY(!drive->hasError());
    }

    void offlinePageAsksWithItsSliceOfIds()
    {
        // 30 offlined rows, written before the store is made.
        const QList<FileEntryPtr> children = rig.list(childQuery(paging->id));
        QCOMPARE(children.size(), 30);
        freshDriveState(children);
        QVERIFY(waitLoaded(drive));
        QList<qint64> offlined = rig.offline()->offlinedEntryIds();
        QCOMPARE(offlined.size(), 30);

        drive->openPageOfKind(QStringLiteral("offlined"));
        QVERIFY(waitLoaded(drive));
        const Json q1 = drive->activePage()->getQueryParams(1);
        QCOMPARE(QString::fromStdString(q1.at("entryIds").get<std::string>()), idTexts(offlined.mid(0, 25)).join(','));
        QVERIFY(savedFor(q1));
        // The store's whole list sizes the listing.
        QCOMPARE(drive->entryIds().size(), 30);
        QCOMPARE(drive->loadedEntryIds().size(), 25);
        for (qint64 id : drive->loadedEntryIds())
            QVERIFY(offlined.contains(id));

        // Page 1 knows there is a second one, although the backend saw only 25 ids.
        QCOMPARE(drive->pagination().lastPage.value_or(0), qint64(2));
        awaitTask(drive->loadEntries(2));
        QCOMPARE(drive->entryIds().size(), 30);
        QCOMPARE(drive->placeholderCount(), 0);
        QCOMPARE(QSet<qint64>(drive->entryIds().begin(), drive->entryIds().end()),
                 QSet<qint64>(offlined.begin(), offlined.end()));
        const Json q2 = drive->activePage()->getQueryParams(2);
        QCOMPARE(QString::fromStdString(q2.at("entryIds").get<std::string>()), idTexts(offlined.mid(25)).join(','));
        QVERIFY(savedFor(q2));
        QCOMPARE(drive->activePage()->getQueryParams(3).value("skipLoadFromBackend", std::string()),
                 std::string("true"));
    }

    void aFinishedUploadJoinsFolderListingsOnly()
    {
        FileEntryPtr folder = rig.createFolder(QStringLiteral("uploads-here"));
        FileEntryPtr f1 = rig.createFolder(QStringLiteral("F1"), folder->id);
        FileEntryPtr f2 = rig.createFolder(QStringLiteral("F2"), folder->id);
        FileEntryPtr x = rig.uploadFile(QStringLiteral("x.txt"), "x", folder->id);
        QVERIFY(x);
        rig.cache->set(folder->id, folder);
        QVERIFY(drive->openFolderPage(folder->id));
        QVERIFY(waitLoaded(drive));
        QCOMPARE(drive->entryIds().size(), 3);
        QCOMPARE(drive->entryIds().at(2), x->id);

        const QString path = rig.work.filePath(QStringLiteral("new.txt"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("new content");
        f.close();
        drive->uploadFiles({path});
        QVERIFY(waitUntil([&] { return drive->entryIds().size() == 4; }));
        const FileEntryPtr added = rig.cache->get(drive->entryIds().at(2));
        QCOMPARE(added->name, QStringLiteral("new.txt"));
        QCOMPARE(added->parentId, std::optional<qint64>(folder->id));
        QCOMPARE(added->permissions, (QList<EntryPermission>{EntryPermission::download, EntryPermission::update,
                                                             EntryPermission::delete_}));
        QCOMPARE(drive->entryIds().at(3), x->id);
        QCOMPARE(drive->entriesModel()->rowCount(), 4);
        // The queue file keeps the backend's answer, not the drive state's permissions.
        Json answered;
        for (const FileEntryPtr &e : rig.list(Json{{"folderId", QString::number(folder->id).toStdString()}})) {
            if (e->id == added->id)
                answered = e->toJson()["permissions"];
        }
        QVERIFY(answered != added->toJson()["permissions"]);
        rig.queue->flush();
        const Json queueFile = parseJson(rig.storage.permanent.get(QStringLiteral("transfer-queue.json"))->toUtf8());
        int storedUploads = 0;
        for (const auto &[key, t] : queueFile.items()) {
            if (t["fileEntry"].is_object() && t["fileEntry"]["id"] == added->id) {
                QCOMPARE(t["fileEntry"]["permissions"].dump(), answered.dump());
                ++storedUploads;
            }
        }
        QCOMPARE(storedUploads, 1);

        drive->openPageOfKind(QStringLiteral("starred"));
        QVERIFY(waitLoaded(drive));
        const QList<qint64> starred = drive->entryIds();
        const FileEntryPtr other = rig.uploadFile(QStringLiteral("other.txt"), "other");
        QVERIFY(other);
        QTest::qWait(50);
        QCOMPARE(drive->entryIds(), starred);
    }

    void noInternetShowsTheSavedResponse()
    {
        const QList<FileEntryPtr> children = rig.list(childQuery(paging->id));
        QCOMPARE(children.size(), 30);
        freshDriveState(children);
        QVERIFY(waitLoaded(drive));
        drive->openPageOfKind(QStringLiteral("root"));
        QVERIFY(waitLoaded(drive));
        const QList<qint64> online = drive->entryIds();
        const int lastPage = drive->lastPage();
        QVERIFY(!drive->listingFromCache());
        rig.server.stop();

        awaitTask(drive->reloadEntries());
        QVERIFY(!drive->hasError());
        QCOMPARE(drive->entryIds(), online);
        QCOMPARE(drive->lastPage(), lastPage);
        // The listing says that it is the saved one, and from when.
        QVERIFY(drive->listingFromCache());
        QVERIFY(drive->listingSavedAt()->secsTo(QDateTime::currentDateTime()) < 60);
        QVERIFY(!drive->listingSavedAtText().isEmpty());

        // A page never loaded has nothing saved.
        drive->openPageOfKind(QStringLiteral("trash"));
        QVERIFY(waitLoaded(drive));
        QVERIFY(drive->hasError());
        QVERIFY(drive->lastError()->noInternet);
        QCOMPARE(drive->lastErrorMessage(), BackendError::noInternetMessage);
        QVERIFY(!drive->hasCurrentPage());
        QVERIFY(!drive->listingFromCache());

        // The offline page falls back to the offline store's root-level rows; the 30
        // rows are children of one folder, so that listing is empty, not an error.
        drive->openPageOfKind(QStringLiteral("offlined"));
        QVERIFY(waitLoaded(drive));
        QVERIFY(!drive->hasError());
        QVERIFY(drive->hasCurrentPage());
        QCOMPARE(drive->total(), 0);
        QVERIFY(rig.server.restart());
        // Answered again: the listing is live.
        drive->openPageOfKind(QStringLiteral("root"));
        QVERIFY(waitLoaded(drive));
        QVERIFY(!drive->listingFromCache());
    }
};

QTEST_GUILESS_MAIN(TestDriveState)
#include "test_drive_state.moc"
