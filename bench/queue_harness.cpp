// Queues N offline downloads through the real transfer queue, as offlining a
// folder of N files does, and times it: the UI thread is busy for all of that
// time. Then times waiting for the queue file to be written, and checks that the
// file holds all N transfers. Prints one key=value line per size.
#include "core/app_http_client.h"
#include "core/json.h"
#include "core/local_storage.h"
#include "core/notifier.h"
#include "entries/file_entries_api.h"
#include "transfers/download_manager.h"
#include "transfers/transfer_queue.h"
#include "transfers/upload_manager.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

static FileEntryPtr entry(int i)
{
    Json j = Json::object();
    j["id"] = 100000 + i;
    j["name"] = QStringLiteral("فایل شماره %1 با نامی نسبتا بلند.pdf").arg(i).toStdString();
    j["file_name"] = QStringLiteral("k7f3a9c2e1b4d6%1").arg(i, 8, 10, QLatin1Char('0')).toStdString();
    j["file_size"] = 1048576 + i;
    j["parent_id"] = 42;
    j["created_at"] = "2024-01-01T10:00:00.000000Z";
    j["updated_at"] = "2024-01-02T10:00:00.000000Z";
    j["path"] = "42/" + std::to_string(100000 + i);
    j["type"] = "pdf";
    j["extension"] = "pdf";
    j["mime"] = "application/pdf";
    j["hash"] = QStringLiteral("aGFzaC0%1").arg(i).toStdString();
    j["permissions"] = Json{{"files.download", true}, {"files.update", true}, {"files.delete", true}};
    return std::make_shared<FileEntry>(FileEntry::fromJson(j));
}

/// Builds every notification as the app's does, and shows none.
class SilentNotifier : public Notifier
{
public:
    int notify(const QString &, const Json &, const std::optional<QString> &, std::optional<int> localId,
               NoticeKind) override
    {
        return localId.value_or(0);
    }
    void cancel(int) override {}
};

static QCoro::Task<> measure(int n, QString *line)
{
    // Nothing listens on this port: the few downloads that start fail at once,
    // which is part of what the queue handles while it fills.
    AppHttpClient client(QStringLiteral("http://127.0.0.1:9"), QStringLiteral("v1"));
    QTemporaryDir dir;
    LocalStorage storage;
    storage.permanent = LocalStorageAdapter(dir.path());
    storage.temporary = LocalStorageAdapter(dir.path());
    FileEntriesApi api(&client, &storage);
    DownloadManager downloads(&api);
    UploadManager uploads(&api);
    QElapsedTimer timer;
    double queued = 0;
    double written = 0;
    {
        SilentNotifier notifier;
        TransferQueue queue([&notifier] { return &notifier; }, &downloads, &uploads, &storage);
        // The entries and paths exist before the user acts (the listing has them).
        QList<FileEntryPtr> entries;
        QStringList paths;
        for (int i = 0; i < n; ++i) {
            entries.append(entry(i));
            paths.append(dir.filePath(QStringLiteral("offlined-files/%1.pdf").arg(i)));
        }
        timer.start();
        for (int i = 0; i < n; ++i)
            co_await queue.addDownload(entries.at(i), paths.at(i), FileTransferType::offline);
        queued = double(timer.nsecsElapsed()) / 1e9;
        timer.restart();
    } // the queue's end writes what is still pending
    written = double(timer.nsecsElapsed()) / 1e9;
    QFile f(storage.permanent.pathOf(QString::fromLatin1(TransferQueue::queueKey)));
    f.open(QIODevice::ReadOnly);
    const size_t stored = parseJson(f.readAll()).size();
    if (stored != size_t(n))
        std::fprintf(stderr, "queue file holds %zu of %d transfers\n", stored, n);
    *line += QStringLiteral("queue_%1_s=%2 flush_%1_s=%3 ").arg(n).arg(queued, 0, 'f', 3).arg(written, 0, 'f', 3);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QList<int> sizes;
    for (const QString &a : app.arguments().mid(1))
        sizes.append(a.toInt());
    if (sizes.isEmpty())
        sizes = {200, 800, 1600, 3200, 6400};
    QString line;
    QTimer::singleShot(0, [&] {
        [](QList<int> sizes, QString *line) -> QCoro::Task<> {
            try {
                for (int n : sizes)
                    co_await measure(n, line);
            } catch (const std::exception &e) {
                std::fprintf(stderr, "failed: %s\n", e.what());
            }
            QCoreApplication::exit(0);
        }(sizes, &line);
    });
    app.exec();
    std::printf("%s\n", line.trimmed().toUtf8().constData());
    return 0;
}
