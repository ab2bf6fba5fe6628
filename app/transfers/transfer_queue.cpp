/*
 * Keeps the list of uploads and downloads in step with the two managers that do the work, and
 * passes changes on to the transfers screen, the notifications and the queue file. A transfer
 * enters through addUpload or addDownload; its manager then reports through a callback bound to
 * the transfer's key, which leads to updateProgress, completeTransfer or errorTransfer. Status
 * changes end in _publishChange, while progress takes a shorter, throttled way that asks for no
 * write. Coroutines that use the queue again after a wait first check that it still exists and,
 * where it matters, that the key still names the same transfer. setAccount swaps the whole map
 * when another user signs in.
 */
#include "transfers/transfer_queue.h"

#include "core/notifier.h"
#include "transfers/download_facility.h"
#include "transfers/transfers_log.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcTransfers, "abrinak.transfers")

static qint64 monotonicMs()
{
    // Started by the first call, so the values count from then and only differences between them
    // mean anything. Being monotonic, it keeps the progress throttle right when the system clock
    // is changed.
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

// The empty optional leaves _perAccount false, so setAccount() returns at once and nothing is ever
// held back for another user.
TransferQueue::TransferQueue(NotifierResolver notifications, DownloadManager *downloadManager,
                             UploadManager *uploadManager, LocalStorage *localStorage, QObject *parent)
    : TransferQueue(std::move(notifications), downloadManager, uploadManager, localStorage,
                    std::optional<PerAccount>(), parent)
{
}

// Passing an account turns per-account mode on even when its signedIn is empty: "nobody signed in"
// is a state of its own, different from not separating accounts.
TransferQueue::TransferQueue(NotifierResolver notifications, DownloadManager *downloadManager,
                             UploadManager *uploadManager, LocalStorage *localStorage, PerAccount account,
                             QObject *parent)
    : TransferQueue(std::move(notifications), downloadManager, uploadManager, localStorage,
                    std::optional<PerAccount>(account), parent)
{
}

TransferQueue::TransferQueue(NotifierResolver notifications, DownloadManager *downloadManager,
                             UploadManager *uploadManager, LocalStorage *localStorage,
                             std::optional<PerAccount> account, QObject *parent)
    : QObject(parent)
    , clock(monotonicMs)
    , notifications(std::move(notifications))
    , downloadManager(downloadManager)
    , uploadManager(uploadManager)
    , localStorage(localStorage)
    , _transfers(std::make_shared<TransferMap>())
    , _perAccount(account.has_value())
    , _account(account ? account->signedIn : std::nullopt)
{
    _onDiskNumber = 0;
    // The upload manager names only its task, so _uploadKeyOfTask leads back to the transfer. A
    // task that is no longer in that index gives an empty key and is ignored.
    if (uploadManager)
        uploadManager->setTurnListener([this](const QString &taskId) {
            const QString key = _uploadKeyOfTask.value(taskId);
            if (!key.isEmpty() && transfer(key))
                Q_EMIT transferChanged(key);
        });
    // Single shot: one start leads to one write of the queue file, persistDelayMs later.
    _persistTimer.setSingleShot(true);
    _persistTimer.setInterval(persistDelayMs);
    connect(&_persistTimer, &QTimer::timeout, this, &TransferQueue::_writeQueueFile);
    _restoreQueue();
}

TransferQueue::~TransferQueue()
{
    // Must come before the waiting uploads are resumed below: addUpload() then finds its watch
    // ended and returns, instead of enqueueing through a queue that is being destroyed.
    _lifetime.end();
    flush();
    // Uploads waiting for the queue file end here, seeing the queue gone.
    for (const auto &[number, waiting] : std::exchange(_diskWaiters, {}))
        waiting.resume();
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
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new type is not handled.
    return downloadNotificationId;
}

// Each edit of the present map should ask for it here again. A reference kept from an earlier call
// may belong to a map that has since been handed to a reader or replaced.
TransferMap &TransferQueue::_editMap()
{
    // Whoever holds the present map (the transfers screen's rows) keeps it as it is.
    if (_transfers.use_count() > 1)
        _transfers = std::make_shared<TransferMap>(*_transfers);
    return *_transfers;
}

void TransferQueue::_insert(const QString &key, FileTransferPtr t)
{
    TransferMap &map = _editMap();
    // A transfer replaced under its key must leave the tallies first. They are kept per transfer
    // object, not per key, so the old one would otherwise be counted for good.
    const FileTransferPtr old = map.value(key);
    if (old)
        _uncount(*old);
    // Has to happen before the move on the next line, which leaves t empty.
    _count(*t);
    map.insert(key, std::move(t));
    if (old)
        Q_EMIT transfersReplaced();
    else
        Q_EMIT transferAdded(key);
}

// Safe to repeat after any change, because the earlier count is taken back first. If a running
// upload was counted with 100 bytes left and now has 40, _uncount removes 100, 40 is added, and
// the total falls by 60. A completed transfer adds to `all` only.
void TransferQueue::_count(const FileTransfer &t)
{
    _uncount(t);
    const bool active = t.status != TransferQueueStatus::completed;
    Tally &tally = _tallies[size_t(t.type())];
    ++tally.all;
    if (active) {
        ++tally.active;
        tally.paused += t.status == TransferQueueStatus::paused;
        tally.failed += t.status == TransferQueueStatus::error;
        tally.bytesLeft += t.progress.bytesLeft;
    }
    // The values are remembered as counted, since status and bytes left may have changed by the
    // time they are taken back.
    _counted.emplace(&t, Counted{t.type(), t.status, t.progress.bytesLeft});
}

void TransferQueue::_uncount(const FileTransfer &t)
{
    // A transfer that was never counted, or was already taken back, changes nothing.
    const auto it = _counted.find(&t);
    if (it == _counted.end())
        return;
    const Counted c = it->second;
    _counted.erase(it);
    Tally &tally = _tallies[size_t(c.type)];
    --tally.all;
    if (c.status != TransferQueueStatus::completed) {
        --tally.active;
        tally.paused -= c.status == TransferQueueStatus::paused;
        tally.failed -= c.status == TransferQueueStatus::error;
        tally.bytesLeft -= c.bytesLeft;
    }
}

UploadCallback TransferQueue::uploadCallback(const QString &key)
{
    // The callback is bound to the key, not to a task, so it also serves a later task of the same
    // transfer. The watch travels with it and turns reports into no-ops once the queue is gone.
    const Lifetime::Watch alive = _lifetime.watch();
    return [this, alive, key](UploadTaskStatus status, std::optional<int> percentage, const QString &, FileEntryPtr entry,
                             const std::optional<BackendError> &error) {
        if (!alive)
            return;
        switch (status) {
        case UploadTaskStatus::complete:
            completeTransfer(key, entry);
            break;
        case UploadTaskStatus::running: {
            const FileTransferPtr t = transfer(key);
            // The 0 for a missing transfer has no effect: updateProgress() looks the key up again
            // and returns.
            updateProgress(key, TransferProgress::of(t ? t->size() : 0, percentage));
            break;
        }
        case UploadTaskStatus::failed:
            // remove() is reached only for a lost connection and succeeds once per mark, so the
            // key gets one silent resend. The next drop shows as an error unless the key was
            // marked again.
            if (error && error->noInternet && _resendOnDrop.remove(key)) {
                // Not from within the manager's own report.
                QTimer::singleShot(0, this, [this, alive, key] {
                    if (alive)
                        resumeTransfer(key);
                });
                break;
            }
            errorTransfer(key, error.value_or(BackendError()));
            break;
        }
    };
}

DownloadCallback TransferQueue::downloadCallback(const QString &key, FileEntryPtr entry)
{
    const Lifetime::Watch alive = _lifetime.watch();
    return [this, alive, key, entry](std::optional<DownloadTaskStatus> status, int percentage, const QString &taskId) {
        if (!alive || !status)
            return;
        switch (*status) {
        case DownloadTaskStatus::complete:
            completeTransfer(key, entry);
            break;
        case DownloadTaskStatus::running: {
            const FileTransferPtr t = transfer(key);
            updateProgress(key, TransferProgress::of(t ? t->size() : 0, percentage));
            break;
        }
        case DownloadTaskStatus::failed: {
            // A full or unwritable disk says so, and where; anything else is the usual download-failed text.
            const DownloadTask *task = downloadManager->downloader() ? downloadManager->downloader()->task(taskId)
                                                                     : nullptr;
            // The task may be gone already, or the downloader missing; both lead to the usual
            // text.
            const QString disk = task ? task->diskFailure() : QString();
            errorTransfer(key, BackendError(disk.isEmpty() ? QStringLiteral("File download failed") : disk));
            break;
        }
        }
    };
}

QCoro::Task<> TransferQueue::addUpload(FileUpload upload)
{
    if (!upload.fingerprint())
        co_return;
    // The fingerprint is the key, which is how the same upload asked for twice is recognised. An
    // upload without one is not taken at all.
    const QString key = *upload.fingerprint();
    const auto earlier = std::dynamic_pointer_cast<UploadTransfer>(transfer(key));
    if (earlier && earlier->fileUpload.path() == upload.path() && earlier->fileUpload.parentId() == upload.parentId()) {
        // The same upload asked for again: one request, one entry. A paused, failed or
        // finished one is sent again under its key: the backend answers with the entry
        // it holds (a new one only if that entry is gone, or the file changed since).
        if (earlier->status != TransferQueueStatus::inProgress)
            co_await resumeTransfer(key);
        co_return;
    }
    // Another file under the same key takes the place: the one replaced stops.
    if (earlier && earlier->status != TransferQueueStatus::completed)
        uploadManager->cancel(*earlier);
    auto t = std::make_shared<UploadTransfer>(std::move(upload));
    t->userId = _account;
    _insert(key, t);
    _publishChange(t->type());
    // A kill after the backend stored the file but before the queue file named the
    // upload would leave an entry that no later attempt could recognise.
    const Lifetime::Watch alive = _lifetime.watch();
    const bool written = co_await _onDisk();
    // Much can change during the wait. The transfer may have been cancelled, replaced under its
    // key or paused, or resumed, in which case it has a task already and enqueueing here would
    // send it twice.
    if (!alive || !written || transfer(key) != t || t->status != TransferQueueStatus::inProgress || t->taskId)
        co_return;
    _setUploadTask(key, *t, uploadManager->enqueue(t->fileUpload, uploadCallback(key), t->uploadKey));
    _publishChange(key, t);
}

// Upload task ids should be changed through here: the old id is needed to remove its index entry,
// so that a late report about the old task no longer reaches this transfer.
void TransferQueue::_setUploadTask(const QString &key, FileTransfer &t, const QString &taskId)
{
    if (t.taskId)
        _uploadKeyOfTask.remove(*t.taskId);
    t.taskId = taskId;
    _uploadKeyOfTask.insert(taskId, key);
}

bool TransferQueue::isWaiting(const QString &key) const
{
    const FileTransferPtr t = transfer(key);
    // An upload still waiting for the queue file has no task yet and so does not count as waiting
    // for its turn.
    if (!t || t->status != TransferQueueStatus::inProgress || !t->taskId)
        return false;
    if (t->type() == FileTransferType::upload)
        return uploadManager && uploadManager->isWaiting(*t->taskId);
    const DownloadTask *task = downloadManager && downloadManager->downloader()
        ? downloadManager->downloader()->task(*t->taskId)
        : nullptr;
    return task && task->status() == DownloadTask::Status::queued;
}

QCoro::Task<uploadintake::Plan> TransferQueue::addUploads(QStringList paths, std::optional<QString> parentId)
{
    QPointer<TransferQueue> self(this);
    uploadintake::Plan plan = co_await uploadintake::take(this, _entriesApi, std::move(paths), std::move(parentId));
    // The caller still gets the plan when the queue is gone; only the signals are left out.
    if (!self)
        co_return plan;
    // One message at most: a text about skipped files goes before the plan's error.
    if (const std::optional<QString> message = uploadintake::skippedMessage(plan))
        Q_EMIT uploadsSkipped(*message);
    else if (plan.error)
        Q_EMIT uploadsSkipped(plan.error->message);
    co_return plan;
}

QCoro::Task<std::optional<QString>> TransferQueue::addDownload(FileEntryPtr entry, QString destination,
                                                               FileTransferType type)
{
    // The key comes from the destination, so a second download to the same place replaces the
    // first in the map.
    const QString key = downloadKey(destination);
    const Lifetime::Watch alive = _lifetime.watch();
    const std::optional<QString> taskId = co_await downloadManager->enqueue(*entry, destination,
                                                                            downloadCallback(key, entry));
    // The transfer is made only once the manager has given a task id, so a download it did not
    // take leaves no row behind.
    if (!alive || !taskId)
        co_return std::nullopt;
    auto t = std::make_shared<DownloadTransfer>(entry, key, destination, type);
    t->taskId = taskId;
    t->userId = _account;
    _insert(key, t);
    _publishChange(t->type());
    co_return key;
}

void TransferQueue::updateProgress(const QString &key, const TransferProgress &progress)
{
    const FileTransferPtr t = transfer(key);
    // lastProgressUpdate is one record for the whole queue, so all transfers share this check and
    // the throttle below.
    if (!t || lastProgressUpdate.progress == progress)
        return;
    const qint64 now = clock();
    // 100 percent is let through however soon it comes, so the last step is not lost. The
    // comparison includes the limit: an update exactly throttleMs after the last one is still
    // dropped.
    if (lastProgressUpdate.time && progress.percentage != 100 && now - *lastProgressUpdate.time <= throttleMs)
        return;
    t->progress = progress;
    // Counts again because bytesLeft changed, which the notification updated next may depend on.
    _count(*t);
    _updateNotification(t->type());
    lastProgressUpdate = {now, progress};
    Q_EMIT transferChanged(key);
    notifyListeners();
}

void TransferQueue::completeTransfer(const QString &key, FileEntryPtr entry)
{
    const FileTransferPtr t = transfer(key);
    // A second completion report is ignored, so uploadCompleted is not sent twice for one run.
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

QCoro::Task<> TransferQueue::errorTransfer(QString key, BackendError error)
{
    const FileTransferPtr t = transfer(key);
    if (!t)
        co_return;
    const Lifetime::Watch alive = _lifetime.watch();
    // The shared pointer keeps the transfer valid during the wait even if it is cancelled
    // meanwhile; _publishChange() then leaves it out of the tallies.
    co_await _halt(t);
    if (!alive)
        co_return;
    t->status = TransferQueueStatus::error;
    t->backednError = std::move(error);
    _publishChange(key, t);
}

QCoro::Task<> TransferQueue::cancelTransfer(QString key)
{
    const FileTransferPtr t = transfer(key);
    if (!t)
        co_return;
    const Lifetime::Watch alive = _lifetime.watch();
    if (t->type() == FileTransferType::upload)
        uploadManager->cancel(*t);
    else
        co_await downloadManager->cancel(*t);
    if (!alive)
        co_return;
    // The wait may have let another transfer take this key; that one must stay.
    if (transfer(key) == t) {
        if (t->type() == FileTransferType::upload && t->taskId)
            _uploadKeyOfTask.remove(*t->taskId);
        // Taken back by address, so this must happen while the object is alive. A stale entry
        // would keep the totals too high and could be mistaken for a later transfer at the same
        // address.
        _uncount(*t);
        _encoded.erase(t);
        _editMap().remove(key);
        Q_EMIT transfersReplaced();
    }
    _publishChange(t->type());
}

QCoro::Task<> TransferQueue::pauseTransfer(QString key)
{
    const FileTransferPtr t = transfer(key);
    if (!t)
        co_return;
    const Lifetime::Watch alive = _lifetime.watch();
    // Set before the wait, so that a download already reads as paused while its manager is still
    // stopping it.
    t->status = TransferQueueStatus::paused;
    co_await _halt(t);
    if (!alive)
        co_return;
    _publishChange(key, t);
}

QCoro::Task<> TransferQueue::resumeTransfer(QString key, bool restart)
{
    const FileTransferPtr t = transfer(key);
    if (!t)
        co_return;
    const Lifetime::Watch alive = _lifetime.watch();
    t->status = TransferQueueStatus::inProgress;
    std::optional<QString> taskId;
    if (t->type() == FileTransferType::upload) {
        // A finished upload's callback is gone with its task: the new one reports here too.
        // One paused before its request was made has no task yet: it gets a name to carry it.
        if (!t->taskId)
            t->taskId = QStringLiteral("restored:") + key;
        // The callback has to be in place before restart(), or the new request's reports would
        // have nowhere to go. With key "abc" and no earlier task, it is registered under
        // "restored:abc".
        if (!uploadManager->hasCallback(*t->taskId))
            uploadManager->registerCallback(*t->taskId, uploadCallback(key));
        // `restart` makes no difference to uploads, which are sent whole each time.
        taskId = uploadManager->restart(*t);
    }
    else if (restart)
        taskId = co_await downloadManager->restart(*t);
    else
        taskId = co_await downloadManager->resume(*t);
    if (!alive)
        co_return;
    // The manager may answer with a new task id, so the index has to move along with it.
    if (t->type() == FileTransferType::upload && taskId)
        _setUploadTask(key, *t, *taskId);
    else
        t->taskId = taskId;
    // Also brings the tallies up to date with the status set at the start.
    _publishChange(key, t);
}

void TransferQueue::clearCompleted()
{
    _editMap().removeIf([this](const FileTransfer &t) {
        if (t.status != TransferQueueStatus::completed)
            return false;
        // The index entry goes with the transfer, as does its count; removing it from the map
        // alone would leave both behind.
        if (t.type() == FileTransferType::upload && t.taskId)
            _uploadKeyOfTask.remove(*t.taskId);
        _uncount(t);
        return true;
    });
    Q_EMIT transfersReplaced();
    _updateNotification(FileTransferType::upload);
    _updateNotification(FileTransferType::download);
    // Refreshes the third notification and also tells the listeners and asks for the write, so
    // those two happen once and not for each type.
    _publishChange(FileTransferType::offline);
}

QCoro::Task<> TransferQueue::setAccount(std::optional<qint64> userId)
{
    if (!_perAccount || userId == _account)
        co_return;
    // Set before anything is sorted, so that _ours() judges by the new account.
    _account = userId;
    // Every transfer in the map is the last account's: all of them are held.
    std::vector<FileTransferPtr> stopping;
    std::vector<Held> held;
    for (const auto &[key, t] : _transfers->items()) {
        if (t->status == TransferQueueStatus::inProgress)
            stopping.push_back(t);
        held.push_back({key, t, false});
    }
    std::vector<Held> coming;
    // Going from user 7 to user 9: the transfers of 7 leave the map and are held, held ones of 9
    // come in, and those of a user 3 stay held.
    for (Held &h : _held)
        (_ours(*h.transfer) ? coming : held).push_back(std::move(h));
    _held = std::move(held);
    // A new map, not an edit: whoever still holds the old one keeps its rows.
    _transfers = std::make_shared<TransferMap>();
    // Tallies and _counted are reset together. Were only the tallies zeroed, a later _uncount()
    // would take old amounts off them and make them negative.
    _tallies = {};
    _counted.clear();
    _uploadKeyOfTask.clear();
    for (const Held &h : coming) {
        _count(*h.transfer);
        _transfers->insert(h.key, h.transfer);
        if (h.transfer->type() == FileTransferType::upload && h.transfer->taskId)
            _uploadKeyOfTask.insert(*h.transfer->taskId, h.key);
    }
    // Nothing of the last account goes on with the new token. Their status stays, so
    // that running ones go on when their account is back.
    for (const FileTransferPtr &t : stopping)
        if (t->type() == FileTransferType::upload)
            uploadManager->cancel(*t);
    // Map, tallies and index agree again by now, before any listener runs and before the first
    // wait lets other code in.
    Q_EMIT transfersReplaced();
    for (FileTransferType type : {FileTransferType::download, FileTransferType::upload, FileTransferType::offline})
        _updateNotification(type, true);
    notifyListeners();
    _persistQueue();

    const Lifetime::Watch alive = _lifetime.watch();
    for (const FileTransferPtr &t : stopping) {
        if (t->type() != FileTransferType::upload)
            co_await downloadManager->pause(*t);
        if (!alive)
            co_return;
    }
    for (const Held &h : coming) {
        if (transfer(h.key) != h.transfer)
            continue; // cancelled meanwhile
        // Fresh ones go to _startRestored() whatever their status. Of the others only those that
        // were running are resumed, so paused and failed ones stay as they were.
        if (h.fresh)
            co_await _startRestored(h.key, h.transfer);
        else if (h.transfer->status == TransferQueueStatus::inProgress)
            co_await resumeTransfer(h.key);
        // If the account changed again during the wait, that later call looks after its own
        // transfers and this one must start no more.
        if (!alive || _account != userId)
            co_return;
    }
}

void TransferQueue::_publishChange(const QString &key, const FileTransferPtr &changed)
{
    // What _encoded holds for this transfer is out of date after a change, so it is dropped before
    // a new write is asked for.
    _encoded.erase(changed);
    // A transfer cancelled or replaced while its caller waited must not be counted back in.
    if (transfer(key) == changed)
        _count(*changed);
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

// The pointer is taken by value so that the transfer outlives the wait. For uploads there is no
// wait: the cancel is made before the caller goes on.
QCoro::Task<> TransferQueue::_halt(FileTransferPtr t)
{
    // Uploads do not resume in place (they are sent whole again), so their request
    // is dropped; downloads keep their partial file and task.
    if (t->type() == FileTransferType::upload)
        uploadManager->cancel(*t);
    else
        co_await downloadManager->pause(*t);
}
