#pragma once
// Turns an entry and a local destination into a watched download and reports its
// progress to a callback bound to the download's task id.
#include "entries/file_entry.h"
#include "transfers/download_facility.h"

#include <QCoroTask>
#include <QHash>
#include <QString>
#include <functional>
#include <optional>

class FileEntriesApi;
class FileTransfer;

enum class DownloadTaskStatus { running, complete, failed };

/// (status or none, percentage 0..100, task id)
using DownloadCallback = std::function<void(std::optional<DownloadTaskStatus>, int, const QString &)>;

class DownloadManager
{
public:
    explicit DownloadManager(FileEntriesApi *api, DownloadFacility *downloader = nullptr);
    ~DownloadManager();
    DownloadManager(const DownloadManager &) = delete;
    DownloadManager &operator=(const DownloadManager &) = delete;

    /// Task id (the download address + "#" + microseconds), or none when the facility refuses.
    QCoro::Task<std::optional<QString>> enqueue(FileEntry entry, QString destination, DownloadCallback callback);
    void registerCallback(const QString &taskId, DownloadCallback callback);
    QCoro::Task<> pause(const FileTransfer &transfer);
    QCoro::Task<> cancel(const FileTransfer &transfer);
    QCoro::Task<std::optional<QString>> resume(const FileTransfer &transfer);
    QCoro::Task<std::optional<QString>> restart(const FileTransfer &transfer);

    [[nodiscard]] DownloadFacility *downloader() const { return _downloader; }
    [[nodiscard]] bool hasCallback(const QString &taskId) const { return callbacks.contains(taskId); }
    [[nodiscard]] bool isObserving(const QString &taskId) const { return observers.contains(taskId); }

private:
    void _observe(const QString &taskId, DownloadTask *task);
    void _stopObserving(const QString &taskId);

    FileEntriesApi *api;
    DownloadFacility *_downloader;
    bool _ownsDownloader = false;
    QHash<QString, DownloadCallback> callbacks;
    QHash<QString, std::function<void()>> observers;
};

/// Microseconds since the epoch, strictly increasing within the run.
qint64 uniqueMicros();
