// One life of the app for the crash benchmark: the app's own start-up in a work
// folder kept across lives, sign-in, then the transfer queue as the app restores
// it. The first life of a round queues the round's manifest; every life pauses
// and resumes transfers at random, as a user would, and works until the queue is
// done. bench/crash kills it with SIGKILL at random moments and starts it again.
// When every transfer of the round has completed it writes ROUND.done (one line
// per upload: local path and the created entry's hash) and exits 0.
#include "auth/auth_state.h"
#include "harness_setup.h"
#include "transfers/transfer_queue.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QCoroTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTimer>

#include <cstdio>

static QCoro::Task<> sleepMs(int ms)
{
    QTimer t;
    t.setSingleShot(true);
    t.start(ms);
    co_await t;
}

static QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return f.readAll();
}

/// Queues the manifest: lines "download|offline ENTRY_JSON DEST" and "upload PATH".
static QCoro::Task<> queueManifest(TransferQueue &queue, QString manifest)
{
    for (const QByteArray &raw : readAll(manifest).split('\n')) {
        const QStringList f = QString::fromUtf8(raw).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (f.size() == 2 && f.at(0) == QLatin1String("upload")) {
            co_await queue.addUpload(FileUpload(f.at(1), std::nullopt));
        } else if (f.size() == 3) {
            const auto type = f.at(0) == QLatin1String("offline") ? FileTransferType::offline
                                                                  : FileTransferType::download;
            auto entry = std::make_shared<FileEntry>(FileEntry::fromRawJson(readAll(f.at(1))));
            if (!co_await queue.addDownload(entry, f.at(2), type))
                throw std::runtime_error("the download manager refused " + f.at(2).toStdString());
        }
    }
}

static QCoro::Task<> run(QStringList a, int *rc)
{
    // a: URL EMAIL PASSWORD WORK_DIR ROUND MANIFEST
    const QString work = a.at(3);
    const QString round = a.at(4);
    Registry registry;
    co_await setUpHarness(registry, a.at(0), work + QStringLiteral("/app"));
    Json form = Json::object();
    form["email"] = a.at(1).toStdString();
    form["password"] = a.at(2).toStdString();
    co_await registry.get<AuthState>()->login(form);
    TransferQueue &queue = *registry.get<TransferQueue>();
    while (!queue.isRestored())
        co_await sleepMs(5);

    // Running transfers resume with the queue itself; those left paused or failed by
    // an earlier life are resumed here, as the user would.
    const QString marker = work + QStringLiteral("/queued");
    const bool queued = QFile::exists(marker) && readAll(marker) == round.toUtf8();
    // (The map is replaced while the loop waits: hold the one being walked.)
    const TransferMapPtr restored = queue.transfers();
    for (const auto &[key, t] : restored->items()) {
        if (t->status == TransferQueueStatus::error)
            std::fprintf(stderr, "restored with an error: %s\n", qPrintable(key));
        if (t->status == TransferQueueStatus::paused || t->status == TransferQueueStatus::error)
            co_await queue.resumeTransfer(key);
    }
    if (!queued) {
        queue.clearCompleted();
        co_await queueManifest(queue, a.at(5));
        queue.flush();
        QSaveFile m(marker);
        if (!m.open(QIODevice::WriteOnly) || m.write(round.toUtf8()) < 0 || !m.commit())
            throw std::runtime_error("cannot write the round marker");
    }

    auto *rng = QRandomGenerator::global();
    int failures = 0;
    for (;;) {
        bool done = true;
        QStringList running;
        const TransferMapPtr now = queue.transfers();
        for (const auto &[key, t] : now->items()) {
            if (t->status == TransferQueueStatus::error) {
                std::fprintf(stderr, "failed, resuming: %s: %s\n", qPrintable(key),
                             t->backednError ? qPrintable(t->backednError->message) : "");
                if (++failures > 50)
                    throw std::runtime_error("transfers keep failing");
                co_await queue.resumeTransfer(key);
            }
            if (t->status != TransferQueueStatus::completed)
                done = false;
            if (t->status == TransferQueueStatus::inProgress)
                running.append(key);
        }
        if (done)
            break;
        // Now and then a pause, and a resume a moment later.
        if (!running.isEmpty() && rng->bounded(8) == 0) {
            const QString key = running.at(int(rng->bounded(qsizetype(running.size()))));
            co_await queue.pauseTransfer(key);
            co_await sleepMs(int(rng->bounded(20, 200)));
            co_await queue.resumeTransfer(key);
        }
        co_await sleepMs(20);
    }

    QByteArray report;
    const TransferMapPtr last = queue.transfers();
    for (const auto &[key, t] : last->items()) {
        const auto *u = dynamic_cast<const UploadTransfer *>(t.get());
        if (!u)
            continue;
        if (!t->fileEntry)
            throw std::runtime_error("an upload completed without an entry: " + key.toStdString());
        report += u->fileUpload.path().toUtf8() + ' ' + t->fileEntry->hash.toUtf8() + '\n';
    }
    queue.flush();
    QSaveFile out(work + QLatin1Char('/') + round + QStringLiteral(".done"));
    if (!out.open(QIODevice::WriteOnly) || out.write(report) < 0 || !out.commit())
        throw std::runtime_error("cannot write the round report");
    *rc = 0;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (app.arguments().size() < 7) {
        std::fprintf(stderr, "usage: %s URL EMAIL PASSWORD WORK_DIR ROUND MANIFEST\n", argv[0]);
        return 2;
    }
    int rc = 1;
    QTimer::singleShot(0, [&] {
        [](QStringList a, int *rc) -> QCoro::Task<> {
            try {
                co_await run(a, rc);
            } catch (const std::exception &e) {
                std::fprintf(stderr, "failed: %s\n", e.what());
            }
            QCoreApplication::exit(0);
        }(app.arguments().mid(1), &rc);
    });
    app.exec();
    return rc;
}
