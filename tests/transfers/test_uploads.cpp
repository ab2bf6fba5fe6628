// Uploads through the queue against the local backend: progress, folders, the
// file-too-large message and pause/resume sending the whole file again.
#include "support/support_signin.h"
#include "transfers/support_transfers.h"

#include <QSignalSpy>
#include <QTest>

// The three tests share one rig, whose local backend and queue are set up once in initTestCase, so
// each test makes files of its own. A test adds an upload, finds its transfer in the queue by the
// file's fingerprint, and waits for uploadCompleted or a status before it checks the result.
// Signals arrive only while a wait runs the event loop.
class TestUploads : public QObject
{
    Q_OBJECT
    // Uploads above 4 MiB are refused with 413.
    TransferRig rig{{QStringLiteral("--max-upload-bytes"), QString::number(4 << 20)}};

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(rig.start());
        rig.makeQueue();
    }

    void uploadIntoRootAndFolder()
    {
        TransferQueue *queue = rig.queue.get();
        // Progress reports reach the transfer (no throttle in this test).
        queue->clock = [n = qint64(0)]() mutable { return n += 1000; };
        // 3 << 20 is 3,145,728 bytes, under the backend's limit of 4 << 20, or 4,194,304, so this
        // file is accepted.
        const QString path = rig.makeFile(QStringLiteral("گزارش سالانه.bin"), 3 << 20);
        QList<int> percentages;
        const FileUpload upload(path, std::nullopt);
        const QString key = *upload.fingerprint();
        // The signal may repeat a percentage, so a value is kept only when it differs from the
        // last: 0, 0, 40, 40, 100 would leave 0, 40, 100. The key may have no transfer yet, hence
        // the null check.
        connect(queue, &TransferQueue::changed, this, [&] {
            if (auto t = queue->transfer(key))
                if (percentages.isEmpty() || percentages.last() != t->progress.percentage)
                    percentages.append(t->progress.percentage);
        });
        FileEntryPtr created;
        connect(queue, &TransferQueue::uploadCompleted, this, [&](FileEntryPtr e) { created = e; });
        awaitTask(queue->addUpload(upload));
        QVERIFY(waitUntil([&] { return created != nullptr; }));
        // Both lambdas write to locals of this function, while the queue lives on into the next
        // tests.
        disconnect(queue, nullptr, this, nullptr);
        QCOMPARE(created->name, QStringLiteral("گزارش سالانه.bin"));
        QCOMPARE(created->fileSize, std::optional<qint64>(3 << 20));
        QCOMPARE(created->parentId, std::nullopt);
        QVERIFY2(percentages.size() >= 3, "progress was reported along the way");
        QCOMPARE(percentages.last(), 100);
        const FileTransferPtr t = queue->transfer(key);
        QCOMPARE(t->status, TransferQueueStatus::completed);
        QCOMPARE(t->fileEntry->toRawJson(), created->toRawJson());
        // The characters U+2068 and U+2069 isolate the file name, so its direction does not
        // reorder the text around it.
        QCOMPARE(rig.notifier.last(TransferQueue::uploadNotificationId)->title,
                 QStringLiteral("آپلود\"\u2068گزارش سالانه.bin\u2069\""));

        const FileEntry folder = awaitTask(rig.api->createFolder(QStringLiteral("مقصد"), std::nullopt));
        const FileEntryPtr inFolder = rig.uploadThroughQueue(rig.makeFile(QStringLiteral("b.txt"), 100, 2),
                                                             QString::number(folder.id));
        QVERIFY(inFolder);
        QCOMPARE(inFolder->parentId, std::optional<qint64>(folder.id));
    }

    void tooLarge()
    {
        TransferQueue *queue = rig.queue.get();
        // 6 << 20 is 6,291,456 bytes, which is over the limit.
        const FileUpload upload(rig.makeFile(QStringLiteral("big.bin"), 6 << 20, 3), std::nullopt);
        awaitTask(queue->addUpload(upload));
        const QString key = *upload.fingerprint();
        // A failed transfer stays in the queue with its error, so the lookup still finds it until
        // cancelTransfer removes it below.
        QVERIFY(waitUntil([&] { return queue->transfer(key)->status == TransferQueueStatus::error; }));
        const FileTransferPtr t = queue->transfer(key);
        QCOMPARE(t->backednError->status, 413);
        // This message ends with a space, which the notice's body below does not have.
        QCOMPARE(t->backednError->message, QStringLiteral("آپلود با شکست مواجه شد حجم فایل زیاد است "));
        // The only unfinished upload failed: the notice says so in Persian, with the reason.
        const auto notice = rig.notifier.last(TransferQueue::uploadNotificationId);
        QCOMPARE(notice->title, QStringLiteral("آپلود \"\u2068big.bin\u2069\" انجام نشد"));
        QCOMPARE(notice->body, std::optional<QString>(QStringLiteral("آپلود با شکست مواجه شد حجم فایل زیاد است")));
        QCOMPARE(notice->payload, std::string(R"({"notifId":"L01"})"));
        awaitTask(queue->cancelTransfer(key));
        QVERIFY(!queue->transfer(key));
    }

    void pauseAndResumeSendsWholeFileAgain()
    {
        TransferQueue *queue = rig.queue.get();
        const FileUpload upload(rig.makeFile(QStringLiteral("resume.bin"), 3 << 20, 4), std::nullopt);
        const QString key = *upload.fingerprint();
        FileEntryPtr created;
        connect(queue, &TransferQueue::uploadCompleted, this, [&](FileEntryPtr e) { created = e; });
        awaitTask(queue->addUpload(upload));
        // Copied now, because resuming gives the transfer another task id.
        const QString firstTask = *queue->transfer(key)->taskId;
        QVERIFY(rig.uploads->isRunning(firstTask));
        awaitTask(queue->pauseTransfer(key));
        QCOMPARE(queue->transfer(key)->status, TransferQueueStatus::paused);
        QVERIFY(!rig.uploads->isRunning(firstTask));
        // Runs the event loop for a while, so a late completion would have the chance to set
        // created before the check.
        QTest::qWait(100);
        QVERIFY(!created); // the cancelled request reported nothing

        awaitTask(queue->resumeTransfer(key));
        const QString secondTask = *queue->transfer(key)->taskId;
        QVERIFY(secondTask != firstTask);
        QVERIFY(!rig.uploads->hasCallback(firstTask));
        QVERIFY(waitUntil([&] { return created != nullptr; }));
        disconnect(queue, nullptr, this, nullptr);
        QCOMPARE(queue->transfer(key)->status, TransferQueueStatus::completed);
        // The full size shows that the second request carried the whole file; only the remainder
        // would give a smaller entry.
        QCOMPARE(created->fileSize, std::optional<qint64>(3 << 20));
    }
};

QTEST_GUILESS_MAIN(TestUploads)
#include "test_uploads.moc"
