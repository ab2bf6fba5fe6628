// The home listing at start: the root's saved first page is shown at once while
// the fresh page is fetched from the local backend (held back by stopping the
// server process), then replaced by the fresh answer without a reset, keeping
// what the user did meanwhile; a failed refresh keeps the saved rows.
#include "drive/support_drive.h"
#include "support/await.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <sys/types.h>

class TestSavedHomeRows : public QObject
{
    Q_OBJECT
    DriveRig rig;
    FileEntryPtr docs;
    FileEntryPtr kept;

    static Json rootQuery() { return RootFolderPage().getQueryParams(1); }

    void signalServer(int sig)
    {
        QProcess *p = rig.server.process();
        if (!p || p->state() != QProcess::Running || p->processId() <= 0)
            return;
        ::kill(pid_t(p->processId()), sig);
        // A stop takes effect a moment later: until it has, the server may still answer.
        if (sig == SIGSTOP)
            QTRY_VERIFY(processState(p->processId()) == 'T');
    }
    static char processState(qint64 pid)
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return 0;
        const QByteArray text = stat.readAll();
        const qsizetype paren = text.lastIndexOf(')');
        return paren >= 0 && paren + 2 < text.size() ? text.at(paren + 2) : 0;
    }
    /// A new run: the entries seen so far are forgotten, the saved answers stay.
    DriveState *startRun()
    {
        rig.drive.reset();
        User user;
        user.id = 7;
        rig.cache = std::make_unique<EntryCache>(rig.storage, user);
        return rig.makeDriveState();
    }
    static QStringList names(DriveState *drive)
    {
        QStringList out;
        DriveEntriesModel *m = drive->entriesModel();
        for (int row = 0; row < m->rowCount(); ++row)
            out.append(m->data(m->index(row), DriveEntriesModel::NameRole).toString());
        return out;
    }
    QStringList backendNames()
    {
        QStringList out;
        for (const FileEntryPtr &e : rig.list(rootQuery()))
            out.append(e->name);
        return out;
    }
    static QString body(DriveState *d) { return d->bodyState(); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(rig.start());
        docs = rig.createFolder(QStringLiteral("docs"));
        kept = rig.uploadFile(QStringLiteral("kept.txt"), "k");
        QVERIFY(kept);
    }

    // Every test begins with the root loaded once, so its first page is saved.
    void init()
    {
        DriveState *drive = startRun();
        QVERIFY(waitLoaded(drive));
        QVERIFY(!drive->showingSavedRows());
        QCOMPARE(names(drive), backendNames());
    }

    void savedRowsFirstThenTheFreshAnswer()
    {
        const FileEntryPtr gone = rig.uploadFile(QStringLiteral("gone.txt"), "g");
        const FileEntryPtr renamed = rig.uploadFile(QStringLiteral("old-name.txt"), "r");
        QVERIFY(gone && renamed);
        QVERIFY(waitLoaded(startRun())); // saves the listing with both
        const QStringList saved = backendNames();

        // Meanwhile, elsewhere: one deleted, one renamed, a new folder.
        awaitTask(rig.api->deleteFiles({gone->id}, true));
        awaitTask(rig.api->renameFile(renamed->id, QStringLiteral("new-name.txt")));
        const FileEntryPtr fresh = rig.createFolder(QStringLiteral("fresh"));

        signalServer(SIGSTOP);
        DriveState *drive = startRun();
        // Drawn before any answer: the saved rows, still loading, no spinner.
        QCOMPARE(names(drive), saved);
        QVERIFY(drive->isLoading());
        QVERIFY(drive->showingSavedRows());
        QCOMPARE(body(drive), QStringLiteral("entries"));

        // The user picks a row that the answer drops and one that stays.
        drive->toggleEntryId(gone->id);
        drive->toggleEntryId(kept->id);
        QStringList bodies;
        connect(drive, &DriveState::listingChanged, this, [&] { bodies.append(body(drive)); });
        QSignalSpy resets(drive->entriesModel(), &QAbstractItemModel::modelReset);
        QSignalSpy removed(drive->entriesModel(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(drive->entriesModel(), &QAbstractItemModel::rowsInserted);
        QTest::qWait(300);
        QCOMPARE(names(drive), saved);

        signalServer(SIGCONT);
        QVERIFY(waitLoaded(drive));
        QCOMPARE(names(drive), backendNames());
        QVERIFY(names(drive).contains(QStringLiteral("new-name.txt")));
        QVERIFY(!names(drive).contains(QStringLiteral("gone.txt")));
        QVERIFY(!drive->showingSavedRows());
        QVERIFY(!drive->hasError());
        // Rows changed in place: no reset, no empty or spinner frame between.
        QCOMPARE(resets.count(), 0);
        QVERIFY(removed.count() > 0);
        QVERIFY(inserted.count() > 0);
        for (const QString &b : bodies)
            QCOMPARE(b, QStringLiteral("entries"));
        QCOMPARE(drive->selectedEntryIds(), QList<qint64>{kept->id});
        QCOMPARE(drive->total(), qint64(backendNames().size()));
        QVERIFY(drive->entryIds().contains(fresh->id));
    }

    void whatTheUserDidMeanwhileStays()
    {
        signalServer(SIGSTOP);
        DriveState *drive = startRun();
        QVERIFY(drive->showingSavedRows());
        // A deletion and a finished upload, both after the request left: the
        // answer still lists the deleted entry and not the upload.
        drive->removeEntries({kept->id}, true);
        auto upload = std::make_shared<FileEntry>(FileEntry::fromJson(entryJson(900001, QStringLiteral("up.txt"))));
        Q_EMIT rig.queue->uploadCompleted(upload);
        signalServer(SIGCONT);
        QVERIFY(waitLoaded(drive));
        QVERIFY(!drive->entryIds().contains(kept->id));
        const qsizetype folders = std::count_if(drive->entryIds().begin(), drive->entryIds().end(),
                                                [this](qint64 id) { return rig.cache->get(id)->isFolder(); });
        QVERIFY(folders > 0);
        QCOMPARE(drive->entryIds().indexOf(900001), folders);
    }

    void aFailedRefreshKeepsTheSavedRows()
    {
        const QStringList saved = backendNames();
        rig.server.stop();
        DriveState *drive = startRun();
        QVERIFY(drive->showingSavedRows());
        QVERIFY(waitLoaded(drive));
        QCOMPARE(names(drive), saved);
        QVERIFY(!drive->hasError());
        QVERIFY(!drive->showingSavedRows());
        QCOMPARE(body(drive), QStringLiteral("entries"));
    }

    void savedAnswersThatAreNotShown_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("not JSON") << QStringLiteral("{\"data\": [");
        QTest::newRow("no entries") << QStringLiteral("{\"data\": [], \"current_page\": 1, \"last_page\": 1, \"total\": 0}");
        QTest::newRow("unreadable entry") << QStringLiteral("{\"data\": [{\"name\": 5}], \"current_page\": 1}");
        QTest::newRow("not an object") << QStringLiteral("[1, 2]");
    }
    // The spinner shows until the answer comes, never an empty or broken listing.
    void savedAnswersThatAreNotShown()
    {
        QFETCH(QString, text);
        rig.cache->storage().put(EntryCache::_responseCacheKey(rootQuery()), text);
        signalServer(SIGSTOP);
        DriveState *drive = startRun();
        QVERIFY(!drive->showingSavedRows());
        QCOMPARE(body(drive), QStringLiteral("spinner"));
        signalServer(SIGCONT);
        QVERIFY(waitLoaded(drive));
        QCOMPARE(names(drive), backendNames());
    }

    // Only the start shows saved rows: pages opened later load as before.
    void laterPagesLoadFromTheBackend()
    {
        DriveState *drive = rig.drive.get();
        drive->openPage(std::make_shared<FolderPage>(docs));
        QVERIFY(waitLoaded(drive));
        drive->openPageOfKind(QStringLiteral("root"));
        QVERIFY(!drive->showingSavedRows());
        QCOMPARE(body(drive), QStringLiteral("spinner"));
        QVERIFY(waitLoaded(drive));
        QCOMPARE(names(drive), backendNames());
        // A folder with a saved answer, opened again.
        drive->openPage(std::make_shared<FolderPage>(docs));
        QCOMPARE(body(drive), QStringLiteral("spinner"));
        QVERIFY(waitLoaded(drive));
    }

    void cleanup()
    {
        signalServer(SIGCONT);
        if (!rig.server.process() || rig.server.process()->state() != QProcess::Running)
            QVERIFY(rig.server.restart());
    }
};

QTEST_GUILESS_MAIN(TestSavedHomeRows)
#include "test_saved_home_rows.moc"
