// An upload ends with exactly one entry on the drive: after a kill between the
// backend's answer and the queue file, after a pause that came too late, and when
// the same file is queued twice. A headless queue (this program with --helper) is
// the program that is killed.
#include "support/await.h"
#include "support/child_process.h"
#include "support/http_fixture.h"
#include "support/support_signin.h"
#include "transfers/support_transfers.h"
#include "transfers/transfers_model.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QTest>

#include <csignal>

namespace {

/// --helper URL STORAGE FILE: queues the upload and dies by SIGKILL the moment its
/// answer arrives, before the queue file can say so.
int runKilledAtAnswer(const QStringList &a)
{
    HelperQueue helper(a.at(0), a.at(1));
    TransferQueue &queue = helper.queue;
    QObject::connect(&queue, &TransferQueue::uploadCompleted, [] { ::raise(SIGKILL); });
    queue.addUpload(FileUpload(a.at(2), std::nullopt));
    return QCoreApplication::exec();
}

} // namespace

class TestUploadOnce : public QObject
{
    Q_OBJECT
    TransferRig rig;

    /// The root's entries named `name`.
    int entriesNamed(const QString &name)
    {
        Json q = Json::object();
        q["perPage"] = "1000";
        const Json body = parseJson(awaitTask(rig.api->loadEntries(q)).toUtf8());
        int n = 0;
        for (const Json &e : body["data"])
            n += QString::fromStdString(e.value("name", std::string())) == name;
        return n;
    }

    bool completes(const QString &key)
    {
        return waitUntil([&] {
            const auto t = rig.queue->transfer(key);
            return t && t->status == TransferQueueStatus::completed;
        });
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(rig.start()); }
    void init() { rig.makeQueue(); }
    void cleanup() { rig.dropQueue(); }

    void killedBeforeTheAnswerWasStored()
    {
        rig.dropQueue();
        const QString path = rig.makeFile(QStringLiteral("killed-at-answer.bin"), 3 << 20, 7);
        QProcess helper;
        dieWithThisProcess(helper);
        helper.setProcessChannelMode(QProcess::ForwardedChannels);
        helper.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--helper"), rig.server.url(), rig.storage.permanent.path(), path});
        QVERIFY(helper.waitForFinished(30000));
        QCOMPARE(helper.exitStatus(), QProcess::CrashExit);
        QCOMPARE(entriesNamed(QStringLiteral("killed-at-answer.bin")), 1);

        // The next start finds the upload still running in the queue file and sends it again.
        TransferQueue *q = rig.makeQueue();
        const QString key = *FileUpload(path, std::nullopt).fingerprint();
        QVERIFY(q->transfer(key));
        QVERIFY(completes(key));
        QVERIFY(q->transfer(key)->fileEntry);
        QCOMPARE(entriesNamed(QStringLiteral("killed-at-answer.bin")), 1);
    }

    /// Sends the file straight through the manager under `uploadKey`; the entry made.
    FileEntryPtr sendOnce(const QString &path, const QString &uploadKey)
    {
        FileEntryPtr made;
        rig.uploads->enqueue(
            FileUpload(path, std::nullopt),
            [&made](UploadTaskStatus s, std::optional<int>, const QString &, FileEntryPtr e,
                    const std::optional<BackendError> &) {
                if (s == UploadTaskStatus::complete)
                    made = e;
            },
            uploadKey);
        waitUntil([&] { return made != nullptr; });
        return made;
    }

    void sentAgainAfterAnAttemptThatArrived()
    {
        // The first attempt reached the backend; the program recorded a failure (its answer
        // was cut) and ended. The retry after the restart names the same entry.
        const QString path = rig.makeFile(QStringLiteral("answer-lost.bin"), 64 << 10, 8);
        const FileEntryPtr first = sendOnce(path, QStringLiteral("k-lost"));
        QVERIFY(first);
        rig.dropQueue();
        const QString key = *FileUpload(path, std::nullopt).fingerprint();
        Json t = Json::object();
        t["fileEntry"] = nullptr;
        t["progress"] = Json{{"percentage", 40}, {"bytesLeft", 100}};
        t["status"] = "error";
        t["fingerprint"] = key.toStdString();
        t["taskId"] = "1";
        t["backednError"] = nullptr;
        t["fileUpload"] = Json{{"path", path.toStdString()}, {"parentId", nullptr}};
        t["type"] = "upload";
        t["uploadKey"] = "k-lost";
        Json doc = Json::object();
        doc[key.toStdString()] = t;
        rig.storage.permanent.put(QString::fromLatin1(TransferQueue::queueKey), QString::fromUtf8(dumpJson(doc)));
        TransferQueue *q = rig.makeQueue();
        QVERIFY(waitUntil([&] { return q->isRestored(); }));
        QCOMPARE(q->transfer(key)->status, TransferQueueStatus::error);
        awaitTask(q->resumeTransfer(key, true));
        QVERIFY2(completes(key), q->transfer(key)->backednError ? qPrintable(q->transfer(key)->backednError->message) : transferStatusName(q->transfer(key)->status).toLatin1().constData());
        QCOMPARE(q->transfer(key)->fileEntry->id, first->id);
        QCOMPARE(entriesNamed(QStringLiteral("answer-lost.bin")), 1);

        // The same key for a file changed since is a new upload.
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        f.write("changed");
        f.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime);
        f.close();
        const FileEntryPtr changed = sendOnce(path, QStringLiteral("k-lost"));
        QVERIFY(changed && changed->id != first->id);
        QCOMPARE(entriesNamed(QStringLiteral("answer-lost.bin")), 2);
    }

    void queuedTwice()
    {
        // The same file handed over twice while it uploads, and once more while paused:
        // one request at a time, one entry.
        const QString path = rig.makeFile(QStringLiteral("twice.bin"), 48 << 20, 9);
        const QString key = *FileUpload(path, std::nullopt).fingerprint();
        awaitTask(rig.queue->addUpload(FileUpload(path, std::nullopt)));
        const auto t = rig.queue->transfer(key);
        QVERIFY(t && t->taskId);
        const QString taskId = *t->taskId;
        awaitTask(rig.queue->addUpload(FileUpload(path, std::nullopt)));
        QCOMPARE(rig.queue->transfer(key), t);
        QCOMPARE(*t->taskId, taskId);
        awaitTask(rig.queue->pauseTransfer(key));
        awaitTask(rig.queue->addUpload(FileUpload(path, std::nullopt)));
        QCOMPARE(rig.queue->transfer(key), t);
        QVERIFY(t->status != TransferQueueStatus::paused);
        QVERIFY(completes(key));
        QCOMPARE(entriesNamed(QStringLiteral("twice.bin")), 1);

        // Finished and queued once more (a late second hand-over): the entry it made.
        const qint64 id = t->fileEntry->id;
        awaitTask(rig.queue->addUpload(FileUpload(path, std::nullopt)));
        QVERIFY(completes(key));
        QCOMPARE(rig.queue->transfer(key)->fileEntry->id, id);
        QCOMPARE(entriesNamed(QStringLiteral("twice.bin")), 1);
        // That entry deleted for good, the same file queued again is a new upload.
        awaitTask(rig.api->deleteFiles({id}, true));
        awaitTask(rig.queue->addUpload(FileUpload(path, std::nullopt)));
        QVERIFY(completes(key));
        QVERIFY(rig.queue->transfer(key)->fileEntry->id != id);
        QCOMPARE(entriesNamed(QStringLiteral("twice.bin")), 1);
    }

    void waitingUploadsSayQueued()
    {
        // Four are sent at a time; the others say they wait, not that bytes are left to
        // send. A backend that never answers keeps the first four sending.
        HttpFixture backend(HttpFixture::neverAnswers());
        AppHttpClient client(backend.url(), QStringLiteral("v1"));
        FileEntriesApi api(&client, &rig.storage);
        DownloadManager downloads(&api);
        UploadManager uploads(&api);
        TransferQueue queue({}, &downloads, &uploads, nullptr);
        TransfersModel model;
        model.setQueue(&queue);
        QStringList keys;
        for (int i = 0; i < 7; ++i) {
            const QString path = rig.makeFile(QStringLiteral("turn-%1.bin").arg(i), 4096, quint32(20 + i));
            awaitTask(queue.addUpload(FileUpload(path, std::nullopt)));
            keys.append(*FileUpload(path, std::nullopt).fingerprint());
        }
        const auto statusText = [&](const QString &key) {
            for (int i = 0; i < model.rowCount(); ++i)
                if (model.data(model.index(i), TransfersModel::KeyRole).toString() == key)
                    return model.data(model.index(i), TransfersModel::StatusTextRole).toString();
            return QString();
        };
        for (int i = 0; i < keys.size(); ++i) {
            QCOMPARE(queue.isWaiting(keys.at(i)), i >= UploadManager::maxParallel);
            QCOMPARE(statusText(keys.at(i)) == QStringLiteral("در صف"), i >= UploadManager::maxParallel);
        }
        // One ends (cancelled): the first waiting one gets its turn and stops saying so.
        awaitTask(queue.cancelTransfer(keys.first()));
        QVERIFY(waitUntil([&] { return !queue.isWaiting(keys.at(UploadManager::maxParallel)); }));
        QVERIFY(statusText(keys.at(UploadManager::maxParallel)) != QStringLiteral("در صف"));
        QVERIFY(queue.isWaiting(keys.last()));
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() > 4 && args.at(1) == QLatin1String("--helper"))
        return runKilledAtAnswer(args.mid(2));
    TestUploadOnce test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_upload_once.moc"
