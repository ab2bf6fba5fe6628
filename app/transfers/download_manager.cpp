/*
 * Starts downloads on a DownloadFacility and relays each task's signals to one callback per task
 * id. enqueue makes the id, stores the callback and has _observe connect a listener, which looks
 * the callback up at each signal and drops both callback and connections once the task has ended.
 * The callbacks and observers hashes are keyed by the same task id. pause, cancel and resume act
 * on the facility's task; restart, and resume for a task the facility no longer knows, go back
 * through enqueue under a new id.
 */
#include "transfers/download_manager.h"

#include "entries/file_entries_api.h"
#include "transfers/file_transfer.h"

#include <chrono>
#include <cmath>

qint64 uniqueMicros()
{
    static qint64 last = 0;
    const qint64 now = std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    // Two calls within one microsecond, or a clock set back, still give rising values: with last =
    // 1000 and now = 1000 the result is 1001.
    last = std::max(now, last + 1);
    return last;
}

DownloadManager::DownloadManager(FileEntriesApi *api, DownloadFacility *downloader)
    : api(api)
    , _downloader(downloader)
{
    if (!_downloader) {
        _downloader = new DownloadFacility();
        _ownsDownloader = true;
    }
}

DownloadManager::~DownloadManager()
{
    // Detached first because the listeners capture this, and a facility passed in by the caller
    // can outlive the manager and keep emitting.
    for (const auto &detach : std::as_const(observers))
        detach();
    if (_ownsDownloader)
        delete _downloader;
}

QCoro::Task<std::optional<QString>> DownloadManager::enqueue(FileEntry entry, QString destination,
                                                             DownloadCallback callback)
{
    // The suffix gives every download of the same entry its own id, so the facility holds them as
    // separate tasks. It forms the URL's fragment, which HTTP requests do not carry.
    const QString taskId = api->downloadUrl(QList<FileEntry>{entry}) + QLatin1Char('#') + QString::number(uniqueMicros());
    DownloadTask *task = _downloader->add(taskId, destination);
    if (!task)
        co_return std::nullopt;
    // An empty callback is not stored: the listener calls whatever it finds, and calling an empty
    // std::function throws.
    if (callback)
        callbacks.insert(taskId, std::move(callback));
    _observe(taskId, task);
    co_return taskId;
}

void DownloadManager::registerCallback(const QString &taskId, DownloadCallback callback)
{
    callbacks.insert(taskId, std::move(callback));
}

void DownloadManager::_observe(const QString &taskId, DownloadTask *task)
{
    // Without this, a second call for the same id would overwrite the handles of the first two
    // connections, which would go on firing.
    _stopObserving(taskId);
    QPointer<DownloadTask> watched(task);
    auto listener = [this, taskId, watched] {
        if (!watched)
            return;
        // Rounded, so a progress of 0.996 already reports 100 while the task is still running;
        // only the status tells completion.
        const int percentage = std::clamp(int(std::lround(watched->progress() * 100)), 0, 100);
        std::optional<DownloadTaskStatus> status;
        switch (watched->status()) {
        case DownloadTask::Status::queued:
        case DownloadTask::Status::downloading:
            status = DownloadTaskStatus::running;
            break;
        case DownloadTask::Status::completed:
            status = DownloadTaskStatus::complete;
            break;
        case DownloadTask::Status::failed:
            status = DownloadTaskStatus::failed;
            break;
        // The callback still runs for these two, with no status.
        case DownloadTask::Status::paused:
        case DownloadTask::Status::canceled:
            break;
        }
        if (auto it = callbacks.constFind(taskId); it != callbacks.constEnd()) {
            const DownloadCallback cb = *it; // the callback may replace the registration
            cb(status, percentage, taskId);
        }
        // Read again: the callback may have paused a failed task, which then stays watched.
        if (!watched)
            return;
        const auto now = watched->status();
        // Paused is left out, so a task resumed under the same id still reports to its callback.
        if (now == DownloadTask::Status::completed || now == DownloadTask::Status::failed
            || now == DownloadTask::Status::canceled) {
            callbacks.remove(taskId);
            _stopObserving(taskId);
        }
    };
    const auto onStatus = QObject::connect(task, &DownloadTask::statusChanged, task, listener);
    const auto onProgress = QObject::connect(task, &DownloadTask::progressChanged, task, listener);
    observers.insert(taskId, [onStatus, onProgress] {
        QObject::disconnect(onStatus);
        QObject::disconnect(onProgress);
    });
}

void DownloadManager::_stopObserving(const QString &taskId)
{
    const auto detach = observers.take(taskId);
    if (detach)
        detach();
}

QCoro::Task<> DownloadManager::pause(const FileTransfer &transfer)
{
    if (transfer.taskId && _downloader->task(*transfer.taskId))
        _downloader->pause(*transfer.taskId);
    co_return;
}

QCoro::Task<> DownloadManager::cancel(const FileTransfer &transfer)
{
    if (transfer.taskId && _downloader->task(*transfer.taskId)) {
        const QString id = *transfer.taskId;
        _downloader->cancel(id);
        _stopObserving(id);
    }
    co_return;
}

QCoro::Task<std::optional<QString>> DownloadManager::resume(const FileTransfer &transfer)
{
    if (!transfer.taskId)
        co_return std::nullopt;
    const QString oldId = *transfer.taskId;
    if (_downloader->task(oldId)) {
        _downloader->resume(oldId);
        co_return oldId;
    }
    const auto *download = dynamic_cast<const DownloadTransfer *>(&transfer);
    if (download && download->destination && download->fileEntry) {
        const DownloadCallback cb = callbacks.value(oldId);
        const FileEntry entry = *download->fileEntry;
        const QString destination = *download->destination;
        const std::optional<QString> newId = co_await enqueue(entry, destination, cb);
        // Dropped even when enqueue returned none. The new registration is unaffected, as its id
        // always differs.
        callbacks.remove(oldId);
        co_return newId;
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> DownloadManager::restart(const FileTransfer &transfer)
{
    const auto *download = dynamic_cast<const DownloadTransfer *>(&transfer);
    if (!transfer.taskId || !transfer.fileEntry || !download || !download->destination)
        co_return std::nullopt;
    const QString oldId = *transfer.taskId;
    // Read before the cancel, since a canceled status seen by the listener removes the callback.
    const DownloadCallback cb = callbacks.value(oldId);
    const FileEntry entry = *transfer.fileEntry;
    const QString destination = *download->destination;
    co_await cancel(transfer);
    const std::optional<QString> newId = co_await enqueue(entry, destination, cb);
    callbacks.remove(oldId);
    co_return newId;
}
