/*
 * Carries out what the QML file lists ask for on an entry. Gestures arrive as an entry id and
 * flags; the rules in entry_presentation choose an action, and run() performs it on the drive
 * state, the navigator or the picker and returns its name. Entries are taken from the drive
 * state's cache, so an id that is not cached leads to no action. Only the restore of a trashed
 * folder goes on after the call has returned, as a coroutine that checks the drive state again
 * after its waits.
 */
#include "file_list_actions.h"

#include "core/dialogs.h"
#include "core/json.h"
#include "core/local_storage.h"
#include "core/localization.h"
#include "core/navigator.h"
#include "core/registry.h"
#include "core/task_report.h"
#include "core/text_helpers.h"
#include "drive/destination_picker_state.h"
#include "drive/drive_log.h"
#include "drive/drive_state.h"
#include "drive/entry_cache.h"
#include "drive/entry_presentation.h"
#include "drive/offlined_entries.h"
#include "drive/preview_cache.h"

#include <QColor>
#include <QCoroTimer>
#include <QFileInfo>
#include <QJSEngine>
#include <QPointer>
#include <QQmlEngine>

using entry_presentation::TapAction;

FileListActions::FileListActions(QObject *parent)
    : QObject(parent)
{
}

// Created at the first call and not deleted here, so C++ callers and QML share one object that a
// running coroutine can rely on.
FileListActions *FileListActions::instance()
{
    static FileListActions *self = new FileListActions();
    return self;
}

FileListActions *FileListActions::create(QQmlEngine *, QJSEngine *)
{
    FileListActions *self = instance();
    // Without this the engine would delete the object on its own shutdown, while the static
    // pointer in instance() would still refer to it.
    QJSEngine::setObjectOwnership(self, QJSEngine::CppOwnership);
    return self;
}

// Looked up on every use and not stored, because this object can outlive the drive state. Null
// when none is registered, so callers check it.
DriveState *FileListActions::drive() const
{
    return Registry::instance().get<DriveState>();
}

QString FileListActions::onTap(qint64 entryId, bool pickerMode)
{
    DriveState *state = drive();
    // Without a drive state the flag is false, and run() then answers "none".
    return run(entryId, pickerMode, state && state->selectionMode());
}

// The modifiers come as an int from QML and are turned back into Qt flags. A tap leaves the switch
// and takes the final return, which also covers a value outside the enumeration.
QString FileListActions::clickAction(int modifiers, bool pickerMode, bool hasAnchor) const
{
    switch (entry_presentation::clickAction(Qt::KeyboardModifiers(modifiers), pickerMode, hasAnchor)) {
    case entry_presentation::ClickAction::range: return QStringLiteral("range");
    case entry_presentation::ClickAction::toggle: return QStringLiteral("toggle");
    case entry_presentation::ClickAction::tap: break;
    }
    return QStringLiteral("tap");
}

QString FileListActions::keyAction(int key, int modifiers, bool pickerMode) const
{
    return entry_presentation::keyActionName(entry_presentation::keyAction(key, Qt::KeyboardModifiers(modifiers), pickerMode));
}

int FileListActions::moveTarget(int key, int modifiers, int current, int count, int perScreen) const
{
    // There is no picker flag to pass on, so the key is always read by the rules outside picker
    // mode.
    return entry_presentation::moveTarget(entry_presentation::keyAction(key, Qt::KeyboardModifiers(modifiers), false),
                                          current, count, perScreen);
}

QString FileListActions::open(qint64 entryId, bool pickerMode)
{
    // Passing false hides a running selection from the rules, so the choice rests on picker mode,
    // the kind of entry and the page alone.
    return run(entryId, pickerMode, false);
}

QString FileListActions::run(qint64 entryId, bool pickerMode, bool selectionMode)
{
    DriveState *state = drive();
    const FileEntryPtr entry = state ? state->cache()->get(entryId) : nullptr;
    // An entry can only come from a drive state, so past this check state is known to be non-null
    // as well.
    if (!entry)
        return entry_presentation::tapActionName(TapAction::none);
    const bool trashPage = state->activePage()->isTrash();
    const TapAction action = entry_presentation::tapAction(pickerMode, selectionMode, entry->isFolder(), trashPage);
    switch (action) {
    case TapAction::openInPicker:
        if (auto *picker = Registry::instance().get<DestinationPickerState>())
            picker->openFolder(entryId);
        // Sent after the picker has been called, and also when no picker is registered.
        Q_EMIT pickerFolderRequested(entryId);
        break;
    case TapAction::toggle:
        state->toggleEntry(*entry);
        break;
    case TapAction::preview:
        Navigator::instance()->push(QStringLiteral("filePreview"), previewRouteArguments(entryId));
        break;
    case TapAction::restoreFolderInTrash:
        // Not awaited: the coroutine runs up to its first wait and continues by itself, so the
        // action name is returned before the user has answered the dialog.
        _handleFolderClickInTrash(entryId);
        break;
    case TapAction::openFolder:
        Navigator::instance()->push(QStringLiteral("folder"), folderRouteArguments(entryId));
        break;
    case TapAction::none:
        break;
    }
    return entry_presentation::tapActionName(action);
}

// Does not go through run(), so the entry is toggled whether or not selection mode is already on.
void FileListActions::onLongPress(qint64 entryId, bool pickerMode)
{
    DriveState *state = drive();
    if (pickerMode || !state)
        return;
    if (const FileEntryPtr entry = state->cache()->get(entryId))
        state->toggleEntry(*entry);
}

QVariantMap FileListActions::folderRouteArguments(qint64 folderId) const
{
    return {{QStringLiteral("folderId"), folderId}};
}

QVariantMap FileListActions::fileTypeImage(const QString &type, const QString &extension) const
{
    // QML passes an empty string for a missing extension; the rules expect no value in that case.
    // fromRgba keeps the alpha of the colour, which fromRgb would replace with full opacity.
    const auto image = entry_presentation::fileTypeImage(
        type, extension.isEmpty() ? std::nullopt : std::optional<QString>(extension));
    return {{QStringLiteral("name"), image.name},
            {QStringLiteral("color"), image.color ? QColor::fromRgba(*image.color) : QColor(Qt::transparent)}};
}

QVariantMap FileListActions::previewRouteArguments(qint64 entryId) const
{
    QVariantMap args{{QStringLiteral("entryId"), entryId}};
    // The id is always included, the entry's data only if it is cached, so a reader of these
    // arguments must cope without "entry".
    if (DriveState *state = drive()) {
        if (const FileEntryPtr entry = state->cache()->get(entryId))
            args.insert(QStringLiteral("entry"), jsonToVariant(entry->toJson()));
    }
    return args;
}

// QStringLiteral inside a coroutine trips GCC 12 ("array used as initializer").
QCoro::Task<> FileListActions::_handleFolderClickInTrash(qint64 entryId)
{
    // The drive state may be destroyed while the coroutine waits; the guarded pointer then turns
    // null, and it is tested after each wait that precedes another use.
    QPointer<DriveState> state(drive());
    if (!state)
        co_return;
    const FileEntryPtr entry = state->cache()->get(entryId);
    if (!entry)
        co_return;
    // Opened from the release of the tap: a modal popup opened while that event
    // is still being delivered closes again at once, so wait for the next turn.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (!state)
        co_return;
    const std::optional<bool> confirmed = co_await Dialogs::instance()->showConfirmationDialog(
        QString::fromLatin1("Restore"), QString::fromLatin1("To view this folder, you need to restore it first"),
        QString::fromLatin1("Folder is in trash"));
    // No answer and a refusal both end here: an empty optional and false each differ from true.
    if (confirmed != true || !state)
        co_return;
    try {
        const QList<qint64> ids{entryId};
        co_await state->restoreEntries(ids);
    } catch (const std::exception &e) {
        // Returning after the report keeps the success message below from appearing for a failed
        // restore.
        reportFailure(e, {Dialogs::instance(), lcDrive(), "restoring a folder"});
        co_return;
    }
    Dialogs::instance()->showSnackBar(
        trans(QString::fromLatin1("Restored :name"), Replacements{qMakePair(QString::fromLatin1("name"), displayName(entry->name))}));
}

// The offline copy wins over the preview's, and both must match the entry's size when it is known
// to the cache check: for an entry of 2048 bytes, a preview copy of 1024 is passed over and the
// address stays empty. An incomplete offline copy does not end the search. fromLocalFile also
// escapes characters such as "#", which would otherwise cut the path.
QUrl FileListActions::localCopyUrl(qint64 entryId) const
{
    DriveState *state = drive();
    const FileEntryPtr entry = state ? state->cache()->get(entryId) : nullptr;
    if (!entry)
        return {};
    if (OfflinedEntries *offline = state->offlinedEntries(); offline && offline->isFullyDownloaded(*entry))
        return QUrl::fromLocalFile(offline->getPath(*entry));
    // Where the preview keeps its copy, under the verified temporary folder.
    const LocalStorage *storage = Registry::instance().get<LocalStorage>();
    const std::optional<QString> copy = storage ? PreviewCache(*storage).existingCopy(*entry) : std::nullopt;
    return copy ? QUrl::fromLocalFile(*copy) : QUrl();
}

// Order and duplicates are kept, and nothing is checked on disk here.
QStringList FileListActions::localFilePaths(const QList<QUrl> &urls) const
{
    QStringList paths;
    for (const QUrl &url : urls) {
        if (!url.isLocalFile())
            continue;
        // Checked by the queue's intake, as picked and handed-over files are.
        paths.append(url.toLocalFile());
    }
    return paths;
}

int FileListActions::uploadDropped(const QList<QUrl> &urls)
{
    DriveState *state = drive();
    const QStringList paths = localFilePaths(urls);
    if (!state || paths.isEmpty())
        return 0;
    state->uploadFiles(paths);
    // Counts the paths handed over, not what the queue accepts: three dropped addresses with one
    // remote among them give 2.
    return int(paths.size());
}
