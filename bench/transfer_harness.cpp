// Drives the app's own transfer code headless for the transfers benchmark: signs
// in, then uploads or downloads one file through the transfer queue and prints
// the elapsed time and the process's peak resident memory. The objects are the
// app's own, made by its start-up.
#include "auth/auth_state.h"
#include "harness_setup.h"
#include "transfers/transfer_queue.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QCoroTask>
#include <QCoroTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>

static long peakRssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

static QCoro::Task<> run(QStringList a, int *rc)
{
    // a: URL EMAIL PASSWORD (upload FILE OUT_ENTRY_JSON | download ENTRY_JSON DEST [STALL_MS])
    QTemporaryDir work;
    Registry registry;
    co_await setUpHarness(registry, a.at(0), work.path());
    Json form = Json::object();
    form["email"] = a.at(1).toStdString();
    form["password"] = a.at(2).toStdString();
    co_await registry.get<AuthState>()->login(form);
    TransferQueue &queue = *registry.get<TransferQueue>();

    QElapsedTimer timer;
    timer.start();
    bool done = false;
    bool failed = false;
    QObject::connect(&queue, &TransferQueue::changed, [&] {
        for (const auto &[key, t] : queue.transfers()->items()) {
            done = done || t->status == TransferQueueStatus::completed;
            failed = failed || t->status == TransferQueueStatus::error;
        }
    });
    // A busy UI: shortly after the transfer starts, the event loop stops for STALL_MS.
    const int stallMs = a.size() > 6 ? a.at(6).toInt() : 0;
    if (stallMs > 0)
        QTimer::singleShot(150, [stallMs] { QThread::msleep(stallMs); });
    FileEntryPtr created;
    QObject::connect(&queue, &TransferQueue::uploadCompleted, [&](FileEntryPtr e) { created = e; });
    if (a.at(3) == QLatin1String("upload")) {
        co_await queue.addUpload(FileUpload(a.at(4), std::nullopt));
    } else {
        QFile f(a.at(4));
        f.open(QIODevice::ReadOnly);
        co_await queue.addDownload(std::make_shared<FileEntry>(FileEntry::fromRawJson(f.readAll())), a.at(5));
    }
    while (!done && !failed) {
        QTimer t;
        t.setSingleShot(true);
        t.start(5);
        co_await t;
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (created) {
        QFile out(a.at(5));
        out.open(QIODevice::WriteOnly);
        out.write(created->toRawJson());
    }
    std::printf("seconds=%.3f peak_rss_kb=%ld ok=%d\n", seconds, peakRssKb(), failed ? 0 : 1);
    *rc = failed ? 1 : 0;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (app.arguments().size() < 7) {
        std::fprintf(stderr, "usage: %s URL EMAIL PASSWORD upload FILE OUT_ENTRY_JSON | download ENTRY_JSON DEST [STALL_MS]\n", argv[0]);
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
