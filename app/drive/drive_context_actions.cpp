/*
 * Turns a set of entry ids into the rows of the action sheet and carries out the chosen row.
 * rowsFor and trigger both resolve ids through the drive's cache, and the row's name travels to
 * the sheet and back to pick the action. run then opens a screen, asks for a rename, opens the
 * picker, or calls the drive, the download queue or the offline store. Work that waits watches the
 * object's lifetime where it goes on to use members or emit signals, and finished tells that an
 * action ended, not that it succeeded.
 */
#include "drive/drive_context_actions.h"

#include "core/backend_error.h"
#include "core/dialogs.h"
#include "core/download_location.h"
#include "core/json.h"
#include "core/localization.h"
#include "core/navigator.h"
#include "core/screen_services.h"
#include "core/task_report.h"
#include "core/text_helpers.h"
#include "drive/destination_picker_state.h"
#include "drive/drive_log.h"
#include "drive/drive_state.h"
#include "drive/entry_cache.h"
#include "drive/entry_presentation.h"
#include "drive/offlined_entries.h"
#include "transfers/download_destination.h"
#include "transfers/transfer_queue.h"

#include <QColor>
#include <QPointer>

static QList<qint64> idsOf(const QList<FileEntryPtr> &entries)
{
    QList<qint64> ids;
    ids.reserve(entries.size());
    for (const FileEntryPtr &e : entries)
        ids.append(e->id);
    return ids;
}

/// The arguments of the entry screens: the id and the entry's plain form.
static QVariantMap entryArgs(const FileEntryPtr &entry)
{
    return {{QStringLiteral("entryId"), entry->id}, {QStringLiteral("entry"), jsonToVariant(entry->toJson())}};
}

static QString count(qsizetype n)
{
    return isolate(QString::number(n));
}

// The offline store may be null for rowsFor, which then counts nothing as offlined, but toggling
// needs one. An empty userId function is treated like being signed out.
DriveContextActions::DriveContextActions(DriveState *drive, TransferQueue *queue, OfflinedEntries *offline,
                                         SignedInUserId userId, DestinationPickerState *picker, Navigator *navigator,
                                         Confirmer *confirmer, SnackBarPresenter *snackBars, QObject *parent)
    : QObject(parent)
    , _drive(drive)
    , _queue(queue)
    , _offline(offline)
    , _userId(std::move(userId))
    , _picker(picker)
    , _navigator(navigator)
    , _confirmer(confirmer)
    , _snackBars(snackBars)
{
}

// A value that doesn't convert to a number is looked up as id 0, since toLongLong gives 0 on
// failure.
QList<FileEntryPtr> DriveContextActions::entriesOf(const QVariantList &ids) const
{
    QList<FileEntryPtr> out;
    for (const QVariant &v : ids)
        if (FileEntryPtr e = _drive->cache()->get(v.toLongLong()))
            out.append(e);
    return out;
}

QVariantList DriveContextActions::rowsFor(const QVariantList &ids, bool hidePreview) const
{
    const QList<FileEntryPtr> entries = entriesOf(ids);
    // The actions on offer belong to the page on display, so without one there are no rows.
    const FilePagePtr &page = _drive->activePage();
    if (!page)
        return {};
    QSet<qint64> offlined;
    if (_offline)
        for (qint64 id : _offline->offlinedEntryIds())
            offlined.insert(id);
    QVariantList rows;
    // The name must be one driveContextActionFromName can read back, as trigger receives it
    // unchanged. Labels are translated here, so the sheet shows them as they are.
    for (const DriveContextActionConfig &c : contextActionsFor(page->contextActions(), entries, offlined, hidePreview))
        rows.append(QVariantMap{{QStringLiteral("name"), driveContextActionName(c.name)},
                                {QStringLiteral("label"), trans(c.displayName)},
                                {QStringLiteral("icon"), c.icon},
                                {QStringLiteral("iconColor"), c.iconColor}});
    return rows;
}

QString DriveContextActions::headerText(int n) const
{
    return trans(QStringLiteral(":count ای"), {{QStringLiteral("count"), count(n)}});
}

// The ids are taken from the entries found, so each comes out as a 64-bit number whatever form it
// had in the input.
QVariantList DriveContextActions::cachedIds(const QVariantList &ids) const
{
    QVariantList out;
    for (const FileEntryPtr &e : entriesOf(ids))
        out.append(e->id);
    return out;
}

QVariantMap DriveContextActions::entryData(const QVariant &id) const
{
    const FileEntryPtr e = _drive->cache()->get(id.toLongLong());
    if (!e)
        return {};
    const auto image = entry_presentation::fileTypeImage(e->type, e->extension);
    // Only images get a thumbnail, and only when the drive has an api to build the address with;
    // the check comes first because the api is dereferenced.
    const std::optional<QString> thumbnail = e->type == QLatin1String("image") && _drive->api()
        ? entry_presentation::imageThumbnailAddress(*e, *_drive->api())
        : std::nullopt;
    // Absent values stay harmless to the reader: a missing extension, colour or thumbnail becomes
    // an empty string, and a missing parent an invalid variant. Colours carry their alpha first,
    // so 0xff112233 becomes "#ff112233".
    return {{QStringLiteral("id"), e->id},
            {QStringLiteral("name"), e->name},
            {QStringLiteral("type"), e->type},
            {QStringLiteral("isFolder"), e->isFolder()},
            {QStringLiteral("extension"), e->extension.value_or(QString())},
            {QStringLiteral("parentId"), e->parentId ? QVariant(*e->parentId) : QVariant()},
            {QStringLiteral("typeIcon"), image.name},
            {QStringLiteral("typeColor"), image.color ? QColor::fromRgba(*image.color).name(QColor::HexArgb) : QString()},
            {QStringLiteral("thumbnailUrl"), thumbnail.value_or(QString())},
            {QStringLiteral("isSvg"), entry_presentation::isSvg(*e)}};
}

// Entries are resolved before the task starts, so the action works on the set as it was when the
// row was tapped. An unknown action name, or ids with no cached entry, end here without a finished
// signal.
void DriveContextActions::trigger(const QString &action, const QVariantList &ids)
{
    const std::optional<DriveContextAction> a = driveContextActionFromName(action);
    const QList<FileEntryPtr> entries = entriesOf(ids);
    if (!a || entries.isEmpty())
        return;
    startReported(run(*a, entries), _lifetime.watch(), _failureReport());
}

TaskReport DriveContextActions::_failureReport() const
{
    return {_snackBars, lcDrive(), "a context action"};
}

// Entries must not be empty, as the screen and rename actions take the first one and ignore the
// rest. Starring, deleting, restoring and unsharing report their own failures, so finished follows
// those too; an exception from a download leaves through here and finished is not sent.
QCoro::Task<> DriveContextActions::run(DriveContextAction action, QList<FileEntryPtr> entries)
{
    const Lifetime::Watch alive = _lifetime.watch();
    const QString name = driveContextActionName(action);
    Navigator *nav = _navigator;
    switch (action) {
    case DriveContextAction::preview:
        nav->push(QStringLiteral("filePreview"), entryArgs(entries.first()));
        break;
    case DriveContextAction::manageUsers:
        nav->push(QStringLiteral("manageUsers"), entryArgs(entries.first()));
        break;
    case DriveContextAction::shareableLink:
        nav->push(QStringLiteral("shareableLink"), entryArgs(entries.first()));
        break;
    case DriveContextAction::rename:
        Q_EMIT renameRequested(entries.first()->id);
        break;
    // Both actions use the same picker; copyToOwnDrive passes true to switch moving off. finished
    // goes out before a destination is chosen, so the picker's moveFinished is the signal for the
    // result.
    case DriveContextAction::move:
    case DriveContextAction::copyToOwnDrive:
        // Not waited for: the picker's pages live on their own.
        _picker->open(entries, action == DriveContextAction::copyToOwnDrive);
        break;
    case DriveContextAction::toggleStarred:
        co_await _toggleStarred(entries);
        break;
    case DriveContextAction::delete_:
        co_await _delete(entries, false);
        break;
    case DriveContextAction::deleteForever:
        co_await _delete(entries, true);
        break;
    case DriveContextAction::restore:
        co_await _restore(entries);
        break;
    case DriveContextAction::unshare:
        co_await _unshare(entries);
        break;
    case DriveContextAction::download:
        co_await _download(entries);
        break;
    case DriveContextAction::toggleOfflined:
        _toggleOfflined(entries);
        break;
    }
    if (alive)
        Q_EMIT finished(name);
}

QCoro::Task<> DriveContextActions::_toggleStarred(QList<FileEntryPtr> entries)
{
    // Stars are removed only when every entry has one. With two of three starred, all three ids go
    // to addToStarred, so a mixed set ends up alike.
    bool all = true;
    for (const FileEntryPtr &e : entries)
        all = all && e->isStarred();
    try {
        if (all) {
            co_await _drive->removeFromStarred(idsOf(entries));
            _snackBars->presentSnackBar(trans(QStringLiteral("از ستاره دارها حذف شد")));
        } else {
            co_await _drive->addToStarred(idsOf(entries));
            _snackBars->presentSnackBar(trans(QStringLiteral("به ستاره دار ها اضافه شد.")));
        }
    } catch (const std::exception &e) {
        reportFailure(e, _failureReport());
    }
}

QCoro::Task<> DriveContextActions::_delete(QList<FileEntryPtr> entries, bool permanently)
{
    const Lifetime::Watch alive = _lifetime.watch();
    try {
        // The result is false when the user cancels. The selection is cleared for either answer,
        // while entriesDeleted is sent only after a real deletion.
        const bool deleted = co_await _drive->deleteEntries(idsOf(entries), permanently);
        if (alive)
            _drive->deselectAll();
        // A cancelled deletion leaves everything as it was: the preview stays open.
        if (alive && deleted) {
            QVariantList ids;
            for (const FileEntryPtr &e : entries)
                ids.append(e->id);
            Q_EMIT entriesDeleted(ids);
        }
    } catch (const std::exception &e) {
        // After a failure the selection stays, so the user can try again.
        reportFailure(e, _failureReport());
    }
}

// Success shows no message from here, and the selection is left as it is.
QCoro::Task<> DriveContextActions::_restore(QList<FileEntryPtr> entries)
{
    try {
        co_await _drive->restoreEntries(idsOf(entries));
    } catch (const std::exception &e) {
        reportFailure(e, _failureReport());
    }
}

QCoro::Task<> DriveContextActions::_unshare(QList<FileEntryPtr> entries)
{
    // Unsharing means removing the signed-in person from each entry, so without an id there is
    // nobody to remove and the action ends quietly.
    const std::optional<qint64> person = _userId ? _userId() : std::nullopt;
    if (!person)
        co_return;
    const qint64 personId = *person;
    const Lifetime::Watch alive = _lifetime.watch();
    try {
        // One request per entry, each waiting for the last. If the second of three fails, the
        // first stays unshared, the third is never asked for, and the failure is shown instead of
        // the count.
        for (const FileEntryPtr &e : entries) {
            co_await _drive->unshare(e->id, personId);
            if (!alive)
                co_return;
        }
        _snackBars->presentSnackBar(trans(QStringLiteral("تعداد :count اشتراک گذاری حذف شد."),
                                                {{QStringLiteral("count"), count(entries.size())}}));
    } catch (const std::exception &e) {
        reportFailure(e, _failureReport());
    }
}

QCoro::Task<> DriveContextActions::_download(QList<FileEntryPtr> entries)
{
    const Lifetime::Watch alive = _lifetime.watch();
    // Read once before the loop, so the whole batch goes to one folder even if the setting changes
    // while entries are being queued.
    const QString folder = DownloadLocation::instance()->get();
    for (const FileEntryPtr &e : entries) {
        // The entry's name comes from the backend: it must not leave the folder.
        co_await _queue->addDownload(e, safeDestination(folder, e->name));
        if (!alive)
            co_return;
    }
    // Reached only when every entry has been queued; an exception on the way keeps the selection
    // and skips the message.
    _drive->deselectAll();
    const QString message = trans(QStringLiteral("تعداد :count فایل به صف دانلود اضافه شد."),
                                  {{QStringLiteral("count"), count(entries.size())}});
    // Only Dialogs can show a button in the message; other presenters get the plain text.
    if (auto *dialogs = dynamic_cast<Dialogs *>(_snackBars)) {
        // The button may be pressed long after this task has ended, so the callback holds a
        // guarded pointer and nothing of this object.
        QPointer<Navigator> nav(_navigator);
        dialogs->showSnackBar(message, trans(QStringLiteral("مشاهده")), [nav] {
            if (nav)
                nav->push(QStringLiteral("transfers"));
        });
    } else {
        _snackBars->presentSnackBar(message);
    }
}

void DriveContextActions::_toggleOfflined(const QList<FileEntryPtr> &entries)
{
    // The same rule as for stars: one entry not yet offlined makes the whole set go offline,
    // including those already there.
    bool all = true;
    for (const FileEntryPtr &e : entries)
        all = all && _offline->isOfflined(e->id);
    if (all) {
        _offline->unoffline(entries);
        // On the offlined page these entries no longer belong in the list, so they are taken out;
        // on other pages they stay in view.
        if (_drive->activePage() && _drive->activePage()->kind() == QLatin1String("offlined"))
            _drive->removeEntries(idsOf(entries), true);
        _snackBars->presentSnackBar(trans(QStringLiteral("فایل ها دیگر بصورت افلاین در دسترس نیستند")));
    } else {
        _offline->offline(entries);
        _snackBars->presentSnackBar(trans(QStringLiteral("فایل ها را آفلاین کنید.")));
    }
}

void DriveContextActions::emptyTrash()
{
    startReported(_emptyTrash(), _lifetime.watch(), _failureReport());
}

// A cancelled emptying shows no message but still sends finished. An exception is not caught here:
// it goes to the report given by emptyTrash, and finished is not sent.
QCoro::Task<> DriveContextActions::_emptyTrash()
{
    const Lifetime::Watch alive = _lifetime.watch();
    const bool emptied = co_await _drive->emptyTrash();
    if (!alive)
        co_return;
    if (emptied)
        _snackBars->presentSnackBar(trans(QStringLiteral("زباله دان خالی شد.")));
    Q_EMIT finished(QStringLiteral("emptyTrash"));
}

// A folder that is not in the cache is ignored. The returned task is dropped: QCoro starts it at
// once and it runs on by itself, which is why the restore reports its own failure.
void DriveContextActions::restoreFolderInTrash(const QVariant &id)
{
    if (FileEntryPtr folder = _drive->cache()->get(id.toLongLong()))
        _handleFolderClickInTrash(folder);
}

QCoro::Task<> DriveContextActions::_handleFolderClickInTrash(FileEntryPtr folder)
{
    const Lifetime::Watch alive = _lifetime.watch();
    const std::optional<bool> confirmed = co_await _confirmer->askConfirmation(
        trans(QStringLiteral("Restore")), trans(QStringLiteral("To view this folder, you need to restore it first")),
        trans(QStringLiteral("Folder is in trash")));
    // Both a refusal and a question closed without an answer (no value) differ from true, so
    // neither restores anything nor sends finished.
    if (!alive || confirmed != true)
        co_return;
    try {
        QList<qint64> ids;
        ids.append(folder->id);
        co_await _drive->restoreEntries(ids);
        Replacements name;
        name.append({QStringLiteral("name"), displayName(folder->name)});
        _snackBars->presentSnackBar(trans(QStringLiteral("Restored :name"), name));
    } catch (const std::exception &e) {
        reportFailure(e, _failureReport());
    }
    // Sent after a failed restore as well, so a listener must not take it as proof that the folder
    // is back.
    if (alive)
        Q_EMIT finished(QStringLiteral("restore"));
}
