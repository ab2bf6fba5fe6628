// The transfers list keeps its place: adding, cancelling and clearing transfers
// insert and remove rows (never a reset), and a transfer's progress or status
// changes its own row only.
#include "transfers/transfers_model.h"
#include "support/await.h"
#include "transfers/support_transfers.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Runs the list model against a real queue and a local backend, and watches the signals a view
// would receive. One entry is uploaded at the start and serves as the source of every download
// here. The queue is shared, so each test attaches a fresh model and cancels its own leftovers;
// the exact row lists compared here need the queue to be empty at the start.
Q_IMPORT_QML_PLUGIN(AbrinakPlugin)

class TestTransfersModel : public QObject
{
    Q_OBJECT
    TransferRig rig;
    // Set once in initTestCase; the tests can't add downloads without it.
    FileEntryPtr entry;

    // Reads the keys from top to bottom through the model, so comparisons cover the order of rows
    // as well as their presence.
    QStringList keys(const TransfersModel &m) const
    {
        QStringList out;
        for (int i = 0; i < m.rowCount(); ++i)
            out.append(m.data(m.index(i), TransfersModel::KeyRole).toString());
        return out;
    }
    /// A download whose file is already there: it completes without a transfer.
    QString addDone(const QString &name, FileTransferType type)
    {
        const QString dest = rig.work.filePath(QStringLiteral("model/") + name);
        QDir().mkpath(QFileInfo(dest).absolutePath());
        QFile f(dest);
        f.open(QIODevice::WriteOnly);
        f.write("x");
        // Closing flushes the byte to disk before the queue is asked to download to this path.
        f.close();
        return awaitTask(rig.queue->addDownload(entry, dest, type)).value_or(QString());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(rig.start());
        rig.makeQueue();
        entry = rig.uploadThroughQueue(rig.makeFile(QStringLiteral("m.bin"), 4096, 5));
        QVERIFY(entry);
        // The upload that produced the entry is still listed as completed; without this the first
        // test would start with an extra row.
        rig.queue->clearCompleted();
        QVERIFY(rig.queue->transfers()->isEmpty());
    }

    void structuralChangesInsertAndRemoveRows()
    {
        TransferQueue *q = rig.queue.get();
        TransfersModel model;
        model.setQueue(q);
        // Checks the model's consistency as its signals arrive and reports violations as test
        // failures.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The spies start after setQueue, so signals from attaching the queue are not counted.
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

        const QString off1 = addDone(QStringLiteral("o1"), FileTransferType::offline);
        const QString d1 = addDone(QStringLiteral("d1"), FileTransferType::download);
        const QString d2 = addDone(QStringLiteral("d2"), FileTransferType::download);
        const QString off2 = addDone(QStringLiteral("o2"), FileTransferType::offline);
        // Added as o1, d1, d2, o2, yet downloads are listed above offline copies, each section in
        // order of adding. The rows inserted are therefore 0, 0, 1 and 3.
        QCOMPARE(keys(model), (QStringList{d1, d2, off1, off2}));
        QCOMPARE(inserted.count(), 4);
        // The second download joins the end of its section, above the offline copies.
        QCOMPARE(inserted.at(2).at(1).toInt(), 1);
        // Arguments 1 and 2 of rowsInserted are the first and last row; both being 1 means a
        // single row was inserted.
        QCOMPARE(inserted.at(2).at(2).toInt(), 1);

        // Cancelling removes that row only.
        awaitTask(q->cancelTransfer(d2));
        QCOMPARE(keys(model), (QStringList{d1, off1, off2}));
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed.at(0).at(1).toInt(), 1);

        // Clearing removes the completed rows and keeps the unfinished one in place.
        QVERIFY(waitUntil([&] {
            // Adding a download may return before its status is completed, and clearing would then
            // leave that row behind.
            const auto &items = q->transfers()->items();
            return std::all_of(items.begin(), items.end(),
                               [](const auto &kv) { return kv.second->status == TransferQueueStatus::completed; });
        }));
        // Set directly on the transfer to give clearCompleted a row to keep. It sits between two
        // completed ones, so rows on both sides must go without disturbing it.
        q->transfer(off1)->status = TransferQueueStatus::paused;
        q->clearCompleted();
        QCOMPARE(keys(model), QStringList{off1});
        QCOMPARE(reset.count(), 0);
        awaitTask(q->cancelTransfer(off1));
        QVERIFY(model.isEmpty());
        QCOMPARE(reset.count(), 0);
    }

    void inPlaceChangesTouchOneRow()
    {
        TransferQueue *q = rig.queue.get();
        TransfersModel model;
        model.setQueue(q);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QString big = rig.work.filePath(QStringLiteral("model/big.bin"));
        const QString a = addDone(QStringLiteral("a"), FileTransferType::download);
        // Unlike a and c, nothing exists at this destination, so b is a real transfer and can
        // still be paused.
        const QString b = *awaitTask(q->addDownload(entry, big));
        const QString c = addDone(QStringLiteral("c"), FileTransferType::download);
        QCOMPARE(keys(model), (QStringList{a, b, c}));
        // Late status changes of a or c would show up in the spies as changes to rows 0 or 2, so
        // both must settle first.
        QVERIFY(waitUntil([&] {
            return q->transfer(a)->status == TransferQueueStatus::completed
                && q->transfer(c)->status == TransferQueueStatus::completed;
        }));
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);

        // A fixed clock makes the progress update independent of real time.
        q->clock = [] { return qint64(1000000); };
        q->updateProgress(b, TransferProgress::of(4096, 37));
        awaitTask(q->pauseTransfer(b));
        // One change at least for the progress and one for the pause.
        QVERIFY(changed.count() >= 2);
        for (const QList<QVariant> &args : std::as_const(changed)) {
            // The two indexes are the top left and bottom right of the changed range; both in row
            // 1 means that only b was touched.
            QCOMPARE(args.at(0).toModelIndex().row(), 1);
            QCOMPARE(args.at(1).toModelIndex().row(), 1);
        }
        QCOMPARE(model.data(model.index(1), TransfersModel::StatusRole).toString(), QStringLiteral("paused"));
        // Counts can't be negative, so a sum of 0 proves both are 0.
        QCOMPARE(inserted.count() + removed.count(), 0);
        // Leaves the shared queue without this test's rows.
        for (const QString &key : {a, b, c})
            awaitTask(q->cancelTransfer(key));
    }
};

QTEST_MAIN(TestTransfersModel)
#include "test_transfers_model.moc"
