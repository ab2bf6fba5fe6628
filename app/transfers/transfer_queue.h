#pragma once
// The one list of uploads and downloads: hands work to the managers, keeps each
// transfer's status and progress, keeps one notification per kind up to date and
// persists itself to "transfer-queue.json".
#include "core/lifetime.h"
#include "core/local_storage.h"
#include "transfers/download_manager.h"
#include "transfers/file_transfer.h"
#include "transfers/queue_file_writer.h"
#include "transfers/upload_intake.h"
#include "transfers/upload_manager.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <array>
#include <coroutine>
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

    /// The queue of one signed-in account at a time (the app's): each transfer is run,
    /// shown and counted only while the account it was queued for is signed in.
    struct PerAccount
    {
        /// Signed in at start; also the owner of stored transfers that name none.
        std::optional<qint64> signedIn;
    };

    TransferQueue(NotifierResolver notifications, DownloadManager *downloadManager, UploadManager *uploadManager,
                  LocalStorage *localStorage, QObject *parent = nullptr);
    TransferQueue(NotifierResolver notifications, DownloadManager *downloadManager, UploadManager *uploadManager,
                  LocalStorage *localStorage, PerAccount account, QObject *parent = nullptr);
    /// Writes what is still pending (the app's exit path ends here).
    ~TransferQueue() override;

    /// Writes the pending state of the queue file now and waits until it is on disk.
    void flush();
    /// Writes of the queue file started so far.
    [[nodiscard]] int fileWrites() const { return _writer ? _writer->writes() : 0; }

    /// The same file to the same folder again while its upload is unfinished goes on
    /// with that upload (resumed if it was paused or failed) instead of a second one.
    /// The request starts once the queue file that names the upload is on disk.
    QCoro::Task<> addUpload(FileUpload upload);
    /// Local paths as the user handed them over (picker, drop, a later start): through
    /// the one intake (repeats removed, files queued, folders recreated in the drive
    /// through the entries API, the rest skipped and said with uploadsSkipped).
    QCoro::Task<uploadintake::Plan> addUploads(QStringList paths, std::optional<QString> parentId);
    /// The API that recreates handed-over folders in the drive (none: folders are skipped).
    void setEntriesApi(FileEntriesApi *api) { _entriesApi = api; }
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
    /// Another account signed in (none: signed out). The last one's transfers are held:
    /// running ones stop, all stay in the queue file untouched and leave the map; the
    /// new account's held ones come back as they were, running ones going on.
    QCoro::Task<> setAccount(std::optional<qint64> userId);
    /// Transfers of other accounts, kept aside.
    [[nodiscard]] qsizetype heldCount() const { return qsizetype(_held.size()); }

    /// The current map; a new one after every structural change.
    [[nodiscard]] TransferMapPtr transfers() const { return _transfers; }
    [[nodiscard]] FileTransferPtr transfer(const QString &key) const { return _transfers->value(key); }
    [[nodiscard]] bool isRestored() const { return _restored; }
    /// The transfer is in progress but waits its turn: nothing of it moves yet.
    [[nodiscard]] bool isWaiting(const QString &key) const;

    /// Milliseconds of a monotonic clock; replaceable by tests.
    std::function<qint64()> clock;

    static int notificationId(FileTransferType type);

Q_SIGNALS:
    /// Any change: a transfer's status, progress or error, or the map itself.
    void changed();
    /// The map was replaced (a transfer removed, or put in another's place).
    void transfersReplaced();
    /// A transfer joined the end of the map under a new key.
    void transferAdded(const QString &key);
    /// One transfer's status, progress or error changed in place.
    void transferChanged(const QString &key);
    /// Entries created by finished uploads.
    void uploadCompleted(FileEntryPtr entry);
    void restored();
    /// Handed-over paths that were not uploaded, in a sentence for the user.
    void uploadsSkipped(const QString &message);

private:
    /// One kind's share of the queue, kept as transfers change: the notification of
    /// a kind costs the same whatever the length of the queue.
    struct Tally
    {
        qsizetype all = 0;
        qsizetype active = 0; ///< not completed
        qsizetype paused = 0;
        qsizetype failed = 0;
        qint64 bytesLeft = 0; ///< of the active ones
    };
    struct Counted
    {
        FileTransferType type;
        TransferQueueStatus status;
        qint64 bytesLeft;
    };
    /// Brings the transfer's share of its kind's tally up to date.
    void _count(const FileTransfer &t);
    void _uncount(const FileTransfer &t);
    /// The map to change: this one while nobody else holds it, else a copy that replaces it.
    TransferMap &_editMap();
    /// Puts the transfer under the key (replacing what was there), counts it and says so.
    void _insert(const QString &key, FileTransferPtr t);
    /// Waits until a queue file holding the present map is on disk; false when the queue ended meanwhile.
    QCoro::Task<bool> _onDisk();
    struct DiskWait;
    void _written(quint64 number);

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
    TransferQueue(NotifierResolver notifications, DownloadManager *downloadManager, UploadManager *uploadManager,
                  LocalStorage *localStorage, std::optional<PerAccount> account, QObject *parent);
    /// Hands a restored download (not yet known to its manager) or upload over to its manager.
    QCoro::Task<> _startRestored(QString key, FileTransferPtr t);
    [[nodiscard]] bool _ours(const FileTransfer &t) const { return !_perAccount || t.userId == _account; }
    void _persistQueue();
    void _writeQueueFile();
    void _updateNotification(FileTransferType type, bool hideIfAllCompleted = false);
    void notifyListeners() { Q_EMIT changed(); }
    UploadCallback uploadCallback(const QString &key);
    DownloadCallback downloadCallback(const QString &key, FileEntryPtr entry);

    NotifierResolver notifications;
    DownloadManager *downloadManager;
    UploadManager *uploadManager;
    LocalStorage *localStorage;
    FileEntriesApi *_entriesApi = nullptr;
    /// The key of each upload task, for the manager's word that a task got its turn.
    QHash<QString, QString> _uploadKeyOfTask;
    void _setUploadTask(const QString &key, FileTransfer &t, const QString &taskId);
    LastProgressUpdate lastProgressUpdate;
    std::shared_ptr<TransferMap> _transfers;
    std::array<Tally, 3> _tallies;
    std::unordered_map<const FileTransfer *, Counted> _counted;
    /// Queue-file texts handed to the writer, and the newest of them on disk.
    quint64 _submitted = 0;
    quint64 _onDiskNumber = 0;
    bool _writeSoon = false;
    std::vector<std::pair<quint64, std::coroutine_handle<>>> _diskWaiters;
    bool _restored = false;
    /// Restored uploads that were running: sent once more when their request is cut
    /// before any answer (see _restoreQueue).
    QSet<QString> _resendOnDrop;
    QTimer _persistTimer;
    std::unique_ptr<QueueFileWriter> _writer;
    /// Each transfer's member text in the queue file ("key":{...}), kept until the
    /// transfer changes, so that a write encodes only what changed.
    std::unordered_map<FileTransferPtr, QByteArray> _encoded;
    bool _perAccount = false;
    std::optional<qint64> _account;
    struct Held
    {
        QString key;
        FileTransferPtr transfer;
        /// Restored from the file and never handed to a manager in this run.
        bool fresh = false;
    };
    /// Other accounts' transfers in the order they were queued.
    std::vector<Held> _held;
    Lifetime _lifetime;
};
