// The transfers screen's rows and the ways into it: grouping, status texts,
// taps, and clearing completed transfers when the screen opened by open() closes.
#include "core/navigator.h"
#include "core/registry.h"
#include "setup/app_registration.h"
#include "support/support_signin.h"
#include "transfers/transfers_model.h"
#include "transfers/support_transfers.h"
#include "transfers/transfers_screen.h"

#include <QtQml/qqmlextensionplugin.h>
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
        QCOMPARE(transferStatusText(&t), QStringLiteral("File download failed"));
    }

    void rowsAndTaps()
    {
        TransferQueue *q = rig.queue.get();
        TransfersModel model;
        model.setQueue(q);
        QVERIFY(model.isEmpty());
        // An upload first, then a download: the download section still comes first.
        const FileEntryPtr entry = rig.uploadThroughQueue(rig.makeFile(QStringLiteral("u.bin"), 1 << 20, 3));
        const QString dest = rig.work.filePath(QStringLiteral("d.bin"));
        const auto key = awaitTask(q->addDownload(entry, dest));
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(row(model, 0, TransfersModel::SectionTitleRole), QStringLiteral("دانلود ها"));
        QCOMPARE(row(model, 1, TransfersModel::SectionTitleRole), QStringLiteral("آپلود ها"));
        QCOMPARE(row(model, 1, TransfersModel::StatusTextRole), QStringLiteral("کامل شده"));
        QCOMPARE(model.data(model.index(1), TransfersModel::ProgressRole).toDouble(), 1.0);
        QVERIFY(waitUntil([&] { return q->transfer(*key)->status == TransferQueueStatus::completed; }));

        // Tapping a failed download retries it.
        const FileTransferPtr t = q->transfer(*key);
        t->status = TransferQueueStatus::error;
        t->backednError = BackendError(QStringLiteral("File download failed"));
        model.activate(*key);
        QTest::qWait(10);
        QCOMPARE(row(model, 0, TransfersModel::StatusRole), QStringLiteral("inProgress"));
        // A removed transfer's row reads as in progress with nothing left until the list rebuilds.
        model.cancel(*key);
        QTest::qWait(10);
        QCOMPARE(model.rowCount(), 1);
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
