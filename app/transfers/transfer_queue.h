#pragma once
// The one list of uploads and downloads: hands work to the managers, keeps each
// transfer's status and progress, keeps one notification per kind up to date and
// persists itself to "transfer-queue.json".
#include "core/local_storage.h"
#include "transfers/download_manager.h"
#include "transfers/file_transfer.h"
#include "transfers/queue_file_writer.h"
#include "transfers/upload_manager.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

class Notifier;

class TransferQueue : public QObject
{
    Q_OBJECT
public:
    /// The notifications service may come up later than the queue; it is looked up on use.
    using NotifierResolver = std::function<Notifier *()>;

    static constexpr int downloadNotificationId = 59658458;
    static constexpr int uploadNotificationId = 19648471;
    static constexpr int offlineNotificationId = 193148874;
    static constexpr int throttleMs = 350;
    /// Changes within this time share one write of the queue file.
    static constexpr int persistDelayMs = 50;
    static inline const char *const queueKey = "transfer-queue.json";

    TransferQueue(NotifierResolver notifications, DownloadManager *downloadManager, UploadManager *uploadManager,
                  LocalStorage *localStorage, QObject *parent = nullptr);
    /// Writes what is still pending (the app's exit path ends here).
    ~TransferQueue() override;

    /// Writes the pending state of the queue file now and waits until it is on disk.
    void flush();
    /// Writes of the queue file started so far.
    [[nodiscard]] int fileWrites() const { return _writer ? _writer->writes() : 0; }

    QCoro::Task<> addUpload(FileUpload upload);
    /// The transfer's key, or none when the download manager refused it.
    QCoro::Task<std::optional<QString>> addDownload(FileEntryPtr entry, QString destination,
                                                    FileTransferType type = FileTransferType::download);
    void updateProgress(const QString &key, const TransferProgress &progress);
    void completeTransfer(const QString &key, FileEntryPtr entry);
    QCoro::Task<> errorTransfer(QString key, BackendError error);
    QCoro::Task<> cancelTransfer(QString key);
    QCoro::Task<> pauseTransfer(QString key);
    QCoro::Task<> resumeTransfer(QString key, bool restart = false);
    void clearCompleted();

    /// The current map; a new one after every structural change.
    [[nodiscard]] TransferMapPtr transfers() const { return _transfers; }
    [[nodiscard]] FileTransferPtr transfer(const QString &key) const { return _transfers->value(key); }
    [[nodiscard]] bool isRestored() const { return _restored; }

    /// Milliseconds of a monotonic clock; replaceable by tests.
    std::function<qint64()> clock;

    static int notificationId(FileTransferType type);

Q_SIGNALS:
    /// Any change: a transfer's status, progress or error, or the map itself.
    void changed();
    /// The map was replaced (a transfer added or removed).
    void transfersReplaced();
    /// One transfer's status, progress or error changed in place.
    void transferChanged(const QString &key);
    /// Entries created by finished uploads.
    void uploadCompleted(FileEntryPtr entry);
    void restored();

private:
    struct LastProgressUpdate
    {
        std::optional<qint64> time;
        std::optional<TransferProgress> progress;
    };

    /// Transfers of `type` changed, or the map did.
    void _publishChange(FileTransferType type);
    /// The transfer under `key` changed (or joined the map).
    void _publishChange(const QString &key, const FileTransferPtr &changed);
    QCoro::Task<> _halt(FileTransferPtr t);
    QCoro::Task<> _restoreQueue();
    void _persistQueue();
    void _writeQueueFile();
    void _updateNotification(FileTransferType type, bool hideIfAllCompleted = false);
    void replaceMap(TransferMap map);
    void notifyListeners() { Q_EMIT changed(); }
    UploadCallback uploadCallback(const QString &key);
    DownloadCallback downloadCallback(const QString &key, FileEntryPtr entry);

    NotifierResolver notifications;
    DownloadManager *downloadManager;
    UploadManager *uploadManager;
    LocalStorage *localStorage;
    LastProgressUpdate lastProgressUpdate;
    TransferMapPtr _transfers;
    bool _restored = false;
    /// Restored uploads that were running: sent once more when their request is cut
    /// before any answer (see _restoreQueue).
    QSet<QString> _resendOnDrop;
    QTimer _persistTimer;
    std::unique_ptr<QueueFileWriter> _writer;
    /// Each transfer's member text in the queue file ("key":{...}), kept until the
    /// transfer changes, so that a write encodes only what changed.
    std::unordered_map<FileTransferPtr, QByteArray> _encoded;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
