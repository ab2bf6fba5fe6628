/*
 * Holds the transfer queue's records and their JSON form, and the ordered map that keeps them. The
 * two record types build on `commonJson()` and add their own fields, while the status helpers
 * translate between the enum and its stored names. `TransferMap` pairs a vector, which gives the
 * order, with a hash from key to position; each change to the vector has to be followed in the
 * hash, or lookups return the wrong transfer.
 */
#include "transfers/file_transfer.h"

#include <QFileInfo>
#include <QHashFunctions>
#include <QRandomGenerator>

// Filled in 32-bit words, so `bytes` must be a multiple of 4: 16 bytes are four words and give 32
// hex digits.
static QByteArray randomHex(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(raw.data()), bytes / 4);
    return raw.toHex();
}

QString transferStatusName(TransferQueueStatus s)
{
    switch (s) {
    case TransferQueueStatus::paused:
        return QStringLiteral("paused");
    case TransferQueueStatus::inProgress:
        return QStringLiteral("inProgress");
    case TransferQueueStatus::completed:
        return QStringLiteral("completed");
    case TransferQueueStatus::error:
        return QStringLiteral("error");
    }
    return QStringLiteral("inProgress");
}

// An absent value equals none of the names, so it ends in the last line together with "inProgress"
// and unknown text.
TransferQueueStatus transferStatusFromValue(const std::optional<QString> &value)
{
    if (value == QLatin1String("paused"))
        return TransferQueueStatus::paused;
    if (value == QLatin1String("completed"))
        return TransferQueueStatus::completed;
    if (value == QLatin1String("error"))
        return TransferQueueStatus::error;
    return TransferQueueStatus::inProgress;
}

QString transferTypeName(FileTransferType t)
{
    switch (t) {
    case FileTransferType::download:
        return QStringLiteral("download");
    case FileTransferType::upload:
        return QStringLiteral("upload");
    case FileTransferType::offline:
        return QStringLiteral("offline");
    }
    return QStringLiteral("download");
}

TransferProgress TransferProgress::of(qint64 total, std::optional<int> percentage)
{
    const int p = percentage.value_or(0);
    // `long double` avoids the overflow that multiplying a large total by the percentage in
    // integers could cause. The cast cuts off the fraction, so the remainder is rounded up: 50
    // percent of 1001 is 500 done and 501 left.
    const qint64 done = static_cast<qint64>(static_cast<long double>(p) / 100.0L * static_cast<long double>(total));
    return {p, total - done};
}

Json TransferProgress::toJson() const
{
    Json j = Json::object();
    j["percentage"] = percentage;
    j["bytesLeft"] = bytesLeft;
    return j;
}

size_t qHash(const TransferProgress &p, size_t seed) noexcept
{
    return (::qHash(p.percentage, seed) ^ ::qHash(p.bytesLeft, seed));
}

Json FileTransfer::commonJson() const
{
    Json j = Json::object();
    j["fileEntry"] = fileEntry ? fileEntry->toJson() : Json(nullptr);
    j["progress"] = progress.toJson();
    j["status"] = transferStatusName(status).toStdString();
    j["fingerprint"] = key().toStdString();
    // A placeholder that uploads overwrite in their own `toJson()`; downloads leave it null, so
    // their task id is not stored.
    j["taskId"] = nullptr;
    // The stored queue's key, misspelled in its format.
    j["backednError"] = backednError ? backednError->toJson() : Json(nullptr);
    // Left out altogether when unknown, unlike the entry and the error, which are written as null.
    if (userId)
        j["userId"] = *userId;
    return j;
}

UploadTransfer::UploadTransfer(FileUpload upload, std::optional<QString> key)
    : fileUpload(std::move(upload))
    , uploadKey(key && !key->isEmpty() ? *key : QString::fromLatin1(randomHex(16)))
{
    progress = TransferProgress::of(size(), 0);
}

Json UploadTransfer::toJson() const
{
    Json j = commonJson();
    j["taskId"] = taskId ? Json(taskId->toStdString()) : Json(nullptr);
    j["fileUpload"] = fileUpload.toJson();
    j["type"] = "upload";
    j["uploadKey"] = uploadKey.toStdString();
    return j;
}

DownloadTransfer::DownloadTransfer(FileEntryPtr entry, QString fingerprint, std::optional<QString> destination,
                                   FileTransferType type)
    : fingerprint(std::move(fingerprint))
    , destination(std::move(destination))
    , kind(type)
{
    // `progress` is computed from `size()`, which reads `fileEntry`, so the entry has to be
    // assigned first.
    fileEntry = std::move(entry);
    progress = TransferProgress::of(size(), 0);
}

qint64 DownloadTransfer::size() const
{
    // An entry without a known size counts as empty: the ring still follows the percentage.
    return fileEntry ? fileEntry->fileSize.value_or(0) : 0;
}

QString DownloadTransfer::displayName() const
{
    // Without an entry the last part of the destination path is shown, or an empty string when
    // there is no destination either.
    return fileEntry ? fileEntry->name : QFileInfo(destination.value_or(QString())).fileName();
}

Json DownloadTransfer::toJson() const
{
    Json j = commonJson();
    j["destination"] = destination ? Json(destination->toStdString()) : Json(nullptr);
    j["type"] = kind == FileTransferType::offline ? "offline" : "download";
    return j;
}

// The same path always gives the same key, so two downloads to one destination share a place in
// the queue. "/a" becomes "L2E=".
QString downloadKey(const QString &destination)
{
    return QString::fromLatin1(destination.toUtf8().toBase64());
}

FileTransferPtr TransferMap::value(const QString &key) const
{
    const qsizetype i = indexOf(key);
    return i < 0 ? nullptr : _items[size_t(i)].second;
}

void TransferMap::insert(const QString &key, FileTransferPtr transfer)
{
    const qsizetype i = indexOf(key);
    if (i >= 0) {
        _items[size_t(i)].second = std::move(transfer);
        return;
    }
    // The size before the append is the position the new item will get, so this line has to stay
    // ahead of `emplace_back`.
    _index.insert(key, qsizetype(_items.size()));
    _items.emplace_back(key, std::move(transfer));
}

void TransferMap::remove(const QString &key)
{
    const qsizetype i = indexOf(key);
    if (i < 0)
        return;
    // Done before the erase, as `key` may refer to the string inside the very item being erased.
    _index.remove(key);
    _items.erase(_items.begin() + i);
    // Everything behind the gap moves up by one: removing b from a, b, c, d takes c from 2 to 1
    // and d from 3 to 2, while a keeps its entry.
    reindexFrom(size_t(i));
}

// From 0 the hash is rebuilt from nothing, which `removeIf()` relies on because it does not note
// which keys it dropped. From a later position old entries stay, so the caller must already have
// taken out the removed key.
void TransferMap::reindexFrom(size_t from)
{
    if (from == 0)
        _index.clear();
    for (size_t i = from; i < _items.size(); ++i)
        _index.insert(_items[i].first, qsizetype(i));
}
