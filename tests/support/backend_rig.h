#pragma once
// The part every backend-facing rig shares: the local backend, storage folders of
// the test's own, the signed-in client, the entries API, both managers and the queue.
#include "core/app_http_client.h"
#include "core/local_storage.h"
#include "entries/file_entries_api.h"
#include "support/test_server.h"
#include "transfers/download_manager.h"
#include "transfers/transfer_queue.h"
#include "transfers/upload_manager.h"

#include <QTemporaryDir>
#include <memory>
#include <optional>

struct BackendRig
{
    BackendRig();
    ~BackendRig();
    /// Starts the server, signs the demo user in and makes the managers and queue.
    bool startBackend();
    /// Uploads a file with the given name and content through the queue (into the
    /// folder `parent`, else the root); the created entry, none on failure.
    FileEntryPtr uploadFile(const QString &name, const QByteArray &content,
                            std::optional<qint64> parent = std::nullopt);

    TestServer server;
    QTemporaryDir storageDir;
    QTemporaryDir work;
    LocalStorage storage;
    std::unique_ptr<AppHttpClient> client;
    std::unique_ptr<FileEntriesApi> api;
    std::unique_ptr<DownloadManager> downloads;
    std::unique_ptr<UploadManager> uploads;
    std::unique_ptr<TransferQueue> queue;
};
