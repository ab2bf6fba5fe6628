/*
 * Brings up one working stack of server, client, entries API, managers and queue, and takes it
 * down again. startBackend() must have returned true before uploadFile(), which uses the queue
 * unchecked. The storage areas and the files to upload live in temporary folders that go away with
 * the rig.
 */
#include "support/backend_rig.h"

#include "support/await.h"
#include "support/support_signin.h"
#include "support/wait_until.h"
#include "transfers/file_upload.h"

#include <QDir>
#include <QFile>

BackendRig::BackendRig()
{
    storage.permanent = LocalStorageAdapter(storageDir.filePath(QStringLiteral("permanent")));
    storage.temporary = LocalStorageAdapter(storageDir.filePath(QStringLiteral("temporary")));
    QDir().mkpath(storage.permanent.path());
    QDir().mkpath(storage.temporary.path());
}

BackendRig::~BackendRig()
{
    // The queue reports into the managers' callbacks: it goes first.
    queue.reset();
    downloads.reset();
    uploads.reset();
}

bool BackendRig::startBackend()
{
    // Stopping here leaves the client, managers and queue null.
    if (!server.start())
        return false;
    client = std::make_unique<AppHttpClient>(server.url(), QStringLiteral("v1"));
    api = std::make_unique<FileEntriesApi>(client.get(), &storage);
    testsupport::signIn(client.get());
    downloads = std::make_unique<DownloadManager>(api.get());
    uploads = std::make_unique<UploadManager>(api.get());
    queue = std::make_unique<TransferQueue>([] { return nullptr; }, downloads.get(), uploads.get(), &storage);
    return true;
}

FileEntryPtr BackendRig::uploadFile(const QString &name, const QByteArray &content, std::optional<qint64> parent)
{
    const QString path = work.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
        return {};
    // Closing flushes the buffered bytes, so the upload finds the whole content on disk.
    f.close();
    FileEntryPtr created;
    // Connected before the upload is queued, so a completion during awaitTask is caught too. The
    // lambda writes to a local variable, hence the disconnect before returning.
    auto c = QObject::connect(queue.get(), &TransferQueue::uploadCompleted, [&created](FileEntryPtr e) { created = e; });
    awaitTask(queue->addUpload(FileUpload(path, parent ? std::optional<QString>(QString::number(*parent)) : std::nullopt)));
    waitUntil([&] { return created != nullptr; });
    QObject::disconnect(c);
    return created;
}
