#include "transfers/upload_manager.h"

#include "core/localization.h"
#include "drive/file_entries_api.h"
#include "transfers/download_manager.h"
#include "transfers/file_transfer.h"

#include <QCoroNetworkReply>
#include <QFile>
#include <QHttpMultiPart>
#include <QLoggingCategory>
#include <QNetworkReply>
#include <QPointer>
#include <cmath>

Q_DECLARE_LOGGING_CATEGORY(lcTransfers)

UploadManager::UploadManager(FileEntriesApi *api)
    : api(api)
{
}

QString UploadManager::fileTooLargeMessage()
{
    return trans(QStringLiteral("آپلود با شکست مواجه شد حجم فایل زیاد است "));
}

QString UploadManager::enqueue(const FileUpload &upload, UploadCallback callback)
{
    const QString taskId = QString::number(uniqueMicros());
    if (callback)
        callbacks.insert(taskId, std::move(callback));
    _upload(taskId, upload);
    return taskId;
}

void UploadManager::registerCallback(const QString &taskId, UploadCallback callback)
{
    callbacks.insert(taskId, std::move(callback));
}

void UploadManager::cancel(const FileTransfer &transfer)
{
    if (!transfer.taskId)
        return;
    if (const CancelTokenPtr token = cancelTokens.take(*transfer.taskId))
        token->cancel();
}

QString UploadManager::restart(const FileTransfer &transfer)
{
    const auto *upload = dynamic_cast<const UploadTransfer *>(&transfer);
    if (!upload)
        return {};
    const std::optional<QString> oldId = transfer.taskId;
    const UploadCallback cb = oldId ? callbacks.value(*oldId) : UploadCallback();
    const QString newId = enqueue(upload->fileUpload, cb);
    if (oldId)
        callbacks.remove(*oldId);
    return newId;
}

static QByteArray quotedFileName(const QString &name)
{
    // A quote or line break in the name must not end the header parameter.
    QByteArray utf8 = name.toUtf8();
    utf8.replace('"', "%22").replace('\r', "").replace('\n', "");
    return '"' + utf8 + '"';
}

static QHttpPart textPart(const char *name, const QByteArray &value)
{
    QHttpPart part;
    part.setRawHeader("Content-Disposition", QByteArray("form-data; name=\"") + name + '"');
    part.setBody(value);
    return part;
}

QCoro::Task<> UploadManager::_upload(QString taskId, FileUpload upload)
{
    auto token = std::make_shared<CancelToken>();
    cancelTokens.insert(taskId, token);
    const UploadCallback callback = callbacks.value(taskId);
    auto report = [&callback, &taskId](UploadTaskStatus s, std::optional<int> p, FileEntryPtr entry,
                                       const std::optional<BackendError> &error) {
        if (callback)
            callback(s, p, taskId, std::move(entry), error);
    };
    report(UploadTaskStatus::running, 0, nullptr, std::nullopt);

    auto *file = new QFile(upload.path());
    if (!file->open(QIODevice::ReadOnly)) {
        // Not an HTTP failure: the task ends without a report.
        qCWarning(lcTransfers) << "cannot read" << upload.path() << file->errorString();
        delete file;
        if (cancelTokens.value(taskId) == token)
            cancelTokens.remove(taskId);
        co_return;
    }
    auto *multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    multiPart->append(textPart("parentId", upload.parentId().value_or(QString()).toUtf8()));
    multiPart->append(textPart("uploadType", "corvala"));
    QHttpPart filePart;
    filePart.setRawHeader("Content-Disposition",
                          "form-data; name=\"file\"; filename=" + quotedFileName(upload.fileName()));
    filePart.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/octet-stream"));
    filePart.setBodyDevice(file); // streamed from disk, never read whole
    file->setParent(multiPart);
    multiPart->append(filePart);

    AppHttpClient *client = api->client();
    QNetworkRequest request(QUrl(client->baseAddress() + QStringLiteral("/uploads")));
    for (const auto &[k, v] : client->authHeaders())
        request.setRawHeader(k, v);
    request.setRawHeader("Accept", "application/json");
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    QNetworkReply *reply = _nam.post(request, multiPart);
    multiPart->setParent(reply);
    token->attach(reply);

    int last = 0;
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply, [&report, &last](qint64 sent, qint64 total) {
        // Qt signals (0, 0) once the body is sent; that is not a step back to 0 %.
        if (total <= 0)
            return;
        const int p = int(std::lround(double(sent) * 100.0 / double(total)));
        if (p == last)
            return;
        last = p;
        report(UploadTaskStatus::running, p, nullptr, std::nullopt);
    });

    co_await reply;
    reply->deleteLater();
    if (cancelTokens.value(taskId) == token)
        cancelTokens.remove(taskId);

    if (token->isCancelled() || reply->error() == QNetworkReply::OperationCanceledError)
        co_return;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    if (reply->error() != QNetworkReply::NoError || status < 200 || status >= 300) {
        BackendError error = BackendError::fromTransport(reply->error(), status > 0, status, body,
                                                         redactedUri(reply->url()), false);
        if (status == 413 || status == 422)
            error.message = fileTooLargeMessage();
        report(UploadTaskStatus::failed, std::nullopt, nullptr, error);
        co_return;
    }
    FileEntryPtr entry;
    try {
        const Json json = body.trimmed().isEmpty() ? Json::object() : parseJson(body);
        if (json.is_object() && json.contains("fileEntry") && !json["fileEntry"].is_null())
            entry = std::make_shared<FileEntry>(FileEntry::fromJson(json["fileEntry"]));
    } catch (const std::exception &e) {
        qCWarning(lcTransfers) << "upload answer unreadable:" << e.what();
        co_return;
    }
    report(UploadTaskStatus::complete, 100, entry, std::nullopt);
    callbacks.remove(taskId);
}
