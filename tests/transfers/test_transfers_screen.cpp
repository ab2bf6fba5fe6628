// The transfers screen's rows and the ways into it: grouping, status texts,
// what a tap does in each state (pause, resume, restart under a new task), which
// row a cancel removes, and clearing completed transfers when the screen opened
// by open() closes.
#include "core/navigator.h"
#include "core/registry.h"
#include "setup/app_registration.h"
#include "support/support_signin.h"
#include "transfers/transfers_model.h"
#include "transfers/support_transfers.h"
#include "transfers/transfers_screen.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QFile>
#include <QTest>

Q_IMPORT_QML_PLUGIN(AbrinakPlugin)

class TestTransfersScreen : public QObject
{
    Q_OBJECT
    TransferRig rig;

    QString row(const TransfersModel &m, int i, TransfersModel::Role role)
    {
        return m.data(m.index(i), role).toString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        registerAppRoutes(*Navigator::instance());
        QVERIFY(rig.start());
        rig.makeQueue();
    }

    void statusTexts()
    {
        UploadTransfer t(FileUpload(rig.makeFile(QStringLiteral("s.txt"), 3000), std::nullopt));
        QCOMPARE(transferStatusText(&t), QStringLiteral("2.93 کیلوبایت باقی مانده"));
        t.progress = TransferProgress::of(3000, 100);
        QCOMPARE(transferStatusText(&t), QStringLiteral("درحال پردازش ..."));
        t.status = TransferQueueStatus::paused;
        QCOMPARE(transferStatusText(&t), QStringLiteral("متوقف"));
        t.status = TransferQueueStatus::completed;
        QCOMPARE(transferStatusText(&t), QStringLiteral("کامل شده"));
        t.status = TransferQueueStatus::error;
        QCOMPARE(transferStatusText(&t), QStringLiteral("خطا. برای ادامه کلیک کنید."));
        t.backednError = BackendError(QStringLiteral("File download failed"));
        // The message is the app's own English key; the row reads Persian.
        QCOMPARE(transferStatusText(&t), QStringLiteral("دانلود فایل انجام نشد"));
    }

    void rowsAndTaps()
    {
        TransferQueue *q = rig.queue.get();
        TransfersModel model;
        model.setQueue(q);
        QVERIFY(model.isEmpty());
        // An upload first, then a download: the download section still comes first.
        const QString source = rig.makeFile(QStringLiteral("u.bin"), 1 << 20, 3);
        const FileEntryPtr entry = rig.uploadThroughQueue(source);
        QVERIFY(entry);
        const QString uploadKey = row(model, 0, TransfersModel::KeyRole);
        // With the backend gone the download fails for real.
        rig.server.stop();
        const QString dest = rig.work.filePath(QStringLiteral("d.bin"));
        const auto key = awaitTask(q->addDownload(entry, dest));
        QVERIFY(key);
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(row(model, 0, TransfersModel::KeyRole), *key);
        QCOMPARE(row(model, 0, TransfersModel::SectionTitleRole), QStringLiteral("دانلود ها"));
        QCOMPARE(row(model, 1, TransfersModel::KeyRole), uploadKey);
        QCOMPARE(row(model, 1, TransfersModel::SectionTitleRole), QStringLiteral("آپلود ها"));
        QCOMPARE(row(model, 1, TransfersModel::StatusTextRole), QStringLiteral("کامل شده"));
        QCOMPARE(model.data(model.index(1), TransfersModel::ProgressRole).toDouble(), 1.0);
        const FileTransferPtr t = q->transfer(*key);
        QVERIFY(waitUntil([&] { return t->status == TransferQueueStatus::error; }));
        QCOMPARE(row(model, 0, TransfersModel::StatusTextRole), QStringLiteral("دانلود فایل انجام نشد"));

        // Tapping the failed download restarts it under a new task, which completes.
        QVERIFY(rig.server.restart());
        const QString failedTask = *t->taskId;
        model.activate(*key);
        QCOMPARE(row(model, 0, TransfersModel::StatusRole), QStringLiteral("inProgress"));
        QVERIFY(waitUntil([&] { return t->taskId && *t->taskId != failedTask; }));
        QVERIFY(waitUntil([&] { return t->status == TransferQueueStatus::completed; }));
        QCOMPARE(sha256Of(dest), sha256Of(source));

        // A completed row ignores taps.
        const QString doneTask = *t->taskId;
        model.activate(*key);
        QTest::qWait(50);
        QCOMPARE(t->status, TransferQueueStatus::completed);
        QCOMPARE(*t->taskId, doneTask);

        // An upload: a tap pauses it, the next sends it again under a new task
        // (an upload is always restarted).
        const QString second = rig.makeFile(QStringLiteral("second.bin"), 8 << 20, 4);
        awaitTask(q->addUpload(FileUpload(second, std::nullopt)));
        QCOMPARE(model.rowCount(), 3);
        const QString secondKey = row(model, 2, TransfersModel::KeyRole);
        const FileTransferPtr up = q->transfer(secondKey);
        QVERIFY(up && up->taskId);
        const QString uploadTask = *up->taskId;
        model.activate(secondKey);
        QCOMPARE(up->status, TransferQueueStatus::paused);
        QTest::qWait(100);
        QCOMPARE(row(model, 2, TransfersModel::StatusRole), QStringLiteral("paused"));
        QCOMPARE(*up->taskId, uploadTask);
        model.activate(secondKey);
        QCOMPARE(up->status, TransferQueueStatus::inProgress);
        QVERIFY(up->taskId && *up->taskId != uploadTask);
        QVERIFY(waitUntil([&] { return up->status == TransferQueueStatus::completed; }, 60000));
        QCOMPARE(up->fileEntry->fileSize, std::optional<qint64>(8 << 20));

        // Cancelling removes that very row; the other stays, with its content.
        model.cancel(*key);
        QVERIFY(waitUntil([&] { return model.rowCount() == 2; }, 2000));
        QCOMPARE(row(model, 0, TransfersModel::KeyRole), uploadKey);
        QCOMPARE(row(model, 1, TransfersModel::KeyRole), secondKey);
        QCOMPARE(row(model, 0, TransfersModel::SectionRole), QStringLiteral("upload"));
        QCOMPARE(row(model, 0, TransfersModel::NameRole), QStringLiteral("u.bin"));
        QVERIFY(!q->transfer(*key));
    }

    void tapPausesAndResumesARunningDownload()
    {
        // A download that has not finished: a tap pauses it, the next resumes it
        // under the same task (a plain resume, not a restart).
        TransferQueue *q = rig.queue.get();
        TransfersModel model;
        model.setQueue(q);
        const FileEntryPtr entry = rig.uploadThroughQueue(rig.makeFile(QStringLiteral("big.bin"), 16 << 20, 5));
        QVERIFY(entry);
        const QString dest = rig.work.filePath(QStringLiteral("big-copy.bin"));
        const auto key = awaitTask(q->addDownload(entry, dest));
        QVERIFY(key);
        const FileTransferPtr t = q->transfer(*key);
        QCOMPARE(t->status, TransferQueueStatus::inProgress);
        const QString task = *t->taskId;
        model.activate(*key);
        QCOMPARE(t->status, TransferQueueStatus::paused);
        QTest::qWait(100);
        QCOMPARE(t->status, TransferQueueStatus::paused);
        QCOMPARE(*t->taskId, task);
        QVERIFY(!QFile::exists(dest));

        model.activate(*key);
        QCOMPARE(t->status, TransferQueueStatus::inProgress);
        QVERIFY(waitUntil([&] { return t->status == TransferQueueStatus::completed; }));
        QCOMPARE(*t->taskId, task);
        QCOMPARE(sha256Of(dest), sha256Of(rig.work.filePath(QStringLiteral("big.bin"))));
    }

    void openClearsCompletedWhenLeft()
    {
        Navigator *nav = Navigator::instance();
        nav->setInitialRoute(QStringLiteral("/"));
        QVERIFY(rig.queue->transfers()->size() >= 1);
        TransfersScreen::open(nav, rig.queue.get());
        QCOMPARE(nav->currentRoute(), QStringLiteral("transfers"));
        QVERIFY(rig.queue->transfers()->size() >= 1); // still open: nothing cleared
        nav->pop();
        QVERIFY(waitUntil([&] { return rig.queue->transfers()->isEmpty(); }, 2000));
    }
};

QTEST_MAIN(TestTransfersScreen)
#include "test_transfers_screen.moc"
