#pragma once
// Shared pieces of the transfer tests: a notifier that records, and a rig with
// the real client, entries API, managers and queue against the local backend.
#include "core/app_http_client.h"
#include "core/local_storage.h"
#include "core/notifier.h"
#include "entries/file_entries_api.h"
#include "support/test_server.h"
#include "support/wait_until.h"
#include "transfers/download_manager.h"
#include "transfers/transfer_queue.h"
#include "transfers/upload_manager.h"

#include <QList>
#include <QTemporaryDir>
#include <memory>

class RecordingNotifier : public Notifier
{
public:
    struct Shown
    {
        QString title;
        std::string payload;
        std::optional<QString> body;
        int id = 0;
        NoticeKind kind = NoticeKind::general;
    };
    QList<Shown> shown;
    QList<int> cancelled;

    int notify(const QString &title, const Json &payload, const std::optional<QString> &body,
               std::optional<int> localId, NoticeKind kind) override;
    void cancel(int id) override { cancelled.append(id); }
    /// The last notice shown under the id, if any.
    [[nodiscard]] std::optional<Shown> last(int id) const;
    void clear()
    {
        shown.clear();
        cancelled.clear();
    }
};

/// Client, API and managers; the queue is made (and remade) on demand over one storage folder.
struct TransferRig
{
    explicit TransferRig(QStringList serverArguments = {});
    ~TransferRig();
    bool start(); ///< starts the server and signs in
    TransferQueue *makeQueue(); ///< a fresh queue (restoring the stored file) with fresh managers
    void dropQueue();

    TestServer server;
    QTemporaryDir storageDir;
    QTemporaryDir work; ///< local files and download folders
    LocalStorage storage;
    std::unique_ptr<AppHttpClient> client;
    std::unique_ptr<FileEntriesApi> api;
    std::unique_ptr<DownloadManager> downloads;
    std::unique_ptr<UploadManager> uploads;
    std::unique_ptr<TransferQueue> queue;
    RecordingNotifier notifier;

    /// Writes a file of `size` pseudo-random bytes (seeded) under the work folder.
    QString makeFile(const QString &name, qint64 size, quint32 seed = 1) const;
    /// Uploads a file through the queue and waits for the created entry.
    FileEntryPtr uploadThroughQueue(const QString &path, std::optional<QString> parentId = std::nullopt);
};

/// A signed-in queue of its own over the storage folder `dir`: the program that the
/// crash tests start with --helper and kill.
struct HelperQueue
{
    HelperQueue(const QString &url, const QString &dir);
    AppHttpClient client;
    LocalStorage storage;
    FileEntriesApi api;
    DownloadManager downloads;
    UploadManager uploads;
    TransferQueue queue;
};

QByteArray sha256Of(const QString &path);
