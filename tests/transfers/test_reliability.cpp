// Crash safety: a headless queue (this same program started with --helper) is
// killed with SIGKILL mid-download and while it rewrites the queue file.
#include "support/child_process.h"
#include "support/support_signin.h"
#include "transfers/support_transfers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <csignal>

namespace {

/// Storage with only a permanent folder, for the helper.
LocalStorage storageAt(const QString &dir)
{
    // The temporary folder lies inside the permanent one, so the single mkpath creates both, and a
    // second helper started on the same directory finds whatever the first one left there.
    LocalStorage s;
    s.permanent = LocalStorageAdapter(dir);
    s.temporary = LocalStorageAdapter(dir + QStringLiteral("/tmp"));
    QDir().mkpath(s.temporary.path());
    return s;
}

/// --helper download URL STORAGE DEST ENTRY_JSON: downloads (or restores and
/// continues) and exits 0 once the download completed.
int runDownloadHelper(const QStringList &a)
{
    AppHttpClient client(a.at(0), QStringLiteral("v1"));
    testsupport::signIn(&client);
    LocalStorage storage = storageAt(a.at(1));
    FileEntriesApi api(&client, &storage);
    DownloadManager downloads(&api);
    UploadManager uploads(&api);
    TransferQueue queue({}, &downloads, &uploads, &storage);
    const QString dest = a.at(2);
    // The queue is empty on a first run. A second run on the same storage has already restored the
    // download from the stored queue file, so adding it again would replace the very state under
    // test.
    if (queue.transfers()->isEmpty()) {
        QFile f(a.at(3));
        f.open(QIODevice::ReadOnly);
        auto entry = std::make_shared<FileEntry>(FileEntry::fromRawJson(f.readAll()));
        queue.addDownload(entry, dest);
    }
    const QString key = downloadKey(dest);
    // Exit codes are the helper's whole report to the parent: 0 for completed, 2 for error. The
    // lambda reads the transfer afresh by key at each change and ends the event loop started
    // below, so an error shows at once instead of as a 60 s timeout.
    QObject::connect(&queue, &TransferQueue::changed, [&] {
        const auto t = queue.transfer(key);
        if (t && t->status == TransferQueueStatus::completed)
            QCoreApplication::exit(0);
        if (t && t->status == TransferQueueStatus::error)
            QCoreApplication::exit(2);
    });
    return QCoreApplication::exec();
}

/// --helper churn STORAGE FILES...: keeps rewriting the queue file until killed.
int runChurnHelper(const QStringList &a)
{
    // This helper does not sign in and is not given the rig's server address, because it exercises
    // the writing of the queue file and not the arrival of uploads.
    AppHttpClient client(QStringLiteral("http://127.0.0.1:9"), QStringLiteral("v1"));
    LocalStorage storage = storageAt(a.at(0));
    FileEntriesApi api(&client, &storage);
    DownloadManager downloads(&api);
    UploadManager uploads(&api);
    TransferQueue queue({}, &downloads, &uploads, &storage);
    for (const QString &path : a.mid(1))
        queue.addUpload(FileUpload(path, QStringLiteral("1")));
    // The first whole file is on disk before the test starts killing.
    queue.flush();
    // The marker is created after the flush, so its existence tells the parent process that a
    // whole queue file is there to be read.
    QFile ready(a.at(0) + QStringLiteral("/ready"));
    ready.open(QIODevice::WriteOnly);
    ready.close();
    QTimer timer;
    int i = 0;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const auto &items = queue.transfers()->items();
        // The index is raised before the parity test: tick 1 takes item 0 and pauses it with i at
        // 1, tick 2 takes item 1 and resumes it with i at 2. The modulo needs a queue that is not
        // empty, which the file arguments provide.
        const QString key = items[size_t(i++) % items.size()].first;
        if (i % 2)
            queue.pauseTransfer(key);
        else
            queue.resumeTransfer(key);
    });
    // An interval of 0 fires whenever the event loop has nothing else to do, so changes to the
    // queue follow each other as fast as the loop can turn.
    timer.start(0);
    return QCoreApplication::exec();
}

} // namespace

class TestReliability : public QObject
{
    Q_OBJECT
    TransferRig rig;

    // Starts this same executable again with --helper in front of the arguments, which main()
    // looks for before any test runs. The process is a child of the test object and shares its
    // output channels, so messages from the helper appear in the test log.
    QProcess *helper(const QStringList &args)
    {
        auto *p = new QProcess(this);
        dieWithThisProcess(*p);
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        p->start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--helper")} + args);
        p->waitForStarted();
        return p;
    }
    static void killHard(QProcess *p)
    {
        ::kill(pid_t(p->processId()), SIGKILL);
        p->waitForFinished(5000);
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(rig.start()); }

    void killedMidDownloadResumes()
    {
        rig.makeQueue();
        const QString source = rig.makeFile(QStringLiteral("big.bin"), qint64(500) << 20, 21);
        const FileEntryPtr entry = rig.uploadThroughQueue(source);
        QVERIFY(entry);
        rig.dropQueue();
        const QString entryFile = rig.work.filePath(QStringLiteral("entry.json"));
        QFile f(entryFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(entry->toRawJson());
        f.close();
        const QString storage = rig.work.filePath(QStringLiteral("helper-storage"));
        QDir().mkpath(storage);
        const QString dest = rig.work.filePath(QStringLiteral("out.bin"));
        const QString partial = dest + QStringLiteral(".partial");
        // Both runs get identical arguments. The shared storage folder is what lets the second one
        // find the transfer that the first one began.
        const QStringList args{QStringLiteral("download"), rig.server.url(), storage, dest, entryFile};

        QProcess *first = helper(args);
        QDeadlineTimer deadline(30000);
        // Polls about every half millisecond until 64 MiB of the 500 MiB have arrived, which
        // leaves a wide margin for killing part-way. A fresh QFileInfo each time avoids a cached
        // size, and the other two conditions end the loop if the helper stalls or exits.
        while (QFileInfo(partial).size() < (qint64(64) << 20) && !deadline.hasExpired()
               && first->state() == QProcess::Running)
            QThread::usleep(500);
        killHard(first);
        const qint64 kept = QFileInfo(partial).size();
        QVERIFY2(kept > 0 && kept < (qint64(500) << 20), "killed part-way");
        // The final name must not exist yet, since an unfinished download lives under the .partial
        // name.
        QVERIFY(!QFile::exists(dest));

        QProcess *second = helper(args);
        QVERIFY(second->waitForFinished(60000));
        QCOMPARE(second->exitCode(), 0);
        // Comparing hashes covers the seam where the second run joins the bytes kept from the
        // first; a size check would miss a wrong offset there.
        QCOMPARE(sha256Of(dest), sha256Of(source));
        QFile::remove(source);
        QFile::remove(dest);
    }

    void killedWhileRewritingQueueFile()
    {
        const QString storage = rig.work.filePath(QStringLiteral("churn-storage"));
        QDir().mkpath(storage);
        QStringList files;
        // A queue of 1,000: each write is large, and is made off the UI thread.
        for (int i = 0; i < 1000; ++i)
            files.append(rig.makeFile(QStringLiteral("churn-%1-with-a-long-name.txt").arg(i), 10 + i, quint32(i)));
        const QString queueFile = storage + QStringLiteral("/transfer-queue.json");
        // Storage is kept between rounds, so from the second round on each helper starts by
        // restoring the file that survived the previous kill.
        for (int round = 0; round < 6; ++round) {
            // A marker left by the previous round would end the wait below at once, before the new
            // helper had its queue ready.
            QFile::remove(storage + QStringLiteral("/ready"));
            QProcess *p = helper(QStringList{QStringLiteral("churn"), storage} + files);
            QVERIFY(waitUntil([&] { return QFile::exists(storage + QStringLiteral("/ready")); }, 10000));
            // The delay is 150 to 349 ms, as the upper bound is exclusive. Its random part spreads
            // the kills over different points of a write.
            QTest::qWait(150 + QRandomGenerator::global()->bounded(200));
            killHard(p);
            QFile f(queueFile);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray text = f.readAll();
            Json doc;
            try {
                doc = parseJson(text);
            } catch (const std::exception &e) {
                QFAIL(e.what());
            }
            QVERIFY(doc.is_object());
            // Valid JSON alone is not enough: all 1,000 entries must be there. Later rounds add
            // the same files again, which replaces entries with equal fingerprints and keeps the
            // count at 1,000.
            QCOMPARE(doc.size(), size_t(files.size()));
        }
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The size check guards at(2) below. mid(3) drops the program path, --helper and the mode, so
    // the helpers count their own arguments from 0. This branch returns before the test object,
    // and with it the rig, is constructed.
    if (args.size() > 2 && args.at(1) == QLatin1String("--helper")) {
        const QStringList rest = args.mid(3);
        return args.at(2) == QLatin1String("download") ? runDownloadHelper(rest) : runChurnHelper(rest);
    }
    TestReliability test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_reliability.moc"
