#include "transfers/upload_manager.h"

#include "core/localization.h"
#include "entries/file_entries_api.h"
#include "transfers/download_manager.h"
#include "transfers/file_transfer.h"
#include "transfers/transfers_log.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <cmath>

UploadManager::UploadManager(FileEntriesApi *api)
    : api(api)
{
}

/// Waits for a request's end. The task goes on from the event loop, not from
/// inside the socket's signal; the manager's destructor resumes it at once.
struct UploadManager::RequestEnd
{
    UploadManager *manager;
    StreamedUpload *request;

    // A request that has already ended does not suspend the task, so nothing is entered in
    // _waiting for it.
    bool await_ready() const noexcept { return request->isFinished(); }
    void await_suspend(std::coroutine_handle<> task)
    {
        // Whoever takes the handle out of _waiting resumes it, the queued handler or the
        // destructor. A coroutine handle must not be resumed twice for one suspension.
        manager->_waiting.insert(request, task);
        QObject::connect(
            request, &StreamedUpload::finished, request,
            [m = manager, r = request] {
                if (const std::coroutine_handle<> waiting = m->_waiting.take(r))
                    waiting.resume();
            },
            Qt::QueuedConnection);
    }
    void await_resume() const noexcept {}
};

/// Waits for one of the manager's sending turns.
/// Holds plain pointers only: GCC 12 destroys the temporaries of a co_await
/// expression twice, so the awaiter owns nothing.
struct UploadManager::Turn
{
    UploadManager *manager;
    const Lifetime::Watch *alive;

    bool await_ready() const noexcept { return !*alive || manager->_sending < maxParallel; }
    void await_suspend(std::coroutine_handle<> task) { manager->_waitingTurns.append(task); }
    void await_resume() const noexcept
    {
        if (*alive)
            ++manager->_sending;
    }
};

void UploadManager::_endTurn()
{
    --_sending;
    if (_waitingTurns.isEmpty())
        return;
    // The next waiting upload goes on from the event loop, not from inside this one's end.
    const std::coroutine_handle<> next = _waitingTurns.takeFirst();
    ++_sending; // held for it until it runs
    _turnsGiven.append(next);
    QMetaObject::invokeMethod(
        &_requests,
        [this, next] {
            if (_turnsGiven.removeOne(next)) {
                --_sending; // taken again by its await_resume
                next.resume();
            }
        },
        Qt::QueuedConnection);
}

UploadManager::~UploadManager()
{
    // The requests are deleted with the manager, and a queued resumption with
    // them: the waiting tasks resume here, while the manager is whole, and end.
    _lifetime.end();
    for (const std::coroutine_handle<> &task : std::exchange(_waitingTurns, {}) + std::exchange(_turnsGiven, {}))
        task.resume();
    cancelTokens.clear();
    while (!_waiting.isEmpty()) {
        const auto it = _waiting.constBegin();
        StreamedUpload *request = it.key();
        const std::coroutine_handle<> task = it.value();
        _waiting.remove(request);
        request->abort();
        task.resume();
    }
}

QString UploadManager::unreadableFileMessage()
{
    return trans(QStringLiteral("فایل قابل خواندن نیست."));
}

QString UploadManager::fileTooLargeMessage()
{
    return trans(QStringLiteral("آپلود با شکست مواجه شد حجم فایل زیاد است "));
}

QString UploadManager::enqueue(const FileUpload &upload, UploadCallback callback, const QString &uploadKey)
{
    const QString taskId = QString::number(uniqueMicros());
    if (callback)
        callbacks.insert(taskId, std::move(callback));
    _upload(taskId, upload, uploadKey);
    return taskId;
}

// A running _upload keeps the copy it took at its start; the entry stored here is what restart
// reads.
void UploadManager::registerCallback(const QString &taskId, UploadCallback callback)
{
    callbacks.insert(taskId, std::move(callback));
}

void UploadManager::cancel(const FileTransfer &transfer)
{
    if (!transfer.taskId)
        return;
    // Taking the token makes isRunning false at once. The entry in callbacks stays, so the
    // transfer can still be restarted.
    if (const QPointer<StreamedUpload> request = cancelTokens.take(*transfer.taskId))
        request->abort();
}

QString UploadManager::restart(const FileTransfer &transfer)
{
    const auto *upload = dynamic_cast<const UploadTransfer *>(&transfer);
    if (!upload)
        return {};
    const std::optional<QString> oldId = transfer.taskId;
    const UploadCallback cb = oldId ? callbacks.value(*oldId) : UploadCallback();
    const QString newId = enqueue(upload->fileUpload, cb, upload->uploadKey);
    if (oldId)
        callbacks.remove(*oldId);
    return newId;
}

QCoro::Task<> UploadManager::_upload(QString taskId, FileUpload upload, QString uploadKey)
{
    const Lifetime::Watch alive = _lifetime.watch();
    const UploadCallback callback = callbacks.value(taskId);
    auto report = [&callback, &taskId](UploadTaskStatus s, std::optional<int> p, FileEntryPtr entry,
                                       const std::optional<BackendError> &error) {
        if (callback)
            callback(s, p, taskId, std::move(entry), error);
    };

    AppHttpClient *client = api->client();
    StreamedUpload::Headers headers;
    for (const auto &[k, v] : client->authHeaders())
        headers.append({k, v});
    headers.append({QByteArray("Accept"), QByteArray("application/json")});
    if (!uploadKey.isEmpty()) {
        // The file's size and time are part of the key: a file changed between two
        // attempts is a new upload, not the one the backend may already hold.
        const QFileInfo file(upload.path());
        headers.append({QByteArray("Idempotency-Key"),
                        uploadKey.toLatin1() + '.' + QByteArray::number(file.size()) + '.'
                            + QByteArray::number(file.lastModified().toMSecsSinceEpoch())});
    }
    auto *request = new StreamedUpload(
        QUrl(client->baseAddress() + QStringLiteral("/uploads")), std::move(headers),
        {{"parentId", upload.parentId().value_or(QString()).toUtf8()}, {"uploadType", "corvala"}}, "file",
        upload.path(), upload.fileName(), "application/octet-stream", &_requests);
    request->reuseConnections(&_connections);
    cancelTokens.insert(taskId, request);
    report(UploadTaskStatus::running, 0, nullptr, std::nullopt);

    // A cancel while it waits aborts the request before it starts (it then ends at once).
    const QPointer<StreamedUpload> guard(request);
    const bool waits = _sending >= maxParallel;
    if (waits)
        _waitingIds.insert(taskId);
    co_await Turn{this, &alive};
    if (!alive)
        co_return;
    _waitingIds.remove(taskId);
    if (waits && guard && _turnListener)
        _turnListener(taskId);
    if (!guard)
        co_return;
    struct TurnEnd
    {
        UploadManager *m;
        Lifetime::Watch alive;
        ~TurnEnd()
        {
            if (alive)
                m->_endTurn();
        }
    } turnEnd{this, alive};

    if (!request->start()) {
        // Not an HTTP failure, but a failure all the same: ending without a report
        // would leave the transfer "in progress" with nothing running.
        qCWarning(lcTransfers) << "cannot read" << upload.path() << request->fileErrorString();
        if (cancelTokens.value(taskId) == request)
            cancelTokens.remove(taskId);
        delete request;
        report(UploadTaskStatus::failed, std::nullopt, nullptr, BackendError(unreadableFileMessage()));
        co_return;
    }

    int last = 0;
    QObject::connect(request, &StreamedUpload::uploadProgress, request, [&report, &last](qint64 sent, qint64 total) {
        const int p = total > 0 ? int(std::lround(double(sent) * 100.0 / double(total))) : 0;
        if (p == last)
            return;
        last = p;
        report(UploadTaskStatus::running, p, nullptr, std::nullopt);
    });

    co_await RequestEnd{this, request};
    request->deleteLater();
    if (cancelTokens.value(taskId) == request)
        cancelTokens.remove(taskId);

    if (!alive || request->error() == QNetworkReply::OperationCanceledError)
        co_return;
    const int status = request->status();
    const QByteArray body = request->body();
    if (request->error() != QNetworkReply::NoError || status < 200 || status >= 300) {
        // A whole answer with an error status is an HTTP failure like any other.
        const QNetworkReply::NetworkError error =
            request->error() != QNetworkReply::NoError ? request->error() : QNetworkReply::UnknownContentError;
        BackendError e = BackendError::fromTransport(error, status > 0, status, body,
                                                     redactedUri(request->url()), false);
        if (status == 413 || status == 422)
            e.message = fileTooLargeMessage();
        report(UploadTaskStatus::failed, std::nullopt, nullptr, e);
        co_return;
    }
    FileEntryPtr entry;
    try {
        const Json json = body.trimmed().isEmpty() ? Json::object() : parseJson(body);
        if (json.is_object() && json.contains("fileEntry") && !json["fileEntry"].is_null())
            entry = std::make_shared<FileEntry>(FileEntry::fromJson(json["fileEntry"]));
    } catch (const std::exception &e) {
        // Whether the file arrived cannot be told: a failure the user can retry.
        qCWarning(lcTransfers) << "upload answer unreadable:" << e.what();
        report(UploadTaskStatus::failed, std::nullopt, nullptr, BackendError(BackendError::unknownMessage));
        co_return;
    }
    report(UploadTaskStatus::complete, 100, entry, std::nullopt);
    callbacks.remove(taskId);
}
