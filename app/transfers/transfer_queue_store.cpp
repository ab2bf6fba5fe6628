// Persisting and restoring the queue, and its progress notifications.
#include "core/json_fields.h"
#include "core/localization.h"
#include "core/notifier.h"
#include "core/text_helpers.h"
#include "transfers/transfer_queue.h"
#include "transfers/transfers_log.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>

// The running timer is left alone rather than restarted, so a steady stream of progress cannot
// keep putting the write off. With persistDelayMs at 50, changes at 0, 20 and 40 ms all go into
// the one write.
void TransferQueue::_persistQueue()
{
    // Started and not waited for; changes close together share one write.
    if (localStorage && !_persistTimer.isActive())
        _persistTimer.start();
}

void TransferQueue::_writeQueueFile()
{
    if (!localStorage)
        return;
    // The text is assembled from each transfer's member text; only transfers that
    // changed since the last write are encoded again.
    std::unordered_map<FileTransferPtr, QByteArray> encoded;
    encoded.reserve(size_t(_transfers->size()));
    QByteArray text;
    text.append('{');
    const auto append = [&](const QString &key, const FileTransferPtr &t) {
        auto it = _encoded.find(t);
        QByteArray member = it != _encoded.end() ? it->second
                                                 : dumpJson(Json(key.toStdString())) + ':' + dumpJson(t->toJson());
        if (text.size() > 1)
            text.append(',');
        text.append(member);
        encoded.emplace(t, std::move(member));
    };
    try {
        for (const auto &[key, t] : _transfers->items())
            append(key, t);
        // Other accounts' transfers stay in the file; a key this account's map holds too
        // is written once, as this account's.
        for (const Held &h : _held)
            if (!_transfers->contains(h.key))
                append(h.key, h.transfer);
    } catch (const std::exception &e) {
        qCWarning(lcTransfers) << "queue not saved:" << e.what();
        // What waits for this write goes on without it rather than never.
        _written(_submitted + 1);
        return;
    }
    text.append('}');
    _encoded = std::move(encoded);
    if (!_writer) {
        _writer = std::make_unique<QueueFileWriter>(
            localStorage->permanent.pathOf(QString::fromLatin1(queueKey)), [this](quint64 number) {
                QMetaObject::invokeMethod(this, [this, number] { _written(number); }, Qt::QueuedConnection);
            });
    }
    _submitted = _writer->submit(std::move(text));
}

struct TransferQueue::DiskWait
{
    TransferQueue *queue;
    quint64 number;
    bool await_ready() const noexcept { return queue->_onDiskNumber >= number; }
    void await_suspend(std::coroutine_handle<> task) { queue->_diskWaiters.emplace_back(number, task); }
    void await_resume() const noexcept {}
};

QCoro::Task<bool> TransferQueue::_onDisk()
{
    if (!localStorage)
        co_return true;
    // The next text handed to the writer holds the map as it is now.
    const quint64 number = _submitted + 1;
    if (!_writeSoon) {
        _writeSoon = true;
        QTimer::singleShot(0, this, [this] {
            _writeSoon = false;
            _persistTimer.stop();
            _writeQueueFile();
        });
    }
    const Lifetime::Watch alive = _lifetime.watch();
    co_await DiskWait{this, number};
    co_return bool(alive);
}

void TransferQueue::_written(quint64 number)
{
    _onDiskNumber = std::max(_onDiskNumber, number);
    std::vector<std::coroutine_handle<>> ready;
    std::erase_if(_diskWaiters, [&](const auto &w) {
        if (w.first > _onDiskNumber)
            return false;
        ready.push_back(w.second);
        return true;
    });
    for (const std::coroutine_handle<> &task : ready)
        task.resume();
}

void TransferQueue::flush()
{
    // An active timer is the mark of a change not yet handed to the writer. It is stopped first,
    // or it would fire later and write the same state again. The writer is flushed in either case,
    // since an earlier text may still be on its way to disk.
    if (_persistTimer.isActive()) {
        _persistTimer.stop();
        _writeQueueFile();
    }
    if (_writer)
        _writer->flush();
}

using jsonfield::textOrNone;

QCoro::Task<> TransferQueue::_restoreQueue()
{
    const QString key = QString::fromLatin1(queueKey);
    if (!localStorage || !localStorage->permanent.exists(key)) {
        _restored = true;
        co_return;
    }
    const Lifetime::Watch alive = _lifetime.watch();
    Json doc;
    try {
        const QString text = localStorage->permanent.get(key).value_or(QString());
        doc = parseJson(text.toUtf8());
    } catch (const std::exception &e) {
        qCWarning(lcTransfers) << "queue file unreadable:" << e.what();
    }
    if (!doc.is_object())
        doc = Json::object();

    // Every stored transfer joins the map before the first wait, so that nothing added
    // meanwhile (a hand-off at start) is taken for new and then replaced by its own copy.
    std::vector<std::pair<QString, FileTransferPtr>> toEnqueue;
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const QString tkey = toQt(it.key());
        const Json &value = it.value();
        try {
            if (!value.is_object())
                continue;
            const TransferQueueStatus status = transferStatusFromValue(textOrNone(value, "status"));
            // A file of an earlier version names no account: its transfers are of the
            // one signed in when it was written, the one stored at start.
            std::optional<qint64> userId = _account;
            if (auto u = value.find("userId"); u != value.end() && u->is_number_integer())
                userId = u->get<qint64>();
            FileTransferPtr restored;
            if (textOrNone(value, "type") == QLatin1String("upload")) {
                FileUpload upload = FileUpload::fromJson(value.at("fileUpload"));
                if (!QFileInfo(upload.path()).isFile())
                    continue; // the file is gone
                auto t = std::make_shared<UploadTransfer>(std::move(upload), textOrNone(value, "uploadKey"));
                t->status = status;
                t->taskId = textOrNone(value, "taskId");
                if (status == TransferQueueStatus::completed)
                    t->progress = TransferProgress::of(t->size(), 100);
                if (auto e = value.find("fileEntry"); e != value.end() && e->is_object())
                    t->fileEntry = std::make_shared<FileEntry>(FileEntry::fromJson(*e));
                restored = t;
            } else {
                const FileTransferType type = textOrNone(value, "type") == QLatin1String("offline")
                    ? FileTransferType::offline
                    : FileTransferType::download;
                auto entry = std::make_shared<FileEntry>(FileEntry::fromJson(value.at("fileEntry")));
                const QString fingerprint = textOrNone(value, "fingerprint").value_or(tkey);
                auto t = std::make_shared<DownloadTransfer>(entry, fingerprint, textOrNone(value, "destination"), type);
                t->status = status;
                t->taskId = textOrNone(value, "taskId");
                if (status != TransferQueueStatus::completed && !t->destination)
                    t->status = TransferQueueStatus::error;
                if (status == TransferQueueStatus::completed)
                    t->progress = TransferProgress::of(t->size(), 100); // done is all of it, not nothing
                restored = t;
            }
            restored->userId = userId;
            if (!_ours(*restored)) {
                // Another account's: kept in the file as it is, started when it signs in.
                _held.push_back({tkey, restored, true});
                continue;
            }
            _insert(tkey, restored);
            if (restored->type() == FileTransferType::upload)
                _startRestored(tkey, restored); // an upload starts here, before any wait
            else
                toEnqueue.emplace_back(tkey, restored);
        } catch (const std::exception &e) {
            // One unreadable transfer does not end the restore.
            qCWarning(lcTransfers) << "skipped a stored transfer:" << e.what();
        }
    }
    for (const auto &[tkey, t] : toEnqueue) {
        if (transfer(tkey) != t)
            continue; // cancelled meanwhile
        co_await _startRestored(tkey, t);
        if (!alive)
            co_return;
    }
    _updateNotification(FileTransferType::upload, true);
    _updateNotification(FileTransferType::download, true);
    _updateNotification(FileTransferType::offline, true);
    _restored = true;
    notifyListeners();
    Q_EMIT restored();
}

QCoro::Task<> TransferQueue::_startRestored(QString key, FileTransferPtr t)
{
    if (auto *upload = dynamic_cast<UploadTransfer *>(t.get())) {
        if (t->status == TransferQueueStatus::inProgress) {
            // It was running when the app ended; nothing runs it now, and an upload
            // cannot continue mid-file: it is sent whole again, under its stored key, so
            // that a first attempt the backend kept is not stored twice. Its connection
            // opens during start-up, and the window's load may hold this thread long
            // enough for the backend to drop it unused: a cut before any answer sends it
            // once more.
            _resendOnDrop.insert(key);
            _setUploadTask(key, *t, uploadManager->enqueue(upload->fileUpload, uploadCallback(key), upload->uploadKey));
        } else if (t->status != TransferQueueStatus::completed) {
            // Paused or failed: it waits for the user, and a resume carries this
            // callback over, so it needs a task id to be found under.
            if (!t->taskId)
                t->taskId = QStringLiteral("restored:") + key;
            uploadManager->registerCallback(*t->taskId, uploadCallback(key));
            _uploadKeyOfTask.insert(*t->taskId, key);
        }
        co_return;
    }
    auto *download = dynamic_cast<DownloadTransfer *>(t.get());
    if (!download || t->status == TransferQueueStatus::completed || !download->destination)
        co_return;
    const Lifetime::Watch alive = _lifetime.watch();
    const TransferQueueStatus status = t->status;
    t->taskId = co_await downloadManager->enqueue(*t->fileEntry, *download->destination,
                                                  downloadCallback(key, t->fileEntry));
    if (alive && status == TransferQueueStatus::paused)
        co_await downloadManager->pause(*t);
}

void TransferQueue::_updateNotification(FileTransferType type, bool hideIfAllCompleted)
{
    Notifier *notifier = notifications ? notifications() : nullptr;
    if (!notifier)
        return;
    const int id = notificationId(type);
    const Tally &tally = _tallies[size_t(type)];
    // The one transfer a title names (the first of the kind, or its first active one).
    const auto first = [this, type](bool active) {
        for (const auto &[key, t] : _transfers->items())
            if (t->type() == type && (!active || t->status != TransferQueueStatus::completed))
                return t;
        return FileTransferPtr();
    };
    if (tally.all == 0 || (hideIfAllCompleted && tally.active == 0)) {
        notifier->cancel(id);
        return;
    }
    // The texts put the quoted name after the kind's word, with or without a space.
    const QString spacedName = QStringLiteral(" \":name\"");
    const QString joinedName = QStringLiteral("\":name\"");
    QString kindWord;    // in the progress and completion titles
    QString failureWord; // the failure titles' noun of the work
    switch (type) {
    case FileTransferType::download:
        kindWord = failureWord = QStringLiteral("دانلود");
        break;
    case FileTransferType::upload:
        kindWord = failureWord = QStringLiteral("آپلود");
        break;
    case FileTransferType::offline:
        kindWord = QStringLiteral("آفلاین");
        failureWord = QStringLiteral("آفلاین کردن");
        break;
    }
    const auto named = [](const QString &text, const FileTransferPtr &t) {
        // The name came from outside: no direction control of it may reorder the notice.
        return trans(text, {{QStringLiteral("name"), ::displayName(t->displayName())}});
    };
    const auto counted = [](const QString &text, qsizetype n) {
        return trans(text, {{QStringLiteral("count"), QString::number(n)}});
    };
    QString title;
    std::optional<QString> body;
    NoticeKind kind = NoticeKind::transferComplete;
    if (tally.active > 0) {
        kind = tally.failed == tally.active && tally.paused != tally.active ? NoticeKind::transferError
                                                                           : NoticeKind::transfer;
        const bool one = tally.active == 1;
        const qsizetype count = tally.active;
        if (tally.paused == tally.active) {
            title = one ? named(QStringLiteral("درحال ") + kindWord + spacedName, first(true))
                        : counted(QStringLiteral("در حال ") + kindWord + QStringLiteral(" :count فایل"), count);
            body = trans(QStringLiteral("متوقف شده"));
        } else if (tally.failed != tally.active) {
            title = one ? named(QStringLiteral("درحال ") + kindWord + joinedName, first(true))
                        : counted(QStringLiteral("در حال ") + kindWord + QStringLiteral(" :count فایل"), count);
            body = sizeText(tally.bytesLeft);
        } else {
            // Said in Persian whole, with the reason the app knows: the transfer's own
            // message, or the one the failures share (judged on the first few, so that
            // a long queue is not walked on every report).
            title = one ? named(failureWord + spacedName + QStringLiteral(" انجام نشد"), first(true))
                        : counted(failureWord + QStringLiteral(" :count فایل انجام نشد"), count);
            QStringList reasons;
            int looked = 0;
            for (const auto &[key, t] : _transfers->items()) {
                if (t->type() != type || t->status != TransferQueueStatus::error)
                    continue;
                const QString reason = t->backednError ? trans(t->backednError->message).trimmed() : QString();
                if (!reason.isEmpty() && !reasons.contains(reason))
                    reasons.append(reason);
                if (reasons.size() > 1 || ++looked >= 64)
                    break;
            }
            if (reasons.size() == 1)
                body = reasons.constFirst();
            else if (!reasons.isEmpty())
                body = trans(QStringLiteral("برای دیدن علت، صفحه انتقال فایل ها را باز کنید."));
        }
    } else {
        title = tally.all == 1 ? named(kindWord + joinedName, first(false))
                               : counted(kindWord + QStringLiteral(" :count فایل"), tally.all);
    }
    Json payload = Json::object();
    payload["notifId"] = "L01";
    notifier->notify(title, payload, body, id, kind);
}
