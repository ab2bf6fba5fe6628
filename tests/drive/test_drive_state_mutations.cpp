// The drive state's mutations against the local backend: each changes the listing
// in place, rows still waiting for their page included, and the list model
// updates only the rows concerned.
#include "core/dialogs.h"
#include "drive/space_usage_state.h"
#include "drive/support_drive.h"
#include "support/await.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

// Drives one DriveState through its mutations and compares four views after each: the rows listed,
// the model's signals, the shared entry cache and what the backend lists. The backend and the
// state are set up once for the class, while init() builds a fresh folder and opens it, so the
// state carries over between tests but the rows do not. Mutations that return a task are awaited
// before anything is compared. Deletions ask for confirmation, so a test that deletes installs an
// answer with answerConfirmations() beforehand. The spies are created just before the step they
// measure, since their counts are compared exactly.
class TestDriveStateMutations : public QObject
{
    Q_OBJECT
    DriveRig rig;
    DriveState *drive = nullptr;
    FileEntryPtr home; // the folder shown by each test: [F1, F2, x, y]
    FileEntryPtr f1, f2, x, y;
    // Handle of the current automatic answer, kept so that the next answerConfirmations() can drop
    // it. Two live connections would both answer the same confirmation, possibly differently.
    QMetaObject::Connection answering;

    // Answers every confirmation requested from now on with `confirm`, until the next call or
    // until `answering` is disconnected.
    void answerConfirmations(bool confirm)
    {
        QObject::disconnect(answering);
        answering = connect(Dialogs::instance(), &Dialogs::confirmationRequested, this, [confirm](int id) {
            // The zero timer delivers the answer from the event loop, after the emission of
            // confirmationRequested has returned, not from inside it.
            QTimer::singleShot(0, [id, confirm] { Dialogs::instance()->answerConfirmation(id, confirm); });
        });
    }
    // Looks for the entry by listing, not by id. Without a flag only the children of `home` are
    // asked for, so false means "not in home", which also holds for an entry moved elsewhere. With
    // a flag such as "deletedOnly" the folder restriction is dropped and the flag alone selects
    // the entries.
    bool existsOnServer(qint64 id, const char *flag = nullptr)
    {
        Json q = Json::object();
        q["folderId"] = QString::number(home->id).toStdString();
        if (flag) {
            q.erase("folderId");
            q[flag] = "true";
        }
        for (const FileEntryPtr &e : rig.list(q))
            if (e->id == id)
                return true;
        return false;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(rig.start());
        drive = rig.makeDriveState();
        // Waits for the first listing, so that no load is still running when init() opens a
        // folder.
        QVERIFY(waitLoaded(drive));
    }

    void init()
    {
        // A folder named after the running test keeps entries left by earlier tests out of the
        // counts and row numbers.
        home = rig.createFolder(QStringLiteral("home-%1").arg(QTest::currentTestFunction()));
        f1 = rig.createFolder(QStringLiteral("F1"), home->id);
        f2 = rig.createFolder(QStringLiteral("F2"), home->id);
        x = rig.uploadFile(QStringLiteral("x.txt"), "x", home->id);
        y = rig.uploadFile(QStringLiteral("y.txt"), "yy", home->id);
        // openFolderPage() is given only the id, so the folder's entry is put in the cache before
        // the call.
        rig.cache->set(home->id, home);
        QVERIFY(drive->openFolderPage(home->id));
        QVERIFY(waitLoaded(drive));
        QCOMPARE(drive->entryIds().size(), 4);
        // The tests rely on folders in rows 0 and 1 and files in rows 2 and 3. The order within
        // each pair is not checked here, which is why they look rows up with indexOf() or compare
        // with a copy of the earlier ids.
        QVERIFY(rig.cache->get(drive->entryIds().at(0))->isFolder());
        QVERIFY(rig.cache->get(drive->entryIds().at(1))->isFolder());
        // Takes the cache's own objects for f1 and x: mutations change cached entries in place, so
        // the tests can see the result through these pointers. f2 and y are not replaced and serve
        // for their ids only.
        f1 = rig.cache->get(f1->id);
        x = rig.cache->get(x->id);
    }

    void addEntriesLandRightAfterTheFolders()
    {
        const QList<qint64> before = drive->entryIds();
        auto a = std::make_shared<FileEntry>(FileEntry::fromJson(entryJson(900001, QStringLiteral("A"))));
        auto b = std::make_shared<FileEntry>(FileEntry::fromJson(entryJson(900002, QStringLiteral("B"))));
        QSignalSpy inserted(drive->entriesModel(), &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(drive, &DriveState::listingChanged);
        drive->addEntries({a, b});
        QCOMPARE(changed.count(), 0); // callers notify
        // Each entry goes in at row 2, right after the two folders, so the later one ends up
        // first: A takes row 2, then B takes it and pushes A to row 3.
        QCOMPARE(drive->entryIds(), (QList<qint64>{before[0], before[1], b->id, a->id, before[2], before[3]}));
        // Compares pointers: the cache holds the very object that was passed in.
        QCOMPARE(rig.cache->get(a->id), a);
        // Removes nothing but notifies, standing in for the caller's notification that
        // addEntries() leaves out. Both new rows then arrive as a single insertion, from row 2 to
        // row 3.
        drive->removeEntries({}, true);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(inserted.first().at(1).toInt(), 2);
        QCOMPARE(inserted.first().at(2).toInt(), 3);
        QCOMPARE(drive->entriesModel()->idAt(2), b->id);
    }

    void removeEntriesLowersTheTotalNotBelowZero()
    {
        QSignalSpy changed(drive, &DriveState::listingChanged);
        drive->removeEntries({x->id}, false);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(drive->total(), 3);
        // The total drops by the number of ids given, listed or not: after the first removal it is
        // 3, and 3 - 4 would be -1, so it stops at 0 although F2 is still in the listing.
        drive->removeEntries({y->id, f1->id, 123456789, 987654321}, true);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(drive->total(), 0);
        QCOMPARE(drive->entryIds(), QList<qint64>{f2->id});
        QCOMPARE(drive->entriesModel()->rowCount(), 1);
        QVERIFY(rig.cache->get(x->id)); // the cache keeps them
    }

    void createAndRename()
    {
        const FileEntryPtr made = awaitTask(drive->createFolder(QStringLiteral("new folder")));
        QCOMPARE(made->parentId, std::optional<qint64>(home->id));
        // The two folders hold rows 0 and 1, so the new one lands in row 2 and the files move down
        // by one.
        QCOMPARE(drive->entryIds().at(2), made->id);

        QSignalSpy rowChanged(drive->entriesModel(), &QAbstractItemModel::dataChanged);
        QSignalSpy changed(drive, &DriveState::entriesUpdated);
        QSignalSpy listing(drive, &DriveState::listingChanged);
        const FileEntryPtr renamed = awaitTask(drive->renameFile(x, QStringLiteral("renamed.txt")));
        QCOMPARE(renamed, x); // the shared entry, changed in place
        QCOMPARE(x->name, QStringLiteral("renamed.txt"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().at(0).value<QList<qint64>>(), QList<qint64>{x->id});
        QCOMPARE(listing.count(), 0); // no row came or went
        QCOMPARE(rowChanged.count(), 1);
        // Looked up now, because the folder created above has shifted the files.
        const int row = int(drive->entryIds().indexOf(x->id));
        QCOMPARE(rowChanged.first().at(0).toModelIndex().row(), row);
        QCOMPARE(drive->entriesModel()->data(drive->entriesModel()->index(row), DriveEntriesModel::NameRole).toString(),
                 QStringLiteral("renamed.txt"));

        // Not in the cache: the backend's entry comes back and nothing is notified.
        const FileEntryPtr stranger = rig.createFolder(QStringLiteral("elsewhere"));
        // Drops the signal of the first rename, so that the zero below concerns the second one
        // alone.
        changed.clear();
        const FileEntryPtr r = awaitTask(drive->renameFile(stranger, QStringLiteral("moved name")));
        QCOMPARE(r->name, QStringLiteral("moved name"));
        QVERIFY(r != stranger);
        QCOMPARE(changed.count(), 0);
    }

    void moveRemovesAndCopyAdds()
    {
        const QList<FileEntryPtr> copies = awaitTask(drive->moveOrCopyEntries({x}, f1->id, EntryMoveType::copy));
        QCOMPARE(copies.size(), 1);
        QCOMPARE(drive->entryIds().size(), 5);
        QCOMPARE(drive->entryIds().at(2), copies.first()->id); // added to this listing whatever the destination

        const QList<FileEntryPtr> moved = awaitTask(drive->moveOrCopyEntries({y}, f2->id, EntryMoveType::move));
        QCOMPARE(moved.size(), 1);
        QVERIFY(!drive->entryIds().contains(y->id));
        // y still exists, but as a child of F2, and existsOnServer() without a flag looks only in
        // `home`.
        QVERIFY(!existsOnServer(y->id));
    }

    void deleteAsksFirst()
    {
        QSignalSpy overlay(LoadingDialog::instance(), &LoadingDialog::showingChanged);
        answerConfirmations(false);
        awaitTask(drive->deleteEntries({x->id}));
        // A refusal ends the task before the overlay is ever shown, and without an error.
        QCOMPARE(overlay.count(), 0);
        QVERIFY(drive->entryIds().contains(x->id));
        QVERIFY(existsOnServer(x->id));

        answerConfirmations(true);
        QSignalSpy changed(drive, &DriveState::listingChanged);
        awaitTask(drive->deleteEntries({x->id}));
        QCOMPARE(overlay.count(), 2); // shown, then hidden
        QVERIFY(!LoadingDialog::instance()->showing());
        QVERIFY(!drive->entryIds().contains(x->id));
        QCOMPARE(changed.count(), 1);
        QVERIFY(!existsOnServer(x->id));
        // The deletion is a move to the trash: the entry has left its folder but is still listed
        // among the deleted ones, which lets the restore below bring it back.
        QVERIFY(existsOnServer(x->id, "deletedOnly"));

        // A failing deletion (the backend refuses an empty list) hides the overlay and propagates.
        QVERIFY_THROWS_EXCEPTION(BackendError, awaitTask(drive->deleteEntries({})));
        QVERIFY(!LoadingDialog::instance()->showing());

        drive->openPageOfKind(QStringLiteral("trash"));
        QVERIFY(waitLoaded(drive));
        QVERIFY(drive->entryIds().contains(x->id));
        awaitTask(drive->restoreEntries({x->id}));
        // The trash is the page shown, so restoring takes the row out of this listing, while the
        // backend lists x in `home` again.
        QVERIFY(!drive->entryIds().contains(x->id));
        QVERIFY(!LoadingDialog::instance()->showing());
        QVERIFY(existsOnServer(x->id));
        // Later tests must not have their confirmations answered by this one's connection.
        QObject::disconnect(answering);
    }

    void changesWhileRowsWaitEndWithTheBackendsEntries()
    {
        // A folder of 60 in pages of 25, its last page fetched first; with the
        // middle page still waiting, an entry is deleted, a folder made and a file
        // uploaded through the state (each shifts the rows, the waiting ones
        // too); the rows left waiting then come, and the listing holds each of the
        // backend's entries once, none waiting, in the backend's order.
        FileEntryPtr folder = rig.createFolder(QStringLiteral("changing"));
        for (int i = 0; i < 60; ++i)
            rig.createFolder(QStringLiteral("c%1").arg(i), folder->id);
        rig.cache->set(folder->id, folder);
        QVERIFY(drive->openFolderPage(folder->id));
        QVERIFY(waitLoaded(drive));
        QCOMPARE(drive->entryCount(), 60);
        DriveScrollController *sc = drive->scrollController();
        sc->onRowsShown(50, 59);
        QVERIFY(waitLoaded(drive));
        // Page 1 filled rows 0-24 and page 3 rows 50-59, so 60 - 25 - 10 = 25 rows are left
        // waiting.
        QCOMPARE(drive->placeholderCount(), 25);

        // An entry of the first page, above the waiting rows: deleting it moves them up by one, so
        // they no longer line up with the page boundaries they were sized by.
        const qint64 gone = drive->loadedEntryIds().at(3);
        answerConfirmations(true);
        QVERIFY(awaitTask(drive->deleteEntries({gone})));
        QVERIFY(!drive->entryIds().contains(gone));
        const FileEntryPtr made = awaitTask(drive->createFolder(QStringLiteral("made while waiting")));
        QVERIFY(made);
        const QString path = rig.work.filePath(QStringLiteral("while-waiting.txt"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("content");
        f.close();
        drive->uploadFiles({path});
        // 60 entries, less the deleted one, plus the folder and the uploaded file.
        QVERIFY(waitUntil([&] { return drive->entryCount() == 61; }));
        QVERIFY(drive->loadedEntryIds().contains(made->id));

        // Shows the whole listing again until no row waits. The limit of ten rounds makes a row
        // that never fills fail the check after the loop instead of hanging the test.
        for (int round = 0; round < 10 && drive->placeholderCount() > 0; ++round) {
            sc->onRowsShown(0, drive->entryCount() - 1);
            QVERIFY(waitUntil([&] { return !drive->isLoading(); }));
        }
        QCOMPARE(drive->placeholderCount(), 0);
        QVERIFY(!drive->hasError());
        // A page size above 61 brings the backend's whole listing in one answer.
        Json all = Json{{"folderId", QString::number(folder->id).toStdString()}, {"perPage", "100"}};
        QList<qint64> listed;
        for (const FileEntryPtr &e : rig.list(all))
            listed.append(e->id);
        QCOMPARE(listed.size(), 61);
        // The folder made here stays where it was put, after the folders listed
        // (the backend lists the newest folder first).
        QList<qint64> rows = drive->entryIds();
        // Counted before removeAll(), which would otherwise hide a duplicate row.
        QCOMPARE(rows.count(made->id), 1);
        rows.removeAll(made->id);
        listed.removeAll(made->id);
        QCOMPARE(rows, listed);
        QCOMPARE(drive->total(), qint64(61));
    }

    void starringChangesEntriesNotTheListing()
    {
        const QList<qint64> before = drive->entryIds();
        awaitTask(drive->addToStarred({x->id, y->id}));
        QVERIFY(x->isStarred());
        QVERIFY(existsOnServer(x->id, "starredOnly"));
        QCOMPARE(drive->entryIds(), before);
        awaitTask(drive->removeFromStarred({x->id}));
        QVERIFY(!x->isStarred());
        // Unstarring x must leave y alone. y is read through the cache because init() did not
        // refresh that pointer.
        QVERIFY(rig.cache->get(y->id)->isStarred());
    }

    void selectionUpdatesOnlyItsRows()
    {
        QSignalSpy rows(drive->entriesModel(), &QAbstractItemModel::dataChanged);
        QSignalSpy selection(drive, &DriveState::selectionChanged);
        QSignalSpy listing(drive, &DriveState::listingChanged);
        QSignalSpy page(drive, &DriveState::activePageChanged);
        QSignalSpy entries(drive, &DriveState::entriesUpdated);
        drive->toggleEntryId(x->id);
        // A toggle tells the selection's listeners alone.
        QCOMPARE(selection.count(), 1);
        // The sum is zero only if none of the three signals was emitted.
        QCOMPARE(listing.count() + page.count() + entries.count(), 0);
        QCOMPARE(rows.count(), 1);
        QCOMPARE(rows.first().at(0).toModelIndex().row(), int(drive->entryIds().indexOf(x->id)));
        // The change names a single role, so a view need not read the row's other data again.
        QCOMPARE(rows.first().at(2).value<QList<int>>(), QList<int>{DriveEntriesModel::IsSelectedRole});
        QVERIFY(drive->selectionMode());
        drive->selectAll();
        QCOMPARE(drive->selectedEntryIds(), drive->entryIds());
        // selectAll() has selected x, so this toggle, by entry instead of by id, takes it out
        // again.
        drive->toggleEntry(*x);
        QVERIFY(!drive->isSelected(x->id));
        drive->deselectAll();
        QVERIFY(!drive->selectionMode());
        QVERIFY(!drive->entriesModel()->data(drive->entriesModel()->index(0), DriveEntriesModel::IsSelectedRole).toBool());
    }

    void searchFilterReloadsOnlyOnChange()
    {
        drive->openPageOfKind(QStringLiteral("search"));
        QVERIFY(waitLoaded(drive));
        QSignalSpy changed(drive, &DriveState::filtersChanged);
        drive->setSearchFilter(QStringLiteral("query"), std::nullopt); // absent counts as none
        QCOMPARE(changed.count(), 0);
        drive->setSearchFilter(QStringLiteral("query"), QStringLiteral("F1"));
        // Only a lower bound: the test does not fix how often the signal is emitted for one
        // change.
        QVERIFY(changed.count() >= 1);
        QVERIFY(waitLoaded(drive));
        // Every init() creates an F1, so the search may match several; only this test's own is
        // looked for.
        QVERIFY(drive->entryIds().contains(f1->id));
        QVERIFY(!drive->entryIds().contains(x->id));
        changed.clear();
        drive->setSearchFilter(QStringLiteral("query"), QStringLiteral("F1"));
        // Setting the same value again neither signals nor starts a load.
        QCOMPARE(changed.count(), 0);
        QVERIFY(!drive->isLoading());
    }

    void updateEntryUsersSetsTheCachedEntries()
    {
        FileEntryUser u;
        u.email = QStringLiteral("sara@abrinak.test");
        u.id = 2;
        QSignalSpy changed(drive, &DriveState::entriesUpdated);
        // 555555 is not a cached entry; it is passed over and x still gets its user, with one
        // notification for the whole call.
        const QList<FileEntryUser> users = drive->updateEntryUsers({x->id, 555555}, {u});
        QCOMPARE(users.size(), 1);
        QCOMPARE(x->users.size(), 1);
        QCOMPARE(changed.count(), 1);
    }

    void spaceUsage()
    {
        SpaceUsageState state(rig.client.get());
        QSignalSpy changed(&state, &SpaceUsageState::changed);
        const SpaceUsage usage = awaitTask(state.sync());
        QCOMPARE(changed.count(), 1);
        QVERIFY(usage.bytesAvailable > 0);
        // The files uploaded by init() guarantee that some space is in use.
        QVERIFY(usage.bytesUsed > 0);
        // The percentage is cut to a whole number, not rounded: 999 bytes of 1000 give 99.
        QCOMPARE(state.usedPercentage(), int(usage.bytesUsed * 100 / usage.bytesAvailable));
    }
};

// Runs on a QCoreApplication: timers and signals work without a GUI, and confirmations are
// answered through signals instead of a visible dialog.
QTEST_GUILESS_MAIN(TestDriveStateMutations)
#include "test_drive_state_mutations.moc"
