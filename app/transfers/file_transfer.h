#pragma once
// The records of the transfer queue: one per upload or download.
#include "core/backend_error.h"
#include "entries/file_entry.h"
#include "transfers/file_upload.h"

#include <QHash>
#include <QMetaType>
#include <QString>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

enum class TransferQueueStatus { paused, inProgress, completed, error };
QString transferStatusName(TransferQueueStatus s);
/// "paused", "completed", "error"; anything else (none included) is inProgress.
TransferQueueStatus transferStatusFromValue(const std::optional<QString> &value);

enum class FileTransferType { download, upload, offline };
QString transferTypeName(FileTransferType t);

struct TransferProgress
{
    int percentage = 0;
    qint64 bytesLeft = 0;

    TransferProgress() = default;
    TransferProgress(int percentage, qint64 bytesLeft)
        : percentage(percentage)
        , bytesLeft(bytesLeft)
    {
    }
    /// bytesLeft = total - floor(p / 100 * total).
    static TransferProgress of(qint64 total, std::optional<int> percentage);
    [[nodiscard]] Json toJson() const;
    bool operator==(const TransferProgress &) const = default;
};
size_t qHash(const TransferProgress &p, size_t seed = 0) noexcept;

class FileTransfer
{
public:
    virtual ~FileTransfer() = default;

    /// A download: the entry being fetched; an upload: the created entry once done.
    FileEntryPtr fileEntry;
    TransferProgress progress;
    /// Spelled as its key in the stored queue file "transfer-queue.json".
    std::optional<BackendError> backednError;
    TransferQueueStatus status = TransferQueueStatus::inProgress;
    std::optional<QString> taskId;
    /// The account it was queued for ("userId" in the queue file): only that account's
    /// token may send it.
    std::optional<qint64> userId;

    [[nodiscard]] virtual FileTransferType type() const = 0;
    [[nodiscard]] virtual qint64 size() const = 0;
    [[nodiscard]] virtual QString displayName() const = 0;
    [[nodiscard]] virtual QString key() const = 0;
    /// The transfer's object in the queue file.
    [[nodiscard]] virtual Json toJson() const = 0;

protected:
    [[nodiscard]] Json commonJson() const;
};
using FileTransferPtr = std::shared_ptr<FileTransfer>;

class UploadTransfer : public FileTransfer
{
public:
    /// `uploadKey` none: a new one (a new upload, not an attempt of an earlier one).
    explicit UploadTransfer(FileUpload upload, std::optional<QString> uploadKey = std::nullopt);
    FileUpload fileUpload;
    /// Names this upload to the backend in every attempt ("Idempotency-Key"), so that a
    /// request sent again after its answer was lost (a kill, a cut) makes no second entry.
    /// Stored in the queue file as "uploadKey".
    QString uploadKey;

    [[nodiscard]] FileTransferType type() const override { return FileTransferType::upload; }
    [[nodiscard]] qint64 size() const override { return fileUpload.sizeBytes(); }
    [[nodiscard]] QString displayName() const override { return fileUpload.fileName(); }
    [[nodiscard]] QString key() const override { return fileUpload.fingerprint().value_or(QString()); }
    [[nodiscard]] Json toJson() const override;
};

class DownloadTransfer : public FileTransfer
{
public:
    DownloadTransfer(FileEntryPtr entry, QString fingerprint, std::optional<QString> destination,
                     FileTransferType type);
    QString fingerprint;
    std::optional<QString> destination;
    FileTransferType kind;

    [[nodiscard]] FileTransferType type() const override { return kind; }
    [[nodiscard]] qint64 size() const override;
    [[nodiscard]] QString displayName() const override;
    [[nodiscard]] QString key() const override { return fingerprint; }
    [[nodiscard]] Json toJson() const override;
};

/// Queue key of a download: Base64 of the destination path's UTF-8 bytes.
QString downloadKey(const QString &destination);

/// Transfers by key in insertion order. The queue replaces it on every structural
/// change while anyone else holds it, and changes it in place otherwise.
class TransferMap
{
public:
    [[nodiscard]] FileTransferPtr value(const QString &key) const;
    [[nodiscard]] bool contains(const QString &key) const { return indexOf(key) >= 0; }
    /// A known key keeps its place and gets the new transfer.
    void insert(const QString &key, FileTransferPtr transfer);
    void remove(const QString &key);
    [[nodiscard]] qsizetype size() const { return qsizetype(_items.size()); }
    [[nodiscard]] qsizetype indexOf(const QString &key) const { return _index.value(key, -1); }
    [[nodiscard]] bool isEmpty() const { return _items.empty(); }
    [[nodiscard]] const std::vector<std::pair<QString, FileTransferPtr>> &items() const { return _items; }
    template<class Pred>
    void removeIf(Pred pred)
    {
        std::erase_if(_items, [&](const auto &kv) { return pred(*kv.second); });
        reindexFrom(0);
    }

private:
    void reindexFrom(size_t from);
    std::vector<std::pair<QString, FileTransferPtr>> _items;
    /// Position of each key in _items: lookups stay constant as the queue grows.
    QHash<QString, qsizetype> _index;
};
using TransferMapPtr = std::shared_ptr<const TransferMap>;

Q_DECLARE_METATYPE(FileEntryPtr)
