/*
 * Keeps the map of uploads and downloads and moves each transfer through its states by calling the
 * two managers and reacting to the callbacks it gives them. Adding, removing and clearing work on
 * a copy of the map that is then swapped in, while progress and status change in the transfer
 * objects themselves. Structural and status changes go on to _publishChange(), which also saves
 * the queue; progress takes a lighter, throttled path without a save. Methods that wait for a
 * manager check afterwards that the queue still exists.
 */
#include "transfers/transfer_queue.h"

#include "core/notifier.h"
#include "transfers/transfers_log.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcTransfers, "abrinak.transfers")

static qint64 monotonicMs()
{
    // Started by the first call and read by later ones. Changes to the system's wall clock do not
    // disturb the throttling that uses it.
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

TransferQueue::TransferQueue(NotifierResolver notifications, DownloadManager *downloadManager,
                             UploadManager *uploadManager, LocalStorage *localStorage, QObject *parent)
    : QObject(parent)
    , clock(monotonicMs)
    , notifications(std::move(notifications))
    , downloadManager(downloadManager)
    , uploadManager(uploadManager)
    , localStorage(localStorage)
    , _transfers(std::make_shared<TransferMap>())
{
    _persistTimer.setSingleShot(true);
    _persistTimer.setInterval(persistDelayMs);
    connect(&_persistTimer, &QTimer::timeout, this, &TransferQueue::_writeQueueFile);
    _restoreQueue();
}

TransferQueue::~TransferQueue()
{
    *_alive = false;
    flush();
}

int TransferQueue::notificationId(FileTransferType type)
{
    switch (type) {
    case FileTransferType::download:
        return downloadNotificationId;
    case FileTransferType::upload:
        return uploadNotificationId;
    case FileTransferType::offline:
        return offlineNotificationId;
    }
    return downloadNotificationId;
}

void TransferQueue::replaceMap(TransferMap map)
{
    // A new map takes the place of the old one, so code that still holds the old pointer can
    // finish iterating over an unchanged set.
    _transfers = std::make_shared<const TransferMap>(std::move(map));
    Q_EMIT transfersReplaced();
}

UploadCallback TransferQueue::uploadCallback(const QString &key)
{
    // A manager may report after the queue is gone, which the guarded pointer turns into a return.
    // The key is captured instead of the transfer, so reports for a removed one find nothing.
    QPointer<TransferQueue> self(this);
    return [self, key](UploadTaskStatus status, std::optional<int> percentage, const QString &, FileEntryPtr entry,
                       const std::optional<BackendError> &error) {
        if (!self)
            return;
        switch (status) {
        case UploadTaskStatus::complete:
            self->completeTransfer(key, entry);
            break;
        case UploadTaskStatus::running: {
            // The transfer may have been removed by now. Its size then counts as 0, and
            // updateProgress() drops the report when its own lookup fails.
            const FileTransferPtr t = self->transfer(key);
            self->updateProgress(key, TransferProgress::of(t ? t->size() : 0, percentage));
            break;
        }
        case UploadTaskStatus::failed:
            // remove() tests for the key and takes it out in one step, so a marked upload is sent
            // again once; the next lost connection without a new mark becomes an error.
            if (error && error->noInternet && self->_resendOnDrop.remove(key)) {
                // Not from within the manager's own report.
                QTimer::singleShot(0, self, [self, key] {
                    if (self)
                        self->resumeTransfer(key);
                });
                break;
            }
            self->errorTransfer(key, error.value_or(BackendError()));
            break;
        }
    };
}

DownloadCallback TransferQueue::downloadCallback(const QString &key, FileEntryPtr entry)
{
    QPointer<TransferQueue> self(this);
    return [self, key, entry](std::optional<DownloadTaskStatus> status, int percentage, const QString &) {
        if (!self || !status)
            return;
        switch (*status) {
        case DownloadTaskStatus::complete:
            self->completeTransfer(key, entry);
            break;
        case DownloadTaskStatus::running: {
            const FileTransferPtr t = self->transfer(key);
            self->updateProgress(key, TransferProgress::of(t ? t->size() : 0, percentage));
            break;
        }
        case DownloadTaskStatus::failed:
            self->errorTransfer(key, BackendError(QStringLiteral("File download failed")));
            break;
        }
    };
}

QCoro::Task<> TransferQueue::addUpload(FileUpload upload)
{
    // The fingerprint serves as the key, so an upload without one is not sent at all.
    if (!upload.fingerprint())
        co_return;
    const QString key = *upload.fingerprint();
    // Must come before the next statement, which moves the upload's contents into the transfer.
    const QString taskId = uploadManager->enqueue(upload, uploadCallback(key));
    auto t = std::make_shared<UploadTransfer>(std::move(upload));
    t->taskId = taskId;
    TransferMap map = *_transfers;
    map.insert(key, t);
    replaceMap(std::move(map));
    _publishChange(key, t);
}

QCoro::Task<std::optional<QString>> TransferQueue::addDownload(FileEntryPtr entry, QString destination,
                                                               FileTransferType type)
{
    const QString key = downloadKey(destination);
    QPointer<TransferQueue> self(this);
    const std::optional<QString> taskId = co_await downloadManager->enqueue(*entry, destination,
                                                                            downloadCallback(key, entry));
    // Without a task id nothing enters the map, and the caller gets no key.
    if (!self || !taskId)
        co_return std::nullopt;
    auto t = std::make_shared<DownloadTransfer>(entry, key, destination, type);
    t->taskId = taskId;
    // Copied only after the wait. A copy made earlier would undo changes to the map that happened
    // while the download was being enqueued.
    TransferMap map = *_transfers;
    map.insert(key, t);
    replaceMap(std::move(map));
    _publishChange(key, t);
    co_return key;
}

void TransferQueue::updateProgress(const QString &key, const TransferProgress &progress)
{
    const FileTransferPtr t = transfer(key);
    if (!t || lastProgressUpdate.progress == progress)
        return;
    const qint64 now = clock();
    // If throttleMs were 500, a report 300 ms after the last accepted one would be dropped. A
    // report of 100 percent skips this wait, so the end is not held back.
    if (lastProgressUpdate.time && progress.percentage != 100 && now - *lastProgressUpdate.time <= throttleMs)
        return;
    t->progress = progress;
    _updateNotification(t->type());
    lastProgressUpdate = {now, progress};
    Q_EMIT transferChanged(key);
    notifyListeners();
}

void TransferQueue::completeTransfer(const QString &key, FileEntryPtr entry)
{
    const FileTransferPtr t = transfer(key);
    // A repeated report of completion stops here and cannot emit uploadCompleted() twice.
    if (!t || t->status == TransferQueueStatus::completed)
        return;
    t->status = TransferQueueStatus::completed;
    // An upload keeps the backend's answer as its own copy: listeners (the drive
    // state) change the record they are given in place, and the queue file must
    // still hold what the backend said.
    t->fileEntry = t->type() == FileTransferType::upload && entry ? std::make_shared<FileEntry>(*entry) : entry;
    if (t->type() == FileTransferType::upload && entry)
        Q_EMIT uploadCompleted(entry);
    _publishChange(key, t);
}

// Key and error are taken by value, because references to the caller's objects could dangle once
// the coroutine has been suspended.
QCoro::Task<> TransferQueue::errorTransfer(QString key, BackendError error)
{
    const FileTransferPtr t = transfer(key);
    if (!t)
        co_return;
    QPointer<TransferQueue> self(this);
    co_await _halt(t);
    if (!self)
        co_return;
    // The coroutine holds its own pointer to the transfer, which therefore stays valid even if it
    // left the map during the wait.
    t->status = TransferQueueStatus::error;
    t->backednError = std::move(error);
    _publishChange(key, t);
}

QCoro::Task<> TransferQueue::cancelTransfer(QString key)
{
    const FileTransferPtr t = transfer(key);
    if (!t)
        co_return;
    QPointer<TransferQueue> self(this);
    if (t->type() == FileTransferType::upload)
        uploadManager->cancel(*t);
    else
        co_await downloadManager->cancel(*t);
    if (!self)
        co_return;
    TransferMap map = *_transfers;
    map.remove(key);
    replaceMap(std::move(map));
    // The transfer is no longer in the map, so only its type is published and no transferChanged()
    // is emitted for the key.
    _publishChange(t->type());
}

QCoro::Task<> TransferQueue::pauseTransfer(QString key)
{
    const FileTransferPtr t = transfer(key);
    if (!t)
        co_return;
    QPointer<TransferQueue> self(this);
    // Set before the wait, so that readers already see the transfer as paused while the manager is
    // still stopping it.
    t->status = TransferQueueStatus::paused;
    co_await _halt(t);
    if (!self)
        co_return;
    _publishChange(key, t);
}

QCoro::Task<> TransferQueue::resumeTransfer(QString key, bool restart)
{
    const FileTransferPtr t = transfer(key);
    if (!t)
        co_return;
    QPointer<TransferQueue> self(this);
    t->status = TransferQueueStatus::inProgress;
    std::optional<QString> taskId;
    // An upload begins again from its first byte whatever `restart` says; a download continues its
    // partial file unless a restart is asked for.
    if (t->type() == FileTransferType::upload)
        taskId = uploadManager->restart(*t);
    else if (restart)
        taskId = co_await downloadManager->restart(*t);
    else
        taskId = co_await downloadManager->resume(*t);
    if (!self)
        co_return;
    t->taskId = taskId;
    _publishChange(key, t);
}

void TransferQueue::clearCompleted()
{
    TransferMap map = *_transfers;
    map.removeIf([](const FileTransfer &t) { return t.status == TransferQueueStatus::completed; });
    replaceMap(std::move(map));
    // Transfers of all three types may have gone. Two need only their notifications refreshed
    // here; the last call does the third, then tells the listeners and saves once for all.
    _updateNotification(FileTransferType::upload);
    _updateNotification(FileTransferType::download);
    _publishChange(FileTransferType::offline);
}

void TransferQueue::_publishChange(const QString &key, const FileTransferPtr &changed)
{
    // What _encoded keeps for this transfer dates from before the change, so it has to go before
    // the queue is persisted.
    _encoded.erase(changed);
    Q_EMIT transferChanged(key);
    _publishChange(changed->type());
}

void TransferQueue::_publishChange(FileTransferType type)
{
    // Every structural or status change: the notification of its kind, the
    // listeners, then the queue file.
    _updateNotification(type);
    notifyListeners();
    _persistQueue();
}

QCoro::Task<> TransferQueue::_halt(FileTransferPtr t)
{
    // Uploads do not resume in place (they are sent whole again), so their request
    // is dropped; downloads keep their partial file and task.
    if (t->type() == FileTransferType::upload)
        uploadManager->cancel(*t);
    else
        co_await downloadManager->pause(*t);
}
