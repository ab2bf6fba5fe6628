// The offline store against the local backend: its table, offlining a folder with
// its children, un-offlining, the offline listing's pages and sync.
#include "core/named_endpoints.h"
#include "drive/support_drive.h"
#include "support/await.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

// The tests share one rig, with its table, local copies and transfer queue, and Qt Test runs them
// in the order declared. Later ones build on what earlier ones leave: un-offlining needs the
// folder that was offlined before it, and disposing of the store has to come last.
class TestOfflineEntries : public QObject
{
    Q_OBJECT
    DriveRig rig;
    FileEntryPtr docs; // the demo drive's folder with two files and a sub-folder

    QList<qint64> rowIds()
    {
        // This reads the table itself, while offlinedEntryIds() asks the store, so tests compare
        // both to see that they agree. The ids are sorted because the query asks for no order.
        QList<qint64> ids;
        for (const Json &id : rig.offline()->_query(QStringLiteral("id")))
            ids.append(id.get<qint64>());
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    /// Rows written straight into the table, for listings that need no backend.
    void insertRows(const QList<Json> &rows)
    {
        // The rows bypass offline(), so no transfer is queued for them. A test that needs the
        // store to know their ids rebuilds it afterwards.
        SqlBatch batch = rig.offline()->database()->batch();
        for (const Json &r : rows)
            batch.insert(QStringLiteral("entries"), FileEntry::fromJson(r).toJson(true));
        batch.commit();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(rig.start());
        for (const FileEntryPtr &e : rig.list(Json::object())) {
            if (e->name == QStringLiteral("اسناد"))
                docs = e;
        }
        // If no entry has the name, docs stays null and this fails. Qt Test then runs none of the
        // tests, which would otherwise use a null entry.
        QVERIFY(docs);
    }

    void tableAndFolderAreMadeOnce()
    {
        OfflinedEntries *store = rig.offline();
        QCOMPARE(store->database()->version(), 1);
        QVERIFY(QDir(rig.storage.permanent.pathOf(QStringLiteral("offlined-files"))).exists());
        // A second connection opens the store's file with the same version, 1. Its creation
        // callback must not run, since the table is already there.
        const QList<Json> schema = [&] {
            SqlDatabase db(rig.storage.permanent.pathOf(QStringLiteral("offlined_entries.sql")), 1,
                           [](SqlDatabase &, int) { QFAIL("an existing file is not created again"); });
            return db.query({QStringLiteral("sqlite_master"), {QStringLiteral("sql")}, QStringLiteral("name = ?"),
                             {QStringLiteral("entries")}, {}, {}, {}});
        }();
        QCOMPARE(schema.size(), 1);
        // SQLite keeps the statement's text as given (its keywords upper-cased).
        const QString kept = QString::fromStdString(schema.first().at("sql").get<std::string>());
        // The first 12 characters, "create table", are compared apart from the rest because their
        // case differs between the constant and the stored text. Everything after them has to
        // match exactly.
        QCOMPARE(kept.left(12), QStringLiteral("CREATE TABLE"));
        QCOMPARE(kept.mid(12), OfflinedEntries::createStatement.trimmed().mid(12));
        QVERIFY(OfflinedEntries::createStatement.startsWith(QStringLiteral("create table entries ( \n  id integer")));
        // The name must lead to this store's own port; the sync test wakes the store through it.
        QCOMPARE(NamedEndpoints::instance().lookupEndpointByName(QStringLiteral("syncOfflineEntries")),
                 store->receivePort());
    }

    void paths()
    {
        FileEntry e = FileEntry::fromJson(entryJson(1, QStringLiteral("a")));
        const QString folder = rig.offline()->localStorage().path();
        QCOMPARE(rig.offline()->getPath(e), folder + QStringLiteral("/f1.txt"));
        // With no extension the path ends in the word "null", so it still has a suffix.
        e.extension.reset();
        QCOMPARE(rig.offline()->getPath(e), folder + QStringLiteral("/f1.null"));
        // A name from the backend cannot lead out of the folder nor hide its type.
        e.fileName = QStringLiteral("../../x");
        // The whole name becomes one path component: no slash is left and it does not begin with
        // two dots.
        QCOMPARE(rig.offline()->getPath(e), folder + QStringLiteral("/.x.null"));
        // The character after "evil" is the right-to-left override, which displays what follows
        // backwards: the name with its .exe would read as evilexe.jpg. The path must not contain
        // it.
        e.fileName = QStringLiteral("evil\u202Egpj");
        e.extension = QStringLiteral("exe");
        QCOMPARE(rig.offline()->getPath(e), folder + QStringLiteral("/evilgpj.exe"));
        // Without a stored file name (a folder), the id names the copy.
        e.fileName.reset();
        e.extension.reset();
        QCOMPARE(rig.offline()->getPath(e), folder + QStringLiteral("/entry-1.null"));
    }

    void offliningAFolderQueuesItAndItsChildren()
    {
        OfflinedEntries *store = rig.offline();
        QSignalSpy changed(store, &OfflinedEntries::changed);
        awaitTask(store->offline({docs}));
        // One call announces one change, although it adds four entries.
        QCOMPARE(changed.count(), 1);
        const QList<FileEntryPtr> children = rig.list(Json{{"folderId", QString::number(docs->id).toStdString()}});
        QCOMPARE(children.size(), 3);
        QList<qint64> expected{docs->id};
        for (const FileEntryPtr &c : children)
            expected.append(c->id);
        // The store lists the folder first and then its children in the backend's order. This is
        // compared before the sort below, which is only meant for rowIds().
        QCOMPARE(store->offlinedEntryIds(), expected);
        std::sort(expected.begin(), expected.end());
        QCOMPARE(rowIds(), expected);

        int offlineTransfers = 0;
        for (const auto &[key, t] : rig.queue->transfers()->items()) {
            if (t->type() == FileTransferType::offline)
                ++offlineTransfers;
        }
        // The folder has a transfer of its own beside those of its three children, one of which is
        // a sub-folder.
        QCOMPARE(offlineTransfers, 4);
        // Each row carries its transfer's key.
        for (const Json &row : store->_query()) {
            const FileEntry e = FileEntry::fromJson(row);
            QVERIFY(e.downloadFingerprint);
            QVERIFY(rig.queue->transfer(*e.downloadFingerprint));
        }

        // Offlining again queues nothing new.
        awaitTask(store->offline({docs}));
        QCOMPARE(rig.queue->transfers()->size(), 4);
        QCOMPARE(store->offlinedEntryIds().size(), 4);

        // The files' copies arrive complete.
        for (const FileEntryPtr &c : children) {
            if (!c->isFolder())
                QVERIFY2(waitUntil([&] { return store->isFullyDownloaded(*c); }), qPrintable(c->name));
        }
    }

    void aCopyOfAnotherSizeIsNotComplete()
    {
        FileEntry e = FileEntry::fromJson(entryJson(5, QStringLiteral("n")));
        // The copy is stored under the name getPath() gives for entry 5, so the checks below find
        // it. It holds 3 bytes: a size of 4 is refused, 3 is accepted, and an unknown size never
        // counts as complete.
        rig.offline()->localStorage().put(QStringLiteral("f5.txt"), QStringLiteral("123"));
        e.fileSize = 4;
        QVERIFY(!rig.offline()->isFullyDownloaded(e));
        e.fileSize = 3;
        QVERIFY(rig.offline()->isFullyDownloaded(e));
        e.fileSize.reset();
        QVERIFY(!rig.offline()->isFullyDownloaded(e));
        // The storage folder is shared with the tests that follow, so the copy is taken away
        // again.
        QFile::remove(rig.offline()->getPath(e));
    }

    // This relies on the rows, copies and transfers that offliningAFolderQueuesItAndItsChildren
    // left for docs.
    void unoffliningAFolderRemovesRowsCopiesAndTransfers()
    {
        OfflinedEntries *store = rig.offline();
        // Another offlined entry that must stay.
        FileEntryPtr welcome;
        for (const FileEntryPtr &e : rig.list(Json::object())) {
            if (e->name == QStringLiteral("خوش آمدید.txt"))
                welcome = e;
        }
        QVERIFY(welcome);
        awaitTask(store->offline({welcome}));
        QVERIFY(waitUntil([&] { return store->isFullyDownloaded(*welcome); }));
        QList<QString> paths;
        // The paths of the folder's three children are gathered now, because their rows are gone
        // once the folder is un-offlined.
        for (const Json &row : store->_query(std::nullopt, QList<qint64>{docs->id}))
            paths.append(store->getPath(FileEntry::fromJson(row)));
        QCOMPARE(paths.size(), 3);

        awaitTask(store->unoffline({docs}));
        QCOMPARE(store->offlinedEntryIds(), QList<qint64>{welcome->id});
        QCOMPARE(rowIds(), QList<qint64>{welcome->id});
        for (const QString &p : paths)
            QVERIFY2(!QFile::exists(p), qPrintable(p));
        // There were five transfers, four for docs and its children and one for the welcome file.
        // Only the last may remain.
        QCOMPARE(rig.queue->transfers()->size(), 1);
        QVERIFY(store->isFullyDownloaded(*welcome));
    }

    void idsSurviveARestartOfTheStore()
    {
        const QList<qint64> before = rig.offline()->offlinedEntryIds();
        // The next rig.offline() makes a new store over the same table, so its ids can only come
        // from what was saved.
        rig.offlinedEntries.reset();
        QCOMPARE(rig.offline()->offlinedEntryIds(), before);
    }

    void offlineListingPages_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("expectedRows");
        QTest::addColumn<int>("lastPage");
        // An empty listing still has a last page of 1, not 0.
        QTest::newRow("none") << 0 << 1 << 0 << 1;
        QTest::newRow("26, page 1") << 26 << 1 << 25 << 2;
        // With 25 rows to a page, 26 rows fill the first and leave one for the second.
        QTest::newRow("26, page 2") << 26 << 2 << 1 << 2;
    }
    void offlineListingPages()
    {
        QFETCH(int, rows);
        QFETCH(int, page);
        QFETCH(int, expectedRows);
        QFETCH(int, lastPage);
        // Rows left by earlier tests or by the previous data row would be counted in the total.
        rig.offline()->database()->execute(QStringLiteral("DELETE FROM entries"));
        QList<Json> made;
        for (int i = 0; i < rows; ++i)
            made.append(entryJson(1000 + i, QStringLiteral("r%1").arg(i)));
        made.append(entryJson(5000, QStringLiteral("child"), QStringLiteral("text"), 1000)); // not at the root
        insertRows(made);

        const Json map = awaitTask(rig.offline()->loadEntries(page, RootFolderPage().getQueryParams(page)));
        QCOMPARE(map.at("current_page").get<int>(), page);
        QCOMPARE(map.at("total").get<int>(), rows);
        QCOMPARE(map.at("last_page").get<int>(), lastPage);
        QCOMPARE(map.at("per_page").get<int>(), 25);
        // This is an offset counted from zero: 0 on page 1 and 25 on page 2.
        QCOMPARE(map.at("from").get<int>(), (page - 1) * 25);
        QCOMPARE(int(map.at("data").size()), expectedRows);
        // Newest first, and rows read back as entries.
        QString previous = QStringLiteral("9999");
        for (const Json &r : map.at("data")) {
            const FileEntry e = FileEntry::fromJson(r);
            QVERIFY(e.parentId == std::nullopt);
            QVERIFY(entryTimeText(e.updatedAt) <= previous);
            previous = entryTimeText(e.updatedAt);
        }
        // Asking for parent 1000 finds the one child row, which the root's total above must leave
        // out. It is found even when no row 1000 exists.
        Json inFolder = RootFolderPage().getQueryParams(1);
        inFolder["parentId"] = "1000";
        QCOMPARE(awaitTask(rig.offline()->loadEntries(1, inFolder)).at("total").get<int>(), 1);
    }

    void listingRefusesAnOrderOutsideTheTable()
    {
        Json q = RootFolderPage().getQueryParams(1);
        q["orderBy"] = "name; DROP TABLE entries";
        QVERIFY_THROWS_EXCEPTION(SqlError, awaitTask(rig.offline()->loadEntries(1, q)));
        QCOMPARE(rig.offline()->database()->version(), 1);
        // Counting needs the table, so this shows that the refused order did not drop it.
        QVERIFY(rig.offline()->database()->count(QStringLiteral("entries")) >= 0);
    }

    void syncDropsCopiesTheBackendNoLongerKnows()
    {
        OfflinedEntries *store = rig.offline();
        store->database()->execute(QStringLiteral("DELETE FROM entries"));
        // The rows were deleted behind the store's back, so a new store is made that starts from
        // the empty table.
        rig.offlinedEntries.reset();
        store = rig.offline();
        FileEntryPtr welcome;
        for (const FileEntryPtr &e : rig.list(Json::object())) {
            if (e->name == QStringLiteral("خوش آمدید.txt"))
                welcome = e;
        }
        awaitTask(store->offline({welcome}));
        QVERIFY(waitUntil([&] { return store->isFullyDownloaded(*welcome); }));
        // A row and copy of an entry the backend never had.
        Json ghost = entryJson(777777, QStringLiteral("ghost"));
        // The file name is set so that getPath() leads to the very copy stored below, whose
        // removal is checked at the end.
        ghost["file_name"] = "0123456789abcdef0123456789abcdef";
        insertRows({ghost});
        // The new store reads the inserted row and knows two ids, one of which has no counterpart
        // on the backend.
        rig.offlinedEntries.reset();
        store = rig.offline();
        const FileEntry ghostEntry = FileEntry::fromJson(ghost);
        store->localStorage().put(QStringLiteral("0123456789abcdef0123456789abcdef.txt"), QStringLiteral("x"));
        QCOMPARE(store->offlinedEntryIds().size(), 2);

        // Woken through its named endpoint.
        QSignalSpy finished(store, &OfflinedEntries::syncFinished);
        // The spy is connected before the message is sent, so the end of the sync cannot be
        // missed.
        NamedEndpoints::instance().lookupEndpointByName(QStringLiteral("syncOfflineEntries"))->send(QVariant());
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.first().first().toString(), QString());
        QVERIFY(!QFile::exists(store->getPath(ghostEntry)));
        // The sync has to be selective: the entry that the backend still lists keeps its copy, its
        // id and its row.
        QVERIFY(store->isFullyDownloaded(*welcome));
        QCOMPARE(store->offlinedEntryIds(), QList<qint64>{welcome->id});
        QCOMPARE(rowIds(), QList<qint64>{welcome->id});
    }

    // It stands last because the name no longer leads to a port afterwards, and the tests above
    // look it up.
    void disposeReleasesTheName()
    {
        rig.offline()->dispose();
        QCOMPARE(NamedEndpoints::instance().lookupEndpointByName(QStringLiteral("syncOfflineEntries")), nullptr);
    }
};

QTEST_GUILESS_MAIN(TestOfflineEntries)
#include "test_offline_entries.moc"
