// Uploads restored from a queue file that a killed program wrote: a paused or failed
// one keeps its state until the user acts, a running one is sent again and shows its
// progress from zero, and nothing reads "in progress" that is not being sent.
#include "support/await.h"
#include "support/child_process.h"
#include "support/support_signin.h"
#include "transfers/support_transfers.h"
#include "transfers/transfers_model.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTest>

#include <csignal>

namespace {

/// --helper URL STORAGE FAILING PAUSED RUNNING: one upload fails (its folder does not
/// exist), one is paused, one runs; the program dies by SIGKILL once the first failed.
int runHelper(const QStringList &a)
{
    HelperQueue helper(a.at(0), a.at(1));
    TransferQueue &queue = helper.queue;
    const QString failing = *FileUpload(a.at(2), std::nullopt).fingerprint();
    QObject::connect(&queue, &TransferQueue::changed, [&] {
        const auto t = queue.transfer(failing);
        if (t && t->status == TransferQueueStatus::error) {
            queue.flush();
            ::raise(SIGKILL);
        }
    });
    [](TransferQueue *q, QStringList a) -> QCoro::Task<> {
        co_await q->addUpload(FileUpload(a.at(4), std::nullopt));
        co_await q->addUpload(FileUpload(a.at(3), std::nullopt));
        co_await q->pauseTransfer(*FileUpload(a.at(3), std::nullopt).fingerprint());
        co_await q->addUpload(FileUpload(a.at(2), QStringLiteral("987654321")));
    }(&queue, a);
    return QCoreApplication::exec();
}

} // namespace

class TestRestoredUploads : public QObject
{
    Q_OBJECT
    TransferRig rig;

private Q_SLOTS:
    void initTestCase() { QVERIFY(rig.start()); }

    void statesAfterAKill()
    {
        const QString failing = rig.makeFile(QStringLiteral("failing.bin"), 4096, 1);
        const QString paused = rig.makeFile(QStringLiteral("paused.bin"), 8192, 2);
        const QString running = rig.makeFile(QStringLiteral("running.bin"), qint64(256) << 20, 3);
        QProcess helper;
        dieWithThisProcess(helper);
        helper.setProcessChannelMode(QProcess::ForwardedChannels);
        helper.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--helper"), rig.server.url(),
                                                               rig.storage.permanent.path(), failing, paused, running});
        QVERIFY(helper.waitForFinished(30000));
        QCOMPARE(helper.exitStatus(), QProcess::CrashExit);

        TransferQueue *q = rig.makeQueue();
        QVERIFY(waitUntil([&] { return q->isRestored(); }));
        const auto key = [](const QString &path) { return *FileUpload(path, std::nullopt).fingerprint(); };
        const FileTransferPtr p = q->transfer(key(paused));
        const FileTransferPtr e = q->transfer(key(failing));
        const FileTransferPtr r = q->transfer(key(running));
        QVERIFY(p && e && r);
        QCOMPARE(p->status, TransferQueueStatus::paused);
        QCOMPARE(e->status, TransferQueueStatus::error);
        QVERIFY2(r->status == TransferQueueStatus::inProgress, "the running one was stored as running");
        // What runs is what reads "in progress": the running one only, from zero.
        QVERIFY(!rig.uploads->isRunning(*p->taskId));
        QVERIFY(!rig.uploads->isRunning(*e->taskId));
        QVERIFY(rig.uploads->isRunning(*r->taskId));
        QCOMPARE(r->progress.percentage, 0);
        QCOMPARE(r->progress.bytesLeft, r->size());

        TransfersModel model;
        model.setQueue(q);
        QHash<QString, QString> shown;
        for (int i = 0; i < model.rowCount(); ++i)
            shown.insert(model.data(model.index(i), TransfersModel::KeyRole).toString(),
                         model.data(model.index(i), TransfersModel::StatusRole).toString());
        QCOMPARE(shown.value(key(paused)), QStringLiteral("paused"));
        QCOMPARE(shown.value(key(failing)), QStringLiteral("error"));
        QCOMPARE(shown.value(key(running)), QStringLiteral("inProgress"));

        // The sent one reports real progress and ends; the others still wait for the user.
        QVERIFY(waitUntil([&] { return r->status == TransferQueueStatus::completed; }, 60000));
        QCOMPARE(p->status, TransferQueueStatus::paused);
        QCOMPARE(e->status, TransferQueueStatus::error);
        QVERIFY(!rig.uploads->isRunning(*p->taskId));
        // The user resumes the paused one: it is sent and completes.
        awaitTask(q->resumeTransfer(key(paused)));
        QVERIFY(rig.uploads->isRunning(*p->taskId) || p->status == TransferQueueStatus::completed);
        QVERIFY(waitUntil([&] { return p->status == TransferQueueStatus::completed; }));
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() > 6 && args.at(1) == QLatin1String("--helper"))
        return runHelper(args.mid(2));
    TestRestoredUploads test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_restored_uploads.moc"
