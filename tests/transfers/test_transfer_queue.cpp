// The queue's own rules: notification texts, the shared progress throttle, the
// stored file and its restore after a restart.
#include "support/support_signin.h"
#include "transfers/support_transfers.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QThread>

namespace {
// Checks the transfer queue from outside, through the notifications it shows, the JSON file it
// stores and the state it rebuilds from that file. Most slots write a stored document by hand,
// keyed by fingerprint or download key, and then call makeQueue, which restores from it. Before
// each slot, init drops the old queue, deletes the stored file and clears the recorded notices,
// while the server and the uploaded entry are kept throughout. The three ids here tell upload,
// download and offline notices apart.
const int up = TransferQueue::uploadNotificationId;
const int down = TransferQueue::downloadNotificationId;
const int off = TransferQueue::offlineNotificationId;
} // namespace

class TestTransferQueue : public QObject
{
    Q_OBJECT
    TransferRig rig;
    FileEntryPtr entry; ///< a file on the server, 2 MiB

    // Reads what is on disk, not what the queue holds. Writes are delayed, so callers flush or
    // drop the queue first.
    Json stored() const
    {
        return parseJson(rig.storage.permanent.get(QStringLiteral("transfer-queue.json")).value_or(QString()).toUtf8());
    }
    // Writes the file behind the queue's back. It has to come before makeQueue, which reads the
    // file as it restores.
    void store(const Json &doc) { rig.storage.permanent.putBytes(QStringLiteral("transfer-queue.json"), dumpJson(doc)); }

    // Builds a stored upload as an earlier run would have left it. The fingerprint is taken from
    // the file on disk, so the file should exist; for a missing one the text "gone" is used
    // instead.
    Json uploadJson(const QString &path, const char *status, const char *taskId = "1")
    {
        const FileUpload u(path, std::nullopt);
        Json j = Json::object();
        j["fileEntry"] = nullptr;
        j["progress"] = TransferProgress(0, 0).toJson();
        j["status"] = status;
        // The document key must be this same fingerprint where a test later looks the transfer up
        // by it.
        j["fingerprint"] = u.fingerprint().value_or(QStringLiteral("gone")).toStdString();
        j["taskId"] = taskId;
        j["backednError"] = nullptr;
        j["fileUpload"] = u.toJson();
        j["type"] = "upload";
        return j;
    }
    // Builds a stored download, or an offline transfer when type says so, as both have the same
    // members. No destination gives a JSON null, the case that restoreRules expects to end in
    // error.
    Json downloadJson(const std::optional<QString> &dest, const char *status, const char *type = "download")
    {
        Json j = Json::object();
        j["fileEntry"] = entry->toJson();
        // Half done on purpose, with an error below: restoreRules checks that neither value comes
        // back.
        j["progress"] = TransferProgress(50, 10).toJson();
        j["status"] = status;
        j["fingerprint"] = downloadKey(dest.value_or(QString())).toStdString();
        j["taskId"] = nullptr;
        j["backednError"] = BackendError(QStringLiteral("File download failed")).toJson();
        j["destination"] = dest ? Json(dest->toStdString()) : Json(nullptr);
        j["type"] = type;
        return j;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(rig.start());
        rig.makeQueue();
        // Uploaded once for all slots. The entry outlives the queue that sent it, which init drops
        // before the first test.
        entry = rig.uploadThroughQueue(rig.makeFile(QStringLiteral("server.bin"), 2 << 20, 5));
        QVERIFY(entry);
    }

    // Qt Test calls this before each slot. The queue goes first because it writes pending changes
    // when it ends, which would bring the removed file back; the notices are cleared last, so
    // those of the old queue do not count.
    void init()
    {
        rig.dropQueue();
        rig.storage.permanent.remove(QStringLiteral("transfer-queue.json"));
        rig.notifier.clear();
    }

    void uploadNotices()
    {
        // Three restored uploads: one completed, two in progress.
        const QString a = rig.makeFile(QStringLiteral("a.txt"), 1536, 1);
        // The two unfinished files hold 1536 + 1024 = 2560 bytes, which is the 2.50 KB in the
        // notice; the completed 100 bytes are left out.
        const QString b = rig.makeFile(QStringLiteral("b.txt"), 1024, 2);
        const QString c = rig.makeFile(QStringLiteral("c.txt"), 100, 3);
        Json doc = Json::object();
        for (const auto &[path, status] : {std::pair{a, "inProgress"}, {b, "inProgress"}, {c, "completed"}})
            doc[FileUpload(path, std::nullopt).fingerprint()->toStdString()] = uploadJson(path, status);
        store(doc);
        TransferQueue *q = rig.makeQueue();
        auto n = rig.notifier.last(up);
        // The title counts the two unfinished uploads and not the completed one.
        QCOMPARE(n->title, QStringLiteral("در حال آپلود 2 فایل"));
        QCOMPARE(n->body, std::optional<QString>(QStringLiteral("2.50 کیلوبایت")));
        QCOMPARE(n->payload, std::string(R"({"notifId":"L01"})"));
        // Nothing of the other kinds: withdrawn.
        QVERIFY(rig.notifier.cancelled.contains(down) && rig.notifier.cancelled.contains(off));

        const QString keyA = *FileUpload(a, std::nullopt).fingerprint();
        const QString keyB = *FileUpload(b, std::nullopt).fingerprint();
        awaitTask(q->pauseTransfer(keyA));
        n = rig.notifier.last(up);
        // One paused, one running: still counted, with the bytes left.
        QCOMPARE(n->title, QStringLiteral("در حال آپلود 2 فایل"));
        QCOMPARE(n->body, std::optional<QString>(QStringLiteral("2.50 کیلوبایت")));
        // With no upload left running, the body changes from the bytes left to the word for
        // paused, while the count stays at two.
        awaitTask(q->pauseTransfer(keyB));
        n = rig.notifier.last(up);
        QCOMPARE(n->title, QStringLiteral("در حال آپلود 2 فایل"));
        QCOMPARE(n->body, std::optional<QString>(QStringLiteral("متوقف شده")));
        // One unfinished upload remains, so the title names it instead of counting. The marks
        // U+2068 and U+2069 isolate the name, so that Latin text keeps its own direction inside
        // the Persian title.
        q->completeTransfer(keyA, nullptr);
        n = rig.notifier.last(up);
        QCOMPARE(n->title, QStringLiteral("درحال آپلود \"\u2068b.txt\u2069\""));
        QCOMPARE(n->body, std::optional<QString>(QStringLiteral("متوقف شده")));
        q->completeTransfer(keyB, nullptr);
        // Once nothing is unfinished the title counts all three completed uploads, including the
        // one restored as completed.
        QCOMPARE(rig.notifier.last(up)->title, QStringLiteral("آپلود 3 فایل"));
        rig.notifier.clear();
        q->clearCompleted();
        // An empty queue withdraws each of the three notices once, in this order.
        QCOMPARE(rig.notifier.cancelled, (QList<int>{up, down, off}));
        QVERIFY(q->transfers()->isEmpty());
        q->flush();
        QCOMPARE(QString::fromStdString(stored().dump()), QStringLiteral("{}"));
    }

    // Shrinks a set of failures step by step, as the notice depends on how many there are and
    // whether their reasons agree.
    void failureNoticesSayWhy()
    {
        // Persian titles; the body is the reason, the one all failures share, or a pointer
        // to the transfers screen when they differ.
        TransferQueue *q = rig.makeQueue();
        QStringList keys;
        for (int i = 0; i < 3; ++i) {
            const QString path = rig.makeFile(QStringLiteral("fails%1.txt").arg(i), 100 + i, 7 + i);
            awaitTask(q->addUpload(FileUpload(path, std::nullopt)));
            keys.append(*FileUpload(path, std::nullopt).fingerprint());
        }
        const QString full = QStringLiteral("سهمیه شما پر شده است");
        for (const QString &key : keys.mid(0, 2))
            awaitTask(q->errorTransfer(key, BackendError(full)));
        // The third upload is cancelled, so the notice has only the two failures to report.
        awaitTask(q->cancelTransfer(keys.at(2)));
        auto n = rig.notifier.last(up);
        QCOMPARE(n->title, QStringLiteral("آپلود 2 فایل انجام نشد"));
        QCOMPARE(n->body.value_or(QString()), full);
        // A second error on the same key replaces its reason. The two failures now differ, and the
        // body points to the transfers screen.
        awaitTask(q->errorTransfer(keys.at(1), BackendError(QStringLiteral("File download failed"))));
        n = rig.notifier.last(up);
        QCOMPARE(n->body.value_or(QString()), QStringLiteral("برای دیدن علت، صفحه انتقال فایل ها را باز کنید."));
        // Cancelling a failed upload removes it from the count. The one left is named in the title
        // and its own reason returns.
        awaitTask(q->cancelTransfer(keys.at(1)));
        n = rig.notifier.last(up);
        QCOMPARE(n->title, QStringLiteral("آپلود \"\u2068fails0.txt\u2069\" انجام نشد"));
        QCOMPARE(n->body.value_or(QString()), full);
        awaitTask(q->cancelTransfer(keys.at(0)));
        q->flush();
    }

    // Stores six entries, one for each rule, and checks what each becomes. Five survive, as the
    // upload without a file is dropped.
    void restoreRules()
    {
        const QString kept = rig.makeFile(QStringLiteral("kept.txt"), 10, 7);
        // Of these paths only the kept file is created. This one is never made, and the other
        // three are download destinations.
        const QString gone = rig.work.filePath(QStringLiteral("gone.txt"));
        const QString paused = rig.work.filePath(QStringLiteral("r-paused.bin"));
        const QString running = rig.work.filePath(QStringLiteral("r-running.bin"));
        const QString offline = rig.work.filePath(QStringLiteral("r-offline.bin"));
        Json doc = Json::object();
        doc["gone"] = uploadJson(gone, "inProgress");
        doc[FileUpload(kept, std::nullopt).fingerprint()->toStdString()] = uploadJson(kept, "inProgress", "42");
        doc[downloadKey(paused).toStdString()] = downloadJson(paused, "paused");
        doc[downloadKey(running).toStdString()] = downloadJson(running, "error");
        doc["nodest"] = downloadJson(std::nullopt, "inProgress");
        doc[downloadKey(offline).toStdString()] = downloadJson(offline, "completed", "offline");
        store(doc);

        TransferQueue *q = rig.makeQueue();
        QVERIFY(q->isRestored());
        const auto &items = q->transfers()->items();
        QCOMPARE(items.size(), size_t(5)); // the upload whose file is gone is dropped
        // The entries keep their stored order: with the first dropped, the kept upload is at index
        // 0 and the paused download at index 1, which the keys read back at the end confirm.
        QCOMPARE(items[0].first, *FileUpload(kept, std::nullopt).fingerprint());
        // The kept upload was running when the last run ended: it is sent whole again
        // under a new task id, and the old one leads nowhere.
        const FileTransferPtr u = items[0].second;
        QCOMPARE(u->status, TransferQueueStatus::inProgress);
        QVERIFY(u->taskId && *u->taskId != QLatin1String("42"));
        QVERIFY(rig.uploads->isRunning(*u->taskId));
        QVERIFY(!rig.uploads->hasCallback(QStringLiteral("42")));
        // Progress and errors are not restored.
        const FileTransferPtr p = q->transfer(downloadKey(paused));
        // Back to 0 % with the full 2 MiB left, although 50 % and 10 bytes were stored.
        QCOMPARE(p->progress, TransferProgress::of(2 << 20, 0));
        QVERIFY(!p->backednError);
        // The paused download is enqueued and paused again.
        QCOMPARE(rig.downloads->downloader()->task(*p->taskId)->status(), DownloadTask::Status::paused);
        // Stored as in progress, but without a destination there is nowhere to write, so it is
        // restored as failed.
        QCOMPARE(q->transfer(QStringLiteral("nodest"))->status, TransferQueueStatus::error);
        const FileTransferPtr o = q->transfer(downloadKey(offline));
        QCOMPARE(o->type(), FileTransferType::offline);
        QVERIFY(!o->taskId);

        // The download stored in error runs again and keeps its status until it completes.
        const FileTransferPtr r = q->transfer(downloadKey(running));
        QCOMPARE(r->status, TransferQueueStatus::error);
        QVERIFY(waitUntil([&] { return r->status == TransferQueueStatus::completed; }));
        QCOMPARE(QFileInfo(running).size(), 2 << 20);
        // The upload ends on its own. Its entry now has the name and the 10 bytes of the local
        // file, while the stored one was null.
        QVERIFY(waitUntil([&] { return u->status == TransferQueueStatus::completed; }));
        QCOMPARE(u->fileEntry->name, QStringLiteral("kept.txt"));
        QCOMPARE(u->fileEntry->fileSize, std::optional<qint64>(10));
        // The others have finished by now, so a paused download that had run by itself could have
        // left its file here.
        QVERIFY(!QFile::exists(paused));

        // Stored again in queue order with the member order of each kind.
        awaitTask(q->resumeTransfer(downloadKey(paused)));
        QVERIFY(waitUntil([&] { return p->status == TransferQueueStatus::completed; }));
        q->flush();
        const Json now = stored();
        QList<QString> keys;
        for (auto it = now.begin(); it != now.end(); ++it)
            keys.append(toQt(it.key()));
        QCOMPARE(keys.size(), 5);
        QCOMPARE(keys[1], downloadKey(paused));
        QCOMPARE(QString::fromStdString(now[keys[1].toStdString()]["status"].get<std::string>()),
                 QStringLiteral("completed"));
    }

    void restoredUploadSurvivesABlockedStart()
    {
        // The window's load right after the restore holds the thread; the backend
        // drops a connection that stays silent for 5 s.
        const QString path = rig.makeFile(QStringLiteral("held.txt"), 4096, 21);
        const QString key = *FileUpload(path, std::nullopt).fingerprint();
        Json doc = Json::object();
        doc[key.toStdString()] = uploadJson(path, "inProgress");
        store(doc);
        TransferQueue *q = rig.makeQueue();
        // Six seconds without events is longer than the 5 s of silence the backend allows, so a
        // connection opened before this point and left idle would be dropped.
        QThread::sleep(6);
        const FileTransferPtr t = q->transfer(key);
        // Waits for any end, not for completion, so a failed upload shows its status in the next
        // check instead of running into the timeout.
        QVERIFY(waitUntil([&] { return t->status != TransferQueueStatus::inProgress; }));
        QCOMPARE(t->status, TransferQueueStatus::completed);
        QCOMPARE(t->fileEntry->fileSize, std::optional<qint64>(4096));
    }

    // Uploads stored as paused, failed or completed must not start by themselves. Those that can
    // still be resumed need a task id and a callback, or a later resume could not report back.
    void restoredUploadsThatWereNotRunningWait()
    {
        struct Case
        {
            const char *status;
            TransferQueueStatus expected;
            const char *taskId; ///< none: a file written without one
            // Whether the restore must leave a callback registered; false for the completed
            // upload, which has nothing more to report.
            bool resumable;
        };
        const Case cases[] = {
            {"paused", TransferQueueStatus::paused, "71", true},
            {"paused", TransferQueueStatus::paused, nullptr, true},
            {"error", TransferQueueStatus::error, "72", true},
            {"completed", TransferQueueStatus::completed, "73", false},
        };
        Json doc = Json::object();
        QStringList keys;
        for (size_t i = 0; i < std::size(cases); ++i) {
            // The sizes run from 20 to 23 bytes, so the size in a finished entry tells which file
            // was sent.
            const QString path = rig.makeFile(QStringLiteral("wait-%1.txt").arg(i), 20 + qint64(i), quint32(i));
            // The helper stores the id as a JSON string, which a null pointer cannot give, so an
            // empty text goes in first and is replaced by null.
            Json j = uploadJson(path, cases[i].status, cases[i].taskId ? cases[i].taskId : "");
            if (!cases[i].taskId)
                j["taskId"] = nullptr;
            keys.append(*FileUpload(path, std::nullopt).fingerprint());
            doc[keys.last().toStdString()] = j;
        }
        store(doc);
        TransferQueue *q = rig.makeQueue();
        for (size_t i = 0; i < std::size(cases); ++i) {
            const FileTransferPtr t = q->transfer(keys[qsizetype(i)]);
            QVERIFY2(t, cases[i].status);
            QCOMPARE(t->status, cases[i].expected);
            // The second case was stored without an id. The check after this block requires one
            // for resumable uploads, so the restore has to supply it.
            if (t->taskId) {
                QVERIFY(!rig.uploads->isRunning(*t->taskId));
                QCOMPARE(rig.uploads->hasCallback(*t->taskId), cases[i].resumable);
            }
            QVERIFY(t->taskId || !cases[i].resumable);
        }
        // A resume sends the file and reports back, with or without a stored task id.
        for (const qsizetype i : {0, 1}) {
            // Covers the first two cases, paused with a stored id and paused without one; the
            // files sent are 20 and 21 bytes.
            awaitTask(q->resumeTransfer(keys[i]));
            const FileTransferPtr t = q->transfer(keys[i]);
            QVERIFY(waitUntil([&] { return t->status == TransferQueueStatus::completed; }));
            QCOMPARE(t->fileEntry->fileSize, std::optional<qint64>(20 + i));
        }
    }

    // Completed transfers found at start are old news: nothing is shown, and each of the three
    // notices is withdrawn once.
    void allCompletedRestoreHidesNotices()
    {
        const QString done = rig.work.filePath(QStringLiteral("done.bin"));
        Json doc = Json::object();
        doc[downloadKey(done).toStdString()] = downloadJson(done, "completed");
        store(doc);
        rig.makeQueue();
        QVERIFY(rig.notifier.shown.isEmpty());
        QCOMPARE(rig.notifier.cancelled, (QList<int>{up, down, off}));
    }

    void brokenFileLeavesQueueEmpty()
    {
        // Cut off inside an array, as a half-written file would be.
        rig.storage.permanent.put(QStringLiteral("transfer-queue.json"), QStringLiteral("{\"a\": [1, 2"));
        QVERIFY(rig.makeQueue()->transfers()->isEmpty());
        // Nested 100000 deep inside a stored entry: unreadable like any malformed file.
        const QString dest = rig.work.filePath(QStringLiteral("deep.bin"));
        Json deep = downloadJson(dest, "inProgress");
        // A marker for the text replacement below. The deep nesting is put into the finished text,
        // so this test does not have to build such a value itself.
        deep["fileEntry"]["users"] = "@deep@";
        Json doc = Json::object();
        doc[downloadKey(dest).toStdString()] = deep;
        // The marker is replaced together with its quotes, so an array nested 100000 deep stands
        // where the string was and the text is still balanced JSON.
        rig.storage.permanent.putBytes(QStringLiteral("transfer-queue.json"),
                                       dumpJson(doc).replace("\"@deep@\"", QByteArray(100000, '[') + QByteArray(100000, ']')));
        QVERIFY(rig.makeQueue()->transfers()->isEmpty());
    }

    void throttle()
    {
        const QString a = rig.makeFile(QStringLiteral("t1.txt"), 1000, 8);
        const QString b = rig.makeFile(QStringLiteral("t2.txt"), 2000, 9);
        Json doc = Json::object();
        // Paused: a running one would report its own progress through the throttle.
        doc[FileUpload(a, std::nullopt).fingerprint()->toStdString()] = uploadJson(a, "paused");
        doc[FileUpload(b, std::nullopt).fingerprint()->toStdString()] = uploadJson(b, "paused");
        store(doc);
        TransferQueue *q = rig.makeQueue();
        qint64 now = 10000;
        // The queue's time is now this variable, so the window moves when the test says so and not
        // with the speed of the machine.
        q->clock = [&now] { return now; };
        const QString ka = *FileUpload(a, std::nullopt).fingerprint();
        const QString kb = *FileUpload(b, std::nullopt).fingerprint();
        // Settles writes left from the restore, so that the text read next is a stable base for
        // the comparison at the end.
        q->flush();
        const QByteArray before = rig.storage.permanent.get(QStringLiteral("transfer-queue.json"))->toUtf8();
        // Accepted at 10000, which opens the window for both transfers.
        q->updateProgress(ka, TransferProgress::of(1000, 10));
        QCOMPARE(q->transfer(ka)->progress.percentage, 10);
        now += 350; // within the window, shared by all transfers
        // Refused at 10350, although it is the first report for this transfer: the window belongs
        // to the queue, so b stays at 0 %.
        q->updateProgress(kb, TransferProgress::of(2000, 20));
        QCOMPARE(q->transfer(kb)->progress.percentage, 0);
        q->updateProgress(kb, TransferProgress::of(2000, 100)); // 100 % always passes
        QCOMPARE(q->transfer(kb)->progress.percentage, 100);
        // The clock is now 10701, which is 351 after the accepted 100 % and just outside the
        // window.
        now += 351;
        // A repeat does not use up the window: the report for a that follows at the same moment
        // still gets through.
        q->updateProgress(kb, TransferProgress::of(2000, 100)); // equal to the last accepted one
        q->updateProgress(ka, TransferProgress::of(1000, 30));
        // 30 % of 1000 bytes leaves 700.
        QCOMPARE(q->transfer(ka)->progress, TransferProgress(30, 700));
        // A key that is not in the queue is ignored, as a late report for a removed transfer would
        // be.
        q->updateProgress(QStringLiteral("unknown"), TransferProgress(1, 1));
        // Progress never touches the disk.
        q->flush();
        QCOMPARE(rig.storage.permanent.get(QStringLiteral("transfer-queue.json"))->toUtf8(), before);
    }

    void fileWritesAreCoalesced()
    {
        TransferQueue *q = rig.makeQueue();
        const QString folder = rig.work.filePath(QStringLiteral("coalesced"));
        QDir().mkpath(folder);
        // Each download changes the queue twice, when added and when completed, so 60 of them make
        // 120 changes.
        const int n = 60;
        for (int i = 0; i < n; ++i) {
            // Already there: each completes without a transfer, one change more per download.
            const QString dest = folder + QStringLiteral("/%1.bin").arg(i);
            QFile f(dest);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
            f.close();
            QVERIFY(awaitTask(q->addDownload(entry, dest)));
        }
        QVERIFY(waitUntil([&] {
            const auto &items = q->transfers()->items();
            return std::all_of(items.begin(), items.end(),
                               [](const auto &kv) { return kv.second->status == TransferQueueStatus::completed; });
        }));
        q->flush();
        // 2n changes, far fewer writes; the last one holds the newest state.
        QVERIFY2(q->fileWrites() < n, qPrintable(QString::number(q->fileWrites())));
        const Json doc = stored();
        QCOMPARE(doc.size(), size_t(n));
        for (const auto &[key, t] : doc.items())
            QCOMPARE(t["status"].get<std::string>(), std::string("completed"));
        // The end of the queue (the app's exit path) writes a change made just before.
        q->clearCompleted();
        rig.dropQueue();
        QCOMPARE(QString::fromStdString(stored().dump()), QStringLiteral("{}"));
    }

    // The two files share name and size but differ in folder and content, and still count as the
    // same upload: the later one takes the place of the first.
    void sameFingerprintReplaces()
    {
        rig.makeQueue();
        const QString first = rig.makeFile(QStringLiteral("same.txt"), 64, 1);
        // The folder has to exist before makeFile can put a file into it.
        QDir().mkpath(rig.work.filePath(QStringLiteral("other")));
        const QString second = rig.makeFile(QStringLiteral("other/same.txt"), 64, 2);
        awaitTask(rig.queue->addUpload(FileUpload(first, std::nullopt)));
        awaitTask(rig.queue->addUpload(FileUpload(second, std::nullopt)));
        QCOMPARE(rig.queue->transfers()->size(), 1);
        // The list holds the base type; the cast reaches the upload's path, which shows that the
        // newer file is the one kept.
        const auto t = std::dynamic_pointer_cast<UploadTransfer>(rig.queue->transfers()->items()[0].second);
        QCOMPARE(t->fileUpload.path(), second);
        awaitTask(rig.queue->cancelTransfer(t->key()));
        // A file that is gone is not queued at all.
        awaitTask(rig.queue->addUpload(FileUpload(rig.work.filePath(QStringLiteral("nope")), std::nullopt)));
        QVERIFY(rig.queue->transfers()->isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestTransferQueue)
#include "test_transfer_queue.moc"
