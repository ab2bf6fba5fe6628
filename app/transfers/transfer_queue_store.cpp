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

// The new cache is built beside the old one and takes its place only once the whole text is done.
// A cached text is found by the transfer's pointer and includes the key, so a transfer changed in
// place must leave _encoded before the next write, or its old text is written again.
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
    try {
        for (const auto &[key, t] : _transfers->items()) {
            auto it = _encoded.find(t);
            // The key goes through dumpJson too, so that a quote or backslash in it is escaped.
            QByteArray member = it != _encoded.end()
                ? it->second
                : dumpJson(Json(key.toStdString())) + ':' + dumpJson(t->toJson());
            // A size of 1 means only the opening brace is there, so the first member gets no
            // comma. Two transfers give {"a":{...},"b":{...}} and an empty map gives {}.
            if (text.size() > 1)
                text.append(',');
            text.append(member);
            // The member is moved from here, so it has to be appended to the text first.
            encoded.emplace(t, std::move(member));
        }
    } catch (const std::exception &e) {
        qCWarning(lcTransfers) << "queue not saved:" << e.what();
        // Nothing is submitted and _encoded stays as it was: a half-built text never reaches the
        // writer.
        return;
    }
    text.append('}');
    // Transfers that left the map are not in the new cache, so this also lets go of the references
    // that kept them alive.
    _encoded = std::move(encoded);
    if (!_writer)
        _writer = std::make_unique<QueueFileWriter>(localStorage->permanent.pathOf(QString::fromLatin1(queueKey)));
    _writer->submit(std::move(text));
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

// Each transfer joins the map before its manager hears of it, so a callback that comes early finds
// its key there. Downloads are awaited one after another, and the object may be destroyed during
// any of those waits.
QCoro::Task<> TransferQueue::_restoreQueue()
{
    const QString key = QString::fromLatin1(queueKey);
    if (!localStorage || !localStorage->permanent.exists(key)) {
        // Nothing was restored, so neither changed() nor restored() is emitted here; isRestored()
        // is what tells that the queue is ready.
        _restored = true;
        co_return;
    }
    // The coroutine's own reference keeps the flag readable after the queue is gone. It is checked
    // after the waits, before any member is touched.
    const std::shared_ptr<bool> alive = _alive;
    Json doc;
    try {
        const QString text = localStorage->permanent.get(key).value_or(QString());
        doc = parseJson(text.toUtf8());
    } catch (const std::exception &e) {
        qCWarning(lcTransfers) << "queue file unreadable:" << e.what();
    }
    // Unreadable text and JSON that is not an object both become an empty object: the loop then
    // does nothing and the restore still finishes normally.
    if (!doc.is_object())
        doc = Json::object();

    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const QString tkey = toQt(it.key());
        const Json &value = it.value();
        try {
            if (!value.is_object())
                continue;
            const TransferQueueStatus status = transferStatusFromValue(textOrNone(value, "status"));
            if (textOrNone(value, "type") == QLatin1String("upload")) {
                FileUpload upload = FileUpload::fromJson(value.at("fileUpload"));
                if (!QFileInfo(upload.path()).isFile())
                    continue; // the file is gone
                auto t = std::make_shared<UploadTransfer>(std::move(upload));
                t->status = status;
                t->taskId = textOrNone(value, "taskId");
                if (auto e = value.find("fileEntry"); e != value.end() && e->is_object())
                    t->fileEntry = std::make_shared<FileEntry>(FileEntry::fromJson(*e));
                // transfers() hands out the shared map, so a changed copy replaces it and earlier
                // holders keep theirs as it was.
                TransferMap map = *_transfers;
                map.insert(tkey, t);
                replaceMap(std::move(map));
                if (status == TransferQueueStatus::inProgress) {
                    // It was running when the app ended; nothing runs it now, and an
                    // upload cannot continue mid-file: it is sent whole again. Its
                    // connection opens during start-up, and the window's load may hold
                    // this thread long enough for the backend to drop it unused: a cut
                    // before any answer sends it once more.
                    _resendOnDrop.insert(tkey);
                    // The key is already in _resendOnDrop, so even an immediate failure finds it
                    // there. The new id replaces the stored one, which belonged to the previous
                    // run.
                    t->taskId = uploadManager->enqueue(t->fileUpload, uploadCallback(tkey));
                } else if (status != TransferQueueStatus::completed) {
                    // Paused or failed: it waits for the user, and a resume carries this
                    // callback over, so it needs a task id to be found under.
                    if (!t->taskId)
                        t->taskId = QStringLiteral("restored:") + tkey;
                    // The id is set by now in every case: key 7f stored without one gets
                    // restored:7f. Completed uploads need no callback and are only listed.
                    uploadManager->registerCallback(*t->taskId, uploadCallback(tkey));
                }
                continue;
            }
            // A missing or unknown type is read as a download.
            const FileTransferType type = textOrNone(value, "type") == QLatin1String("offline")
                ? FileTransferType::offline
                : FileTransferType::download;
            // at() throws when the entry is missing; the catch below then skips this transfer
            // alone.
            auto entry = std::make_shared<FileEntry>(FileEntry::fromJson(value.at("fileEntry")));
            const QString fingerprint = textOrNone(value, "fingerprint").value_or(tkey);
            auto t = std::make_shared<DownloadTransfer>(entry, fingerprint, textOrNone(value, "destination"), type);
            t->status = status;
            t->taskId = textOrNone(value, "taskId");
            TransferMap map = *_transfers;
            map.insert(tkey, t);
            replaceMap(std::move(map));
            if (status == TransferQueueStatus::completed)
                continue;
            // Without a destination there is nothing to hand to the manager, so the transfer stays
            // listed as failed.
            if (!t->destination) {
                t->status = TransferQueueStatus::error;
                continue;
            }
            t->taskId = co_await downloadManager->enqueue(*entry, *t->destination, downloadCallback(tkey, entry));
            if (!*alive)
                co_return;
            // This tests the status read from the file, not t->status, which a callback may have
            // changed during the wait.
            if (status == TransferQueueStatus::paused)
                co_await downloadManager->pause(*t);
            if (!*alive)
                co_return;
        } catch (const std::exception &e) {
            // One unreadable transfer does not end the restore.
            qCWarning(lcTransfers) << "skipped a stored transfer:" << e.what();
        }
    }
    // Hiding when all are completed keeps a start of the app from announcing old finished
    // transfers again.
    _updateNotification(FileTransferType::upload, true);
    _updateNotification(FileTransferType::download, true);
    _updateNotification(FileTransferType::offline, true);
    // Set before the signals, so that their receivers already see isRestored() as true.
    _restored = true;
    notifyListeners();
    Q_EMIT restored();
}

// Sums up all transfers of one kind in one notice. Unfinished ones decide the text; the completion
// title appears only when none is left.
void TransferQueue::_updateNotification(FileTransferType type, bool hideIfAllCompleted)
{
    Notifier *notifier = notifications ? notifications() : nullptr;
    if (!notifier)
        return;
    const int id = notificationId(type);
    QList<FileTransferPtr> all;
    QList<FileTransferPtr> active;
    for (const auto &[key, t] : _transfers->items()) {
        if (t->type() != type)
            continue;
        all.append(t);
        // Active means not completed, so paused and failed transfers count as well.
        if (t->status != TransferQueueStatus::completed)
            active.append(t);
    }
    // With three completed uploads and nothing else, the flag cancels the notice; without it the
    // completion title for 3 files is shown.
    if (all.isEmpty() || (hideIfAllCompleted && active.isEmpty())) {
        notifier->cancel(id);
        return;
    }
    // The texts put the quoted name after the kind's word, with or without a space.
    const QString spacedName = QStringLiteral(" \":name\"");
    const QString joinedName = QStringLiteral("\":name\"");
    QString kindWord;      // Persian, in the progress and completion titles
    QString kindWordLatin; // as the failure titles have it
    switch (type) {
    case FileTransferType::download:
        kindWord = QStringLiteral("دانلود");
        kindWordLatin = QStringLiteral("download");
        break;
    case FileTransferType::upload:
        kindWord = QStringLiteral("آپلود");
        kindWordLatin = QStringLiteral("upload");
        break;
    case FileTransferType::offline:
        kindWord = QStringLiteral("آفلاین");
        kindWordLatin = QStringLiteral("offline");
        break;
    }
    // all_of is true for an empty list, so this is asked only once active is known to hold
    // something.
    const auto every = [&active](TransferQueueStatus s) {
        return std::all_of(active.begin(), active.end(), [s](const FileTransferPtr &t) { return t->status == s; });
    };
    const auto named = [](const QString &text, const FileTransferPtr &t) {
        // The name came from outside: no direction control of it may reorder the notice.
        return trans(text, {{QStringLiteral("name"), ::displayName(t->displayName())}});
    };
    const auto counted = [](const QString &text, qsizetype n) {
        return trans(text, {{QStringLiteral("count"), QString::number(n)}});
    };
    QString title;
    std::optional<QString> body;
    if (!active.isEmpty()) {
        const bool one = active.size() == 1;
        // The order matters: all paused, then anything not wholly failed, then all failed. One
        // running and two failed transfers read as in progress for 3 files, with the bytes left of
        // all three added up.
        if (every(TransferQueueStatus::paused)) {
            title = one ? named(QStringLiteral("درحال ") + kindWord + spacedName, active.first())
                        : counted(QStringLiteral("در حال ") + kindWord + QStringLiteral(" :count فایل"), active.size());
            body = trans(QStringLiteral("متوقف شده"));
        } else if (!every(TransferQueueStatus::error)) {
            title = one ? named(QStringLiteral("درحال ") + kindWord + joinedName, active.first())
                        : counted(QStringLiteral("در حال ") + kindWord + QStringLiteral(" :count فایل"), active.size());
            qint64 left = 0;
            for (const FileTransferPtr &t : active)
                left += t->progress.bytesLeft;
            body = sizeText(left);
        } else {
            // The body stays unset here, as it does for the completion title.
            title = one ? named(QStringLiteral("نمی توان ") + kindWordLatin + spacedName, active.first())
                        : counted(QStringLiteral("نمی توان ") + kindWordLatin + QStringLiteral(" :count فایل"),
                                  active.size());
        }
    } else {
        title = all.size() == 1 ? named(kindWord + joinedName, all.first())
                                : counted(kindWord + QStringLiteral(" :count فایل"), all.size());
    }
    Json payload = Json::object();
    payload["notifId"] = "L01";
    notifier->notify(title, payload, body, id);
}
