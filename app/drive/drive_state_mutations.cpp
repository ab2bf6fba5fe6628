// The drive state's mutations: each updates the listing in place.
#include "drive/drive_state.h"

#include "core/localization.h"
#include "core/screen_services.h"
#include "core/text_helpers.h"
#include "drive/entry_cache.h"
#include "drive/entry_presentation.h"
#include "entries/file_entries_api.h"
#include "transfers/file_upload.h"
#include "transfers/transfer_queue.h"

/// The loading overlay over a removal (delete, restore): hidden when the removal
/// ends, however it ends, and the listing notified if it still exists.
class RemovalOverlay
{
public:
    RemovalOverlay(DriveState *state, const QString &message)
        : _state(state)
        , _alive(state->_lifetime.watch())
        , _overlay(state->_loading, trans(message))
    {
    }
    ~RemovalOverlay()
    {
        _overlay.hide();
        if (_alive)
            _state->notify();
    }
    RemovalOverlay(const RemovalOverlay &) = delete;
    RemovalOverlay &operator=(const RemovalOverlay &) = delete;

private:
    DriveState *_state;
    Lifetime::Watch _alive;
    LoadingOverlayScope _overlay;
};

// Reads the folder from the active page's fixed query parameters, so a page must be active. A
// missing or non-string "folderId" gives none, which createFolder and uploadFiles pass on as the
// parent.
std::optional<QString> DriveState::_activeFolderId() const
{
    const Json &params = _activePage->staticQueryParams;
    auto it = params.find("folderId");
    if (it == params.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

void DriveState::addEntries(const QList<FileEntryPtr> &entries)
{
    if (entries.isEmpty())
        return;
    // Right after the folders: after the last folder above the first file, rows
    // still waiting for their page not counted (the listing lists folders first).
    const QList<qint64> &rows = _listing.ids();
    int k = 0;
    for (int row = 0; row < rows.size(); ++row) {
        if (SparseListing::isPlaceholder(rows.at(row)))
            continue;
        const FileEntryPtr e = _cache->get(rows.at(row));
        if (!e || !e->isFolder())
            break;
        k = row + 1;
    }
    // All at the same place: the last given first.
    QList<qint64> ids;
    for (const FileEntryPtr &e : entries) {
        _cache->set(e->id, e);
        ids.prepend(e->id);
    }
    _applyChanges(_listing.insert(k, ids));
}

void DriveState::removeEntries(const QList<qint64> &ids, bool notify_)
{
    _applyChanges(_listing.remove(QSet<qint64>(ids.begin(), ids.end())));
    _pagination.total = std::max<qint64>(0, _pagination.total.value_or(0) - ids.size());
    _touch(listingConcern);
    if (notify_)
        notify();
}

QCoro::Task<FileEntryPtr> DriveState::createFolder(QString name)
{
    const Lifetime::Watch alive = _lifetime.watch();
    auto folder = std::make_shared<FileEntry>(co_await _api->createFolder(name, _activeFolderId()));
    if (alive) {
        addEntries({folder});
        notify();
    }
    co_return folder;
}

QCoro::Task<FileEntryPtr> DriveState::renameFile(FileEntryPtr entry, QString name)
{
    const Lifetime::Watch alive = _lifetime.watch();
    auto renamed = std::make_shared<FileEntry>(co_await _api->renameFile(entry->id, name));
    if (!alive)
        co_return renamed;
    const FileEntryPtr cached = _cache->get(renamed->id);
    if (!cached)
        co_return renamed;
    cached->name = name;
    _cache->set(cached->id, cached);
    _pendingEntryChanges.append(cached->id);
    notify();
    co_return cached;
}

QCoro::Task<QList<FileEntryPtr>> DriveState::moveOrCopyEntries(QList<FileEntryPtr> entries,
                                                               std::optional<qint64> destination, EntryMoveType type)
{
    const Lifetime::Watch alive = _lifetime.watch();
    QList<qint64> ids;
    for (const FileEntryPtr &e : entries)
        ids.append(e->id);
    const QList<FileEntry> result = co_await _api->moveOrCopyEntries(ids, destination, type);
    if (alive && type != EntryMoveType::move)
        Q_EMIT storageChanged();
    QList<FileEntryPtr> out;
    for (const FileEntry &e : result)
        out.append(std::make_shared<FileEntry>(e));
    if (!alive)
        co_return out;
    if (type == EntryMoveType::move)
        removeEntries(ids);
    else
        addEntries(out);
    notify();
    co_return out;
}

QCoro::Task<bool> DriveState::deleteEntries(QList<qint64> ids, bool deleteForever)
{
    const Lifetime::Watch alive = _lifetime.watch();
    if (!_confirmer)
        co_return false;
    // The dialog names what goes (the entry, or how many) and says when it is for good.
    QStringList names;
    for (qint64 id : std::as_const(ids)) {
        const FileEntryPtr e = _cache->get(id);
        names.append(e ? displayName(e->name) : QString());
    }
    const entry_presentation::DeletionConfirmation texts = entry_presentation::deletionConfirmation(names, deleteForever);
    const std::optional<bool> confirmed = co_await _confirmer->askConfirmation(texts.confirm, texts.message, texts.title);
    if (!alive || confirmed != true)
        co_return false;
    const RemovalOverlay overlay(this, QStringLiteral("در حال حذف"));
    co_await _api->deleteFiles(ids, deleteForever);
    if (!alive)
        co_return true;
    removeEntries(ids);
    Q_EMIT storageChanged();
    co_return true;
}

QCoro::Task<> DriveState::restoreEntries(QList<qint64> ids)
{
    const Lifetime::Watch alive = _lifetime.watch();
    const RemovalOverlay overlay(this, QStringLiteral("درحال بازگردانی"));
    co_await _api->restoreEntries(ids);
    if (!alive)
        co_return;
    removeEntries(ids);
    Q_EMIT storageChanged();
}

QCoro::Task<bool> DriveState::emptyTrash()
{
    const Lifetime::Watch alive = _lifetime.watch();
    if (!_confirmer)
        co_return false;
    const std::optional<bool> confirmed = co_await _confirmer->askConfirmation(
        trans(QStringLiteral("خالی کردن")),
        trans(QStringLiteral("همه فایل ها و پوشه های زباله دان برای همیشه حذف می شوند. این کار قابل بازگشت نیست.")),
        trans(QStringLiteral("خالی کردن زباله دان")));
    if (!alive || confirmed != true)
        co_return false;
    const RemovalOverlay overlay(this, QStringLiteral("در حال خالی کردن زباله دان"));
    // Each round lists the trash's first page again: what a round deleted is gone
    // from it. A folder deleted for good takes its contents with it, and only the
    // trash's top entries are listed.
    Json query = Json::object();
    query["deletedOnly"] = "true";
    query["perPage"] = std::to_string(emptyTrashBatch);
    query["page"] = "1";
    QSet<qint64> seen;
    while (true) {
        const QString text = co_await _api->loadEntries(query);
        const Json page = parseJson(text.toUtf8());
        QList<qint64> ids;
        if (const auto data = page.find("data"); page.is_object() && data != page.end() && data->is_array()) {
            for (const Json &item : *data) {
                const auto id = item.is_object() ? item.find("id") : item.end();
                if (id != item.end() && id->is_number_integer() && !seen.contains(id->get<qint64>()))
                    ids.append(id->get<qint64>());
            }
        }
        // An answer that lists nothing new ends it (and a backend that keeps listing
        // what it deleted cannot keep us here).
        if (ids.isEmpty())
            break;
        seen.unite(QSet<qint64>(ids.begin(), ids.end()));
        co_await _api->deleteFiles(ids, true);
        if (!alive)
            co_return true;
    }
    if (!alive)
        co_return true;
    if (_activePage->isTrash()) {
        // Every row goes, those still waiting for their page too.
        const QList<qint64> listed = _listing.ids();
        removeEntries(listed);
    }
    Q_EMIT storageChanged();
    co_return true;
}

QCoro::Task<> DriveState::addToStarred(QList<qint64> ids)
{
    const Lifetime::Watch alive = _lifetime.watch();
    co_await _api->addToStarred(ids);
    if (!alive)
        co_return;
    for (qint64 id : std::as_const(ids)) {
        if (const FileEntryPtr e = _cache->get(id)) {
            e->addToStarred();
            _pendingEntryChanges.append(id);
        }
    }
    notify();
}

QCoro::Task<> DriveState::removeFromStarred(QList<qint64> ids)
{
    const Lifetime::Watch alive = _lifetime.watch();
    co_await _api->removeFromStarred(ids);
    if (!alive)
        co_return;
    for (qint64 id : std::as_const(ids)) {
        if (const FileEntryPtr e = _cache->get(id)) {
            e->removeFromStarred();
            _pendingEntryChanges.append(id);
        }
    }
    notify();
}

QCoro::Task<QList<FileEntryUser>> DriveState::unshare(qint64 entryId, qint64 personId)
{
    const Lifetime::Watch alive = _lifetime.watch();
    const QList<FileEntryUser> users = co_await _api->removeUser(entryId, personId);
    if (!alive)
        co_return users;
    if (_activePage->isShares())
        removeEntries({entryId});
    co_return updateEntryUsers({entryId}, users);
}

// Replaces the whole user list of each cached entry and hands the same list back, so unshare can
// return it directly.
QList<FileEntryUser> DriveState::updateEntryUsers(const QList<qint64> &ids, const QList<FileEntryUser> &users)
{
    for (qint64 id : ids) {
        if (const FileEntryPtr e = _cache->get(id)) {
            e->users = users;
            _pendingEntryChanges.append(id);
        }
    }
    notify();
    return users;
}

void DriveState::uploadFiles(const QStringList &paths)
{
    if (!_transferQueue)
        return;
    // The queue's one intake checks them (regular files, folders recreated, the rest said).
    _transferQueue->addUploads(paths, _activeFolderId());
}

void DriveState::_onUploadCompleted(const FileEntryPtr &entry)
{
    if (!entry)
        return;
    Q_EMIT storageChanged();
    if (!_activePage->acceptsUploads())
        return;
    // Only what landed in the folder on display joins its list (a folder handed over
    // brings files for the folders made inside it).
    const std::optional<QString> parent = entry->parentId ? std::optional(QString::number(*entry->parentId))
                                                          : std::nullopt;
    if (parent.value_or(QString()) != _activeFolderId().value_or(QString()) || _listing.isLoaded(entry->id))
        return;
    entry->permissions = {EntryPermission::download, EntryPermission::update, EntryPermission::delete_};
    addEntries({entry});
    notify();
}
