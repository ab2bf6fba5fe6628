// Downloads through the queue against the local backend: completion, pause and
// range resume, a connection dropped mid-file, a busy UI thread, two folders, an existing file,
// cancel keeping the partial file, and the facility's limit of two at once.
#include "support/support_signin.h"
#include "transfers/support_transfers.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QThread>

// Downloads one 24 MiB file again and again through the transfer queue and judges each run by the
// transfer's status, its task id and the files on disk. initTestCase starts the rig and uploads
// that file once; the slots after it share the resulting entry, the queue and the source's hash,
// so they depend on it having run. Each slot downloads into a folder of its own, because a
// transfer's key comes from its destination and a reused path would meet the files of an earlier
// slot. Qt Test runs the slots in the order they are declared, and the last one replaces the rig's
// queue.
class TestDownloads : public QObject
{
    Q_OBJECT
    // Each file's first download connection is dropped after 1 MiB.
    TransferRig rig{{QStringLiteral("--drop-after-bytes"), QString::number(1 << 20)}};
    // The local original; its SHA-256 is what the finished downloads are compared with.
    QString sourcePath;
    FileEntryPtr entry;

    // Gives a directory under the rig's work folder and creates it if needed. A second call with
    // the same name returns the same path, which twoFoldersTwoTasks uses to find its file again.
    QString folder(const QString &name)
    {
        const QString path = rig.work.filePath(name);
        QDir().mkpath(path);
        return path;
    }

    // Looks the transfer up afresh on each poll, since the key may not be in the queue. A timeout
    // is not reported here: the caller gets the transfer in whatever state it reached, or null,
    // and so has to check the status itself.
    FileTransferPtr waitFor(const QString &key, TransferQueueStatus status, int timeoutMs = 20000)
    {
        waitUntil([&] { return rig.queue->transfer(key) && rig.queue->transfer(key)->status == status; }, timeoutMs);
        return rig.queue->transfer(key);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(rig.start());
        rig.makeQueue();
        // 24 MiB is well above both the 1 MiB at which the first connection drops and the 12 MiB
        // of buffers that the busy-thread test has to exceed.
        sourcePath = rig.makeFile(QStringLiteral("source.bin"), 24 << 20, 11);
        entry = rig.uploadThroughQueue(sourcePath);
        QVERIFY(entry);
        // Takes the finished upload out, so the slots below start from a queue without it.
        rig.queue->clearCompleted();
    }

    // Must stay the first download of this entry: the drop hits a file's first connection, and
    // later slots expect the same file to arrive whole.
    void droppedConnectionThenRetry()
    {
        // The server drops the first connection: the transfer fails with the download
        // message, and a retry continues from the partial file.
        const QString dest = folder(QStringLiteral("dropped")) + QStringLiteral("/source.bin");
        const auto key = awaitTask(rig.queue->addDownload(entry, dest));
        QVERIFY(key);
        QCOMPARE(*key, downloadKey(dest));
        FileTransferPtr t = waitFor(*key, TransferQueueStatus::error);
        QVERIFY(t);
        QCOMPARE(t->status, TransferQueueStatus::error);
        QCOMPARE(t->backednError->message, QStringLiteral("File download failed"));
        // Copied by value because t is the live transfer: the retry below puts a new id in the
        // same object.
        const QString failedTask = *t->taskId;
        // The failed task was paused by the queue, so it keeps its watch and callback.
        QVERIFY(rig.downloads->isObserving(failedTask));
        QVERIFY(rig.downloads->hasCallback(failedTask));
        // Exactly the 1048576 bytes sent before the drop are kept, which is where the retry picks
        // up.
        QCOMPARE(QFileInfo(dest + QStringLiteral(".partial")).size(), 1 << 20);

        // With true as second argument the retry runs under a new task id;
        // pauseAndResumeKeepsTheTask resumes without it and keeps the old id.
        awaitTask(rig.queue->resumeTransfer(*key, true));
        QVERIFY(*t->taskId != failedTask);
        QCOMPARE(t->status, TransferQueueStatus::inProgress);
        t = waitFor(*key, TransferQueueStatus::completed);
        QCOMPARE(t->status, TransferQueueStatus::completed);
        // Equal hashes show that the two parts join at the right offset, with no byte lost or
        // repeated.
        QCOMPARE(sha256Of(dest), sha256Of(sourcePath));
        QVERIFY(!QFile::exists(dest + QStringLiteral(".partial")));
        QVERIFY(!QFile::exists(dest + QStringLiteral(".partial.temp")));
    }

    void aBusyUiThreadDoesNotHoldTheTransfer()
    {
        // The reply is read and written off the UI thread: while this thread stands
        // still, the whole body still reaches the partial file (reading on this
        // thread would stop at the reply's and the writer's buffers, 12 MiB).
        const QString dest = folder(QStringLiteral("busy")) + QStringLiteral("/source.bin");
        const QString partial = dest + QStringLiteral(".partial");
        const auto key = awaitTask(rig.queue->addDownload(entry, dest));
        QVERIFY(key);
        // The download must be under way before the thread stops, since starting it may need this
        // thread's events.
        QVERIFY(waitUntil([&] { return QFileInfo(partial).size() > 0; }));
        // Waits at most 100 times 100 ms, about 10 s. Each round builds a new QFileInfo, because
        // an existing one caches the size it read first.
        for (int i = 0; i < 100 && QFileInfo(partial).size() < (24 << 20); ++i)
            QThread::msleep(100); // no events handled meanwhile
        // The body is complete but still under its partial name; waitFor then handles events again
        // and lets the transfer finish.
        QCOMPARE(QFileInfo(partial).size(), qint64(24 << 20));
        QCOMPARE(waitFor(*key, TransferQueueStatus::completed)->status, TransferQueueStatus::completed);
        QCOMPARE(sha256Of(dest), sha256Of(sourcePath));
    }

    void pauseAndResumeKeepsTheTask()
    {
        const QString dest = folder(QStringLiteral("paused")) + QStringLiteral("/source.bin");
        const auto key = awaitTask(rig.queue->addDownload(entry, dest));
        FileTransferPtr t = rig.queue->transfer(*key);
        const QString task = *t->taskId;
        // Waits for the first bytes, so that the pause meets a running download and leaves
        // something to resume.
        QVERIFY(waitUntil([&] { return QFileInfo(dest + QStringLiteral(".partial")).size() > 0; }));
        awaitTask(rig.queue->pauseTransfer(*key));
        QCOMPARE(t->status, TransferQueueStatus::paused);
        const qint64 kept = QFileInfo(dest + QStringLiteral(".partial")).size();
        QVERIFY(kept > 0);
        // Events are handled during these 200 ms, so a write arriving after the pause would show
        // as a changed size.
        QTest::qWait(200);
        QCOMPARE(QFileInfo(dest + QStringLiteral(".partial")).size(), kept);

        awaitTask(rig.queue->resumeTransfer(*key));
        QCOMPARE(*t->taskId, task);
        t = waitFor(*key, TransferQueueStatus::completed);
        QCOMPARE(t->status, TransferQueueStatus::completed);
        QCOMPARE(sha256Of(dest), sha256Of(sourcePath));
    }

    void twoFoldersTwoTasks()
    {
        const auto a = awaitTask(rig.queue->addDownload(entry, folder(QStringLiteral("a")) + QStringLiteral("/x.bin")));
        const auto b = awaitTask(rig.queue->addDownload(entry, folder(QStringLiteral("b")) + QStringLiteral("/x.bin")));
        // Same entry and same file name: the folder alone makes the keys differ.
        QVERIFY(a && b && *a != *b);
        QVERIFY(*rig.queue->transfer(*a)->taskId != *rig.queue->transfer(*b)->taskId);
        QCOMPARE(waitFor(*a, TransferQueueStatus::completed)->status, TransferQueueStatus::completed);
        QCOMPARE(waitFor(*b, TransferQueueStatus::completed)->status, TransferQueueStatus::completed);
        QCOMPARE(sha256Of(folder(QStringLiteral("b")) + QStringLiteral("/x.bin")), sha256Of(sourcePath));
    }

    void existingDestinationCompletesAtOnce()
    {
        const QString dest = folder(QStringLiteral("existing")) + QStringLiteral("/have.bin");
        QFile f(dest);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // These 12 bytes stand against an entry of 24 MiB, so the size check below shows whether
        // the file was overwritten.
        f.write("already here");
        f.close();
        const auto key = awaitTask(rig.queue->addDownload(entry, dest));
        QCOMPARE(waitFor(*key, TransferQueueStatus::completed, 3000)->status, TransferQueueStatus::completed);
        QCOMPARE(QFileInfo(dest).size(), 12); // untouched
        QVERIFY(!QFile::exists(dest + QStringLiteral(".partial")));
    }

    void directoryDestinationAndCancel()
    {
        // A directory destination gets the last segment of the address as its name.
        const QString dir = folder(QStringLiteral("dir"));
        const auto key = awaitTask(rig.queue->addDownload(entry, dir));
        // The id and the destination are read before the cancel, because afterwards neither the
        // transfer nor the task can be looked up.
        const QString task = *rig.queue->transfer(*key)->taskId;
        const QString file = rig.downloads->downloader()->task(task)->destination();
        QCOMPARE(QFileInfo(file).absolutePath(), QFileInfo(dir).absoluteFilePath());
        QCOMPARE(QFileInfo(file).fileName(), entry->hash);
        QVERIFY(waitUntil([&] { return QFileInfo(file + QStringLiteral(".partial")).size() > 0; }));
        int reports = 0;
        connect(rig.queue.get(), &TransferQueue::changed, this, [&] { ++reports; });
        awaitTask(rig.queue->cancelTransfer(*key));
        QVERIFY(!rig.queue->transfer(*key));
        QVERIFY(!rig.downloads->downloader()->task(task));
        QVERIFY(!rig.downloads->isObserving(task));
        // Reports made during the cancel itself are allowed; from here on a late one from the
        // cancelled task would be counted.
        reports = 0;
        QTest::qWait(300);
        QCOMPARE(reports, 0);
        // The connected lambda holds a reference to the local counter, so it must be gone before
        // this slot returns.
        disconnect(rig.queue.get(), nullptr, this, nullptr);
        QVERIFY(QFileInfo(file + QStringLiteral(".partial")).size() > 0);
    }

    void atMostTwoAtOnce()
    {
        DownloadFacility *facility = rig.downloads->downloader();
        QList<QString> keys;
        for (int i = 0; i < 4; ++i)
            keys.append(*awaitTask(rig.queue->addDownload(entry, folder(QStringLiteral("many%1").arg(i)) + "/f.bin")));
        int peak = 0;
        QElapsedTimer clock;
        clock.start();
        QList<qint64> starts;
        QList<QString> started;
        // The condition doubles as a sampler: each poll updates the peak and notes the time at
        // which a download is first seen out of the queued state.
        waitUntil([&] {
            peak = std::max(peak, facility->runningCount());
            for (const QString &k : keys) {
                const auto t = rig.queue->transfer(k);
                if (!started.contains(k) && facility->task(*t->taskId)
                    && facility->task(*t->taskId)->status() != DownloadTask::Status::queued) {
                    started.append(k);
                    starts.append(clock.elapsed());
                }
            }
            return std::all_of(keys.begin(), keys.end(), [&](const QString &k) {
                return rig.queue->transfer(k)->status == TransferQueueStatus::completed;
            });
        });
        QVERIFY(peak <= 2);
        QCOMPARE(starts.size(), 4);
        // The margin of 50 ms below half a second allows for polling delay. The second download is
        // spaced too, although two may run together.
        for (int i = 1; i < starts.size(); ++i)
            QVERIFY2(starts[i] - starts[i - 1] >= 450, "queued downloads start half a second apart");
    }

    void anotherPaceStartsAllAtOnce()
    {
        // The command line's pace: four at once and no spacing between starts.
        DownloadFacility facility;
        facility.setPace(4, 0);
        // The suffix added to each copy below makes the addresses differ, which matters because
        // cancel finds a task by its address.
        const QString address = rig.api->downloadUrl(QList<FileEntry>{*entry});
        QList<DownloadTask *> tasks;
        for (int i = 0; i < 5; ++i)
            tasks.append(facility.add(address + QStringLiteral("&copy=%1").arg(i),
                                      folder(QStringLiteral("pace%1").arg(i)) + "/f.bin"));
        QTRY_VERIFY_WITH_TIMEOUT(tasks[0]->status() != DownloadTask::Status::queued, 2000);
        // One more round of events, so that the starts due together with the first have happened
        // before the count.
        QCoreApplication::processEvents();
        const auto left = std::count_if(tasks.begin(), tasks.end(), [](DownloadTask *t) {
            return t->status() != DownloadTask::Status::queued;
        });
        QVERIFY2(left >= 4, "four start together");
        for (DownloadTask *t : tasks)
            facility.cancel(t->address());
    }

    void fullDiskSaysSoAndWhere()
    {
        // /dev/full takes the partial file's place: every write fails with ENOSPC, as on
        // a full disk. The failure names the disk and the folder, not "File download failed".
        const QString dir = folder(QStringLiteral("full"));
        const QString dest = dir + QStringLiteral("/big.bin");
        // The link sits where the partial file would be, so the writer opens the device through
        // it.
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), dest + QStringLiteral(".partial")));
        const auto key = awaitTask(rig.queue->addDownload(entry, dest));
        QVERIFY(key);
        const FileTransferPtr t = waitFor(*key, TransferQueueStatus::error);
        QVERIFY(t && t->backednError);
        QVERIFY2(t->backednError->message.startsWith(QStringLiteral("دیسک پر است")), qPrintable(t->backednError->message));
        QVERIFY(t->backednError->message.contains(dir));
        QVERIFY(!QFile::exists(dest));
        // Removes the failed transfer, so that it is not stored and restored with the queue in the
        // next slot.
        awaitTask(rig.queue->cancelTransfer(*key));
    }

    void completedDownloadIsWholeAfterARestart()
    {
        // Stored as completed by a program that ended: restored whole, not at 0 %.
        const QString dest = folder(QStringLiteral("restart")) + QStringLiteral("/done.bin");
        const auto key = awaitTask(rig.queue->addDownload(entry, dest));
        QVERIFY(waitFor(*key, TransferQueueStatus::completed));
        // Puts the completed state on disk now, since makeQueue reads the stored file to build the
        // next queue.
        rig.queue->flush();
        TransferQueue *q = rig.makeQueue();
        QVERIFY(waitUntil([&] { return q->isRestored(); }));
        const FileTransferPtr t = q->transfer(*key);
        QVERIFY(t);
        QCOMPARE(t->status, TransferQueueStatus::completed);
        QCOMPARE(t->progress.percentage, 100);
        QCOMPARE(t->progress.bytesLeft, qint64(0));
        q->clearCompleted();
    }
};

QTEST_GUILESS_MAIN(TestDownloads)
#include "test_downloads.moc"
