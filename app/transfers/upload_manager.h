#pragma once
// Sends local files to the backend as a multipart POST streamed from disk and
// reports progress, completion or failure to a callback bound to a task id.
#include "core/app_http_client.h"
#include "core/backend_error.h"
#include "core/lifetime.h"
#include "entries/file_entry.h"
#include "transfers/file_upload.h"
#include "transfers/streamed_upload.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QObject>
#include <QPointer>
#include <QString>
#include <coroutine>
#include <functional>
#include <optional>

class FileEntriesApi;
class FileTransfer;

enum class UploadTaskStatus { running, complete, failed };

/// (status, percentage or none, task id, created entry or none, error or none)
using UploadCallback = std::function<void(UploadTaskStatus, std::optional<int>, const QString &, FileEntryPtr,
                                          const std::optional<BackendError> &)>;

class UploadManager
{
public:
    /// Requests sent at the same time; later ones wait their turn (a folder of thousands
    /// of files would otherwise open as many files and connections at once).
    static constexpr int maxParallel = 4;

    explicit UploadManager(FileEntriesApi *api);
    /// Ends the running requests; their tasks end without a report.
    ~UploadManager();
    UploadManager(const UploadManager &) = delete;
    UploadManager &operator=(const UploadManager &) = delete;

    /// Starts the upload without waiting for it; reports (running, 0) before returning.
    /// `uploadKey` (with the file's size and time) names the upload to the backend, so
    /// that every attempt of one upload makes one entry at most.
    QString enqueue(const FileUpload &upload, UploadCallback callback = {}, const QString &uploadKey = {});
    void registerCallback(const QString &taskId, UploadCallback callback);
    /// Cancels the running request of the transfer's task; nothing when there is none.
    void cancel(const FileTransfer &transfer);
    /// Sends the whole file again under a new task id, carrying the callback over.
    QString restart(const FileTransfer &transfer);

    [[nodiscard]] bool hasCallback(const QString &taskId) const { return callbacks.contains(taskId); }
    [[nodiscard]] bool isRunning(const QString &taskId) const { return cancelTokens.contains(taskId); }
    /// The task waits for a sending turn (nothing of it is sent yet).
    [[nodiscard]] bool isWaiting(const QString &taskId) const { return _waitingIds.contains(taskId); }
    /// Called with the task id when a task that waited gets its turn.
    void setTurnListener(std::function<void(const QString &taskId)> listener) { _turnListener = std::move(listener); }

    /// The failure of an upload whose local file cannot be read.
    static QString unreadableFileMessage();
    static QString fileTooLargeMessage();

private:
    struct RequestEnd;
    struct Turn;
    void _endTurn();
    QCoro::Task<> _upload(QString taskId, FileUpload upload, QString uploadKey);

    FileEntriesApi *api;
    /// Kept connections, used again by the next request (they outlive the requests).
    UploadConnections _connections;
    QObject _requests; ///< parent of the running requests, so none outlives the manager
    QHash<QString, UploadCallback> callbacks;
    /// The running request of each task; aborting it is the cancel handle.
    QHash<QString, QPointer<StreamedUpload>> cancelTokens;
    /// The task waiting for each running request's end.
    QHash<StreamedUpload *, std::coroutine_handle<>> _waiting;
    /// Ended first in the destructor, which resumes the waiting tasks.
    Lifetime _lifetime;
    int _sending = 0;
    QList<std::coroutine_handle<>> _waitingTurns;
    /// Turns handed on and not yet taken (their task resumes from the event loop).
    QList<std::coroutine_handle<>> _turnsGiven;
    QSet<QString> _waitingIds;
    std::function<void(const QString &)> _turnListener;
};
