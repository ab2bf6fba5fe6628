/*
 * Holds the entries being moved or copied while picker pages sit on the navigator's stack. openFor
 * looks the ids up in the cache and starts a round through open; openFolder pushes further pages
 * and leaves the held entries alone; moveHere checks the active page's folder before moveEntries
 * asks the drive to do the work. A round ends in reset: when its first page leaves the stack, when
 * that page can't be pushed, or after a successful move, which then pops the picker pages on top.
 */
#include "drive/destination_picker_state.h"

#include "core/backend_error.h"
#include "core/screen_services.h"
#include "core/task_report.h"
#include "core/localization.h"
#include "core/navigator.h"
#include "drive/drive_log.h"
#include "drive/drive_state.h"
#include "drive/entry_cache.h"


const QString DestinationPickerState::refusedMessage =
    QStringLiteral("شما نمیتوانید یک فایل را به خود یا هر یک از زیرپوشههای آن منتقل یا کپی کنید.");

// Shared by the push, the watch on the stack and the popping loop; they must agree for closed
// pages to be noticed.
static const QString pickerRoute = QStringLiteral("destinationPicker");

DestinationPickerState::DestinationPickerState(DriveState *drive, Navigator *navigator, SnackBarPresenter *snackBars,
                                               LoadingOverlay *loading, QObject *parent)
    : QObject(parent)
    , _drive(drive)
    , _navigator(navigator)
    , _snackBars(snackBars)
    , _loading(loading)
{
}

void DestinationPickerState::open(std::optional<QList<FileEntryPtr>> entries, bool disableMoveAction,
                                  FileEntryPtr folder)
{
    _pickerMode = true;
    const bool first = entries.has_value();
    // Only a call that brings entries replaces what is held, so a sub-folder page neither loses
    // the entries nor lifts the copy-only rule.
    if (first) {
        _entries = *entries;
        _disableMoveAction = disableMoveAction;
    }
    Q_EMIT changed();
    QVariantMap args;
    if (folder)
        args.insert(QStringLiteral("folderId"), folder->id);
    Navigator *nav = _navigator;
    // When the push is refused, the starting call undoes the state set above; a sub-folder call
    // leaves the round running on the pages already open.
    if (!nav->push(pickerRoute, args)) {
        if (first)
            reset();
        return;
    }
    const qsizetype depth = nav->stack().size();
    // A plain connection rather than a coroutine waiting on the signal: pages are
    // popped from inside other handlers of the same signal.
    auto watch = std::make_shared<QMetaObject::Connection>();
    *watch = connect(nav, &Navigator::stackChanged, this, [this, nav, depth, first, watch] {
        // With three routes after the push, depth is 3 and this page sits at index 2. Pages pushed
        // above it keep the test true; a shorter stack or another route at index 2 means it is
        // gone.
        if (nav->stack().size() >= depth && nav->stack().value(depth - 1) == pickerRoute)
            return;
        // Disconnected before anything is emitted, so a handler that changes the stack again can't
        // report this page twice.
        disconnect(*watch);
        if (first)
            reset();
        Q_EMIT pageClosed(int(depth));
    });
}

void DestinationPickerState::reset()
{
    _entries.clear();
    _disableMoveAction = false;
    _pickerMode = false;
    if (_drive)
        _drive->deselectAll();
    Q_EMIT changed();
}

bool DestinationPickerState::canMoveEntriesTo(const QList<FileEntryPtr> &entries, const FileEntryPtr &destination,
                                              EntryMoveType type)
{
    if (destination && !destination->isFolder())
        return false;
    const std::optional<qint64> destinationId = destination ? std::optional<qint64>(destination->id) : std::nullopt;
    for (const FileEntryPtr &e : entries) {
        // Two absent ids compare equal, so an entry of the root can't be moved to the root.
        // Copying into the same folder passes.
        if (type == EntryMoveType::move && destinationId == e->parentId)
            return false;
        // Compared as text on purpose: a folder whose path merely starts the same
        // way is refused as well.
        if (destination && destination->path.startsWith(e->path))
            return false;
    }
    return true;
}

// The entries are taken by value: _moveHere passes _entries itself, which reset empties if the
// first page closes during the wait.
QCoro::Task<> DestinationPickerState::moveEntries(EntryMoveType type, QList<FileEntryPtr> entries,
                                                  FileEntryPtr destination)
{
    const Lifetime::Watch alive = _lifetime.watch();
    LoadingOverlayScope overlay(_loading, trans(type == EntryMoveType::move ? QStringLiteral("در حال انتقال...")
                                                                           : QStringLiteral("درحال کپی ...")));
    bool ok = false;
    try {
        const std::optional<qint64> destinationId =
            destination ? std::optional<qint64>(destination->id) : std::nullopt;
        co_await _drive->moveOrCopyEntries(entries, destinationId, type);
        ok = true;
    } catch (const std::exception &e) {
        reportFailure(e, {_snackBars, lcDrive(), "moving entries"});
    }
    overlay.hide();
    // Members are used from here on, so a picker destroyed during the wait must stop now.
    if (!alive)
        co_return;
    if (ok) {
        reset();
        Navigator *nav = _navigator;
        while (nav->currentRoute() == pickerRoute && nav->stack().size() > 1)
            nav->pop();
    }
    // After a failure reset has not run: pages and entries stay for another try, and only the
    // drive's selection is cleared.
    _drive->deselectAll();
    Q_EMIT moveFinished(ok);
}

void DestinationPickerState::openFolder(qint64 folderId)
{
    FileEntryPtr folder = _drive->cache()->get(folderId);
    if (!folder || !folder->isFolder())
        return;
    open(std::nullopt, false, folder);
}

void DestinationPickerState::openFor(const QVariantList &entryIds, bool copyOnly)
{
    QList<FileEntryPtr> entries;
    for (const QVariant &v : entryIds)
        if (FileEntryPtr e = _drive->cache()->get(v.toLongLong()))
            entries.append(e);
    if (entries.isEmpty())
        return;
    open(entries, copyOnly);
}

void DestinationPickerState::moveHere(bool copy)
{
    _moveHere(copy ? EntryMoveType::copy : EntryMoveType::move);
}

QCoro::Task<> DestinationPickerState::_moveHere(EntryMoveType type)
{
    // No active page counts as the root, the same as a page without a folder.
    const FilePagePtr page = _drive->activePage();
    FileEntryPtr destination = page ? page->folder() : FileEntryPtr();
    if (!canMoveEntriesTo(_entries, destination, type)) {
        _snackBars->presentSnackBar(trans(refusedMessage));
        Q_EMIT moveFinished(false);
        co_return;
    }
    co_await moveEntries(type, _entries, destination);
}
