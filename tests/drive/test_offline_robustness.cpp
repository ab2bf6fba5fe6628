// The offline store when records or answers are not what it expects: folders
// without a stored file name, a row the table refuses, and sync answers in
// another form than the names that were sent.
#include "drive/support_drive.h"
#include "support/await.h"
#include "support/http_fixture.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

// Gives the offline store awkward data and checks that its ids, table rows, queued transfers and
// files still agree. The methods share one rig, and each test of the store begins with reset(), so
// none depends on what ran before. Two tests work against the rig's backend. The third writes rows
// and copies by hand, then opens a store of its own on the same storage with a client that talks
// to a small HTTP peer, so the form of the names in the sync answer can be varied.
class TestOfflineRobustness : public QObject
{
    Q_OBJECT
    DriveRig rig;

    // Asks the table itself, past the store's list of ids, and sorts because the query sets no
    // order.
    QList<qint64> rowIds()
    {
        QList<qint64> ids;
        for (const Json &id : rig.offline()->_query(QStringLiteral("id")))
            ids.append(id.get<qint64>());
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // Sorted like rowIds(), so the two are equal when they hold the same ids, whatever order these
    // were added in.
    QList<qint64> sortedIds()
    {
        QList<qint64> ids = rig.offline()->offlinedEntryIds();
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    void reset()
    {
        rig.offline()->database()->execute(QStringLiteral("DELETE FROM entries"));
        // Dropping the store after its rows are deleted makes the next rig.offline() start without
        // ids.
        rig.offlinedEntries.reset();
        // Walks over a copy of the list, since cancelling changes the queue's transfers during the
        // loop.
        for (const auto &[key, t] : std::vector(rig.queue->transfers()->items()))
            awaitTask(rig.queue->cancelTransfer(key));
        // This removes the folder itself too, so it is made again for the next copies.
        QDir(rig.offline()->localStorage().path()).removeRecursively();
        QDir().mkpath(rig.offline()->localStorage().path());
    }
    /// A folder as the real backend sends it: no stored file name, no extension.
    FileEntryPtr bareFolder(const FileEntryPtr &folder)
    {
        // Changes a copy, so the entry that was passed in keeps its names.
        auto e = std::make_shared<FileEntry>(*folder);
        e->fileName.reset();
        e->extension.reset();
        return e;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(rig.start()); }

    void foldersWithoutFileNameAreStoredApart()
    {
        reset();
        FileEntryPtr docs;
        for (const FileEntryPtr &e : rig.list(Json::object())) {
            if (e->name == QStringLiteral("اسناد"))
                docs = e;
        }
        QVERIFY(docs);
        // This folder is new and has no children, so it adds exactly one row.
        const FileEntryPtr other = bareFolder(rig.createFolder(QStringLiteral("offline-empty")));
        const FileEntryPtr folder = bareFolder(docs);
        OfflinedEntries *store = rig.offline();
        awaitTask(store->offline({folder, other}));

        // Two folders, three children: every row stored, the state matches the table.
        QCOMPARE(rowIds().size(), 5);
        QCOMPARE(sortedIds(), rowIds());
        // Neither folder has a stored name, so the id has to keep the paths apart. The queue key
        // is made from the path, and equal paths would make the two share one transfer.
        QVERIFY(store->getPath(*folder) != store->getPath(*other));
        // The path must lie directly in the store's folder, not in a sub-folder.
        QCOMPARE(QFileInfo(store->getPath(*folder)).absolutePath(), QFileInfo(store->localStorage().path()).absoluteFilePath());
        QVERIFY(rig.queue->transfer(downloadKey(store->getPath(*folder))));
        QVERIFY(rig.queue->transfer(downloadKey(store->getPath(*other))));
        // Read back, a folder's row gives the same local path and queue key.
        for (const Json &row : store->_query()) {
            const FileEntry e = FileEntry::fromJson(row);
            QCOMPARE(*e.downloadFingerprint, downloadKey(store->getPath(e)));
            QVERIFY(rig.queue->transfer(*e.downloadFingerprint));
        }
        // A restart finds what was offlined.
        const QList<qint64> before = sortedIds();
        rig.offlinedEntries.reset();
        QCOMPARE(sortedIds(), before);
        // Naming the two folders is enough: the children's rows and transfers have to go with
        // them.
        awaitTask(rig.offline()->unoffline({folder, other}));
        QVERIFY(rig.offline()->offlinedEntryIds().isEmpty());
        QVERIFY(rig.queue->transfers()->isEmpty());
    }

    void aRefusedRowChangesNothingForItsEntry()
    {
        reset();
        QList<FileEntryPtr> files;
        for (const FileEntryPtr &e : rig.list(Json::object())) {
            if (e->name == QStringLiteral("اسناد"))
                files = rig.list(Json{{"folderId", QString::number(e->id).toStdString()}});
        }
        QCOMPARE(files.size(), 3);
        const FileEntryPtr refused = files.first();
        // The trigger makes SQLite reject the insert of this one id, so the store meets a real SQL
        // error while the other rows go in. The refused file is first in the list, so the rest
        // also shows that work goes on after a failure.
        rig.offline()->database()->execute(
            QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON entries WHEN NEW.id = %1 "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                .arg(refused->id));
        awaitTask(rig.offline()->offline(files));
        // A trigger is kept in the database file and reset() deletes only rows, so without this it
        // would also refuse the second attempt below.
        rig.offline()->database()->execute(QStringLiteral("DROP TRIGGER refuse"));

        QVERIFY(!rig.offline()->isOfflined(refused->id));
        QCOMPARE(sortedIds(), rowIds());
        for (const FileEntryPtr &e : files.mid(1))
            QVERIFY(rig.offline()->isOfflined(e->id));
        // Without a row there must be no transfer either, or a copy would arrive that belongs to
        // no offlined entry.
        QVERIFY(!rig.queue->transfer(downloadKey(rig.offline()->getPath(*refused))));
        QCOMPARE(rig.queue->transfers()->size(), rowIds().size());
        // It can be offlined once the table takes it.
        awaitTask(rig.offline()->offline({refused}));
        QVERIFY(rig.offline()->isOfflined(refused->id));
        QVERIFY(rig.queue->transfer(downloadKey(rig.offline()->getPath(*refused))));
    }

    void syncDeletesOnlyWhatItCanMatch_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("unknownDropped");
        QTest::newRow("names as sent") << QStringLiteral("sent") << true;
        QTest::newRow("bare stored names") << QStringLiteral("bare") << true;
        // Here f901.txt comes back as files/f901.txt, which matches neither the name sent nor the
        // bare f901. The answer then says nothing about which entries are gone, so nothing may be
        // dropped.
        QTest::newRow("names in another form") << QStringLiteral("other") << false;
    }
    void syncDeletesOnlyWhatItCanMatch()
    {
        QFETCH(QString, form);
        QFETCH(bool, unknownDropped);
        reset();
        // Rows and copies made by hand: two the peer knows, one it does not, a
        // folder (no stored name) and a file no row names.
        QList<Json> rows{entryJson(901, QStringLiteral("a")), entryJson(902, QStringLiteral("b")),
                         entryJson(903, QStringLiteral("gone")), entryJson(904, QStringLiteral("dir"), QStringLiteral("folder"))};
        // The folder 904 has no stored name, so its id gives the path of its copy.
        rows[3]["file_name"] = nullptr;
        SqlBatch batch = rig.offline()->database()->batch();
        for (const Json &r : rows) {
            Json row = FileEntry::fromJson(r).toJson(true);
            // These rows do not pass through offline(), so the missing name is turned into an
            // empty text by hand before the insert.
            if (row["file_name"].is_null())
                row["file_name"] = "";
            batch.insert(QStringLiteral("entries"), row);
        }
        batch.commit();
        // The rebuilt store takes its ids from the rows just written.
        rig.offlinedEntries.reset();
        OfflinedEntries *store = rig.offline();
        QList<FileEntry> entries;
        for (const Json &r : rows) {
            entries.append(FileEntry::fromJson(r));
            // The folder gets a file as well, so deleting it by mistake would show.
            QFile f(store->getPath(entries.last()));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("copy");
        }
        const QString stray = store->localStorage().path() + QStringLiteral("/not-ours.bin");
        // Opening for writing creates the empty file, and the temporary object closes it at once.
        QFile(stray).open(QIODevice::WriteOnly);

        // f903 is missing here, which makes entry 903 the one that the peer does not know.
        const QSet<QString> knownStored{QStringLiteral("f901"), QStringLiteral("f902")};
        QStringList asked;
        // The handler refers to form, asked and knownStored, which are declared earlier and so
        // outlive the peer.
        HttpFixture peer([&](const FixtureRequest &req) -> FixtureResponse {
            Json answer = Json::array();
            const Json asking = parseJson(req.body);
            for (const Json &n : asking.at("fileNames")) {
                const QString sent = QString::fromStdString(n.get<std::string>());
                asked.append(sent);
                // Cuts at the first dot: f901.txt becomes f901, and a name without a dot stays
                // whole.
                const QString bare = sent.section(QLatin1Char('.'), 0, 0);
                // An unknown name is simply left out of the answer; there is no error for it.
                if (!knownStored.contains(bare))
                    continue;
                const QString name = form == QLatin1String("sent") ? sent
                    : form == QLatin1String("bare")                ? bare
                                                                   : QStringLiteral("files/") + sent;
                answer.push_back(Json{{"file_name", name.toStdString()}, {"updated_at", "2024-01-01T10:00:00.000Z"}});
            }
            return {200, QByteArray::fromStdString(Json{{"entries", answer}}.dump())};
        });
        AppHttpClient client(peer.url(), QStringLiteral("v1"));
        FileEntriesApi api(&client, &rig.storage);
        // Releases the rig's store before another one opens the same table and takes the same
        // endpoint name. The pointer in store is invalid from here on, so paths now come from
        // peerStore.
        rig.offlinedEntries.reset();
        OfflinedEntries peerStore(&api, rig.queue.get());
        awaitTask(peerStore.sync());

        // The request carries the names with their extension, not the bare stored ones.
        QVERIFY(asked.contains(QStringLiteral("f901.txt")));
        QVERIFY(QFile::exists(peerStore.getPath(entries[0])));
        QVERIFY(QFile::exists(peerStore.getPath(entries[1])));
        // The folder has no stored name to ask about, so its absence from the answer must not
        // count against it.
        QVERIFY(QFile::exists(peerStore.getPath(entries[3])));
        QVERIFY(QFile::exists(stray));
        // Only entry 903 depends on the form. Its copy goes when the names in the answer can be
        // matched, and stays when they cannot.
        QCOMPARE(QFile::exists(peerStore.getPath(entries[2])), !unknownDropped);
        QCOMPARE(peerStore.isOfflined(903), !unknownDropped);
        QVERIFY(peerStore.isOfflined(901) && peerStore.isOfflined(902) && peerStore.isOfflined(904));
        // Four rows were inserted, so dropping 903 leaves three.
        QCOMPARE(peerStore.database()->count(QStringLiteral("entries")), unknownDropped ? 3 : 4);
    }
};

QTEST_GUILESS_MAIN(TestOfflineRobustness)
#include "test_offline_robustness.moc"
