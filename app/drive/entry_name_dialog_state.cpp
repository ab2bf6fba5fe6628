/*
 * Serves one dialog for two jobs, renaming and creating, and picks the job by whether the entry id
 * finds an entry in the cache. Title, button label, initial name and submission all make that same
 * test, so they change together. A submission goes to the drive state and ends either in errors
 * keyed by field or in the done signal with the entry's id. One signal, submitStateChanged, covers
 * both the running flag and the errors.
 */
#include "drive/entry_name_dialog_state.h"

#include "core/backend_error.h"
#include "core/localization.h"
#include "drive/drive_state.h"
#include "drive/entry_cache.h"


EntryNameDialogState::EntryNameDialogState(DriveState *drive, QObject *parent)
    : QObject(parent)
    , _drive(drive)
{
}

// Null when no id is set, no drive is given or the cache lacks the entry; the dialog treats each
// of these as creating.
FileEntryPtr EntryNameDialogState::entry() const
{
    return _entryId && _drive ? _drive->cache()->get(_entryId) : FileEntryPtr();
}

void EntryNameDialogState::setEntryId(qint64 id)
{
    if (id == _entryId)
        return;
    _entryId = id;
    Q_EMIT subjectChanged();
}

void EntryNameDialogState::setFileType(const QString &type)
{
    if (type == _fileType)
        return;
    _fileType = type;
    Q_EMIT subjectChanged();
}

QString EntryNameDialogState::title() const
{
    const FileEntryPtr e = entry();
    const QString type = e ? e->type : _fileType;
    return trans(e ? QStringLiteral("تغییر نام") : QStringLiteral("ساخت")) + QLatin1Char(' ')
           + trans(type == QLatin1String("folder") ? QStringLiteral("پوشه") : QStringLiteral("فایل"));
}

QString EntryNameDialogState::submitLabel() const
{
    return trans(entry() ? QStringLiteral("تغییر نام") : QStringLiteral("ایجاد جدید"));
}

// Where the preselected part of the name ends, so that typing replaces the name and keeps the
// extension. "report.tar.gz" gives 10, the last dot; ".profile" gives 8, its full length, because
// a leading dot starts no extension; a folder's name is selected whole.
int EntryNameDialogState::nameSelectionEnd(const QString &name, bool isFolder)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (isFolder || dot <= 0)
        return int(name.size());
    return int(dot);
}

bool EntryNameDialogState::isFolder() const
{
    const FileEntryPtr e = entry();
    return e ? e->isFolder() : _fileType == QLatin1String("folder");
}

QString EntryNameDialogState::initialName() const
{
    const FileEntryPtr e = entry();
    return e ? e->name : QString();
}

void EntryNameDialogState::submit(const QString &name)
{
    // A second press while a request is out is dropped here. The task itself has no such check, so
    // whoever awaits it directly must not overlap calls.
    if (_submitting)
        return;
    submitTask(name);
}

QCoro::Task<FileEntryPtr> EntryNameDialogState::submitTask(QString name)
{
    if (!_drive)
        co_return FileEntryPtr();
    const Lifetime::Watch alive = _lifetime.watch();
    // Old errors go before the signal, so the dialog shows none of them while the new request
    // runs.
    _errors.clear();
    _submitting = true;
    Q_EMIT submitStateChanged();
    FileEntryPtr result;
    std::optional<BackendError> failure;
    DriveState *d = _drive;
    // Taken once, before the wait: the choice between renaming and creating holds even if the
    // subject changes meanwhile.
    const FileEntryPtr e = entry();
    try {
        // No rule of our own: an empty name goes to the backend, which decides.
        if (e)
            result = co_await d->renameFile(e, name);
        else
            result = co_await d->createFolder(name);
    } catch (const BackendError &error) {
        // Kept for later, because the errors may be written only once the object is known to be
        // alive. Other exceptions reset the flag and pass on to the awaiting caller.
        failure = error;
    } catch (...) {
        if (alive) {
            _submitting = false;
            Q_EMIT submitStateChanged();
        }
        throw;
    }
    // The drive may have done its work although the dialog is gone, so the result is still
    // returned, with no member touched.
    if (!alive)
        co_return result;
    if (failure) {
        // A refusal with only a message is shown at the name field. Otherwise each field gets its
        // own error, and a value that is not a string goes in as its JSON text.
        if (failure->errors.empty() && !failure->message.isEmpty()) {
            _errors.insert(QStringLiteral("name"), failure->message);
        } else if (failure->errors.is_object()) {
            for (auto it = failure->errors.begin(); it != failure->errors.end(); ++it)
                _errors.insert(QString::fromStdString(it.key()),
                               it->is_string() ? QString::fromStdString(it->get<std::string>())
                                               : QString::fromStdString(it->dump()));
        }
    }
    // Reset before done is sent, so a listener that closes or reuses the dialog finds it idle.
    _submitting = false;
    Q_EMIT submitStateChanged();
    if (result)
        Q_EMIT done(result->id);
    co_return result;
}
