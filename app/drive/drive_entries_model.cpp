/*
 * Shows a flat list of entry ids to views and looks up each row's entry in the cache when a role
 * is asked for, so the rows hold no entry data of their own. The id list is shared state: a
 * positive id names an entry, a negative one a row still waiting for its page. Structural changes
 * come through apply(), which pairs each edit of the list with the matching begin and end signals.
 * The other notifications leave the list alone and emit dataChanged, after which views read the
 * rows again. Whoever calls them must therefore have updated the cache or the selection first.
 */
#include "drive/drive_entries_model.h"

#include "core/text_helpers.h"
#include "core/localization.h"
#include "drive/entry_cache.h"
#include "drive/entry_presentation.h"
#include "entries/file_entries_api.h"
#include "drive/offlined_entries.h"

DriveEntriesModel::DriveEntriesModel(EntryCache *cache, OfflinedEntries *offlinedEntries,
                                     std::function<bool(qint64)> isSelected, QObject *parent)
    : QAbstractListModel(parent)
    , _cache(cache)
    , _offlinedEntries(offlinedEntries)
    , _isSelected(std::move(isSelected))
{
    if (_offlinedEntries) {
        // The handler takes no ids, so the whole list is announced, limited to one role to keep
        // delegates from reading the rest again. An empty list has no last row to name, hence the
        // test.
        connect(_offlinedEntries, &OfflinedEntries::changed, this, [this] {
            if (!_ids.isEmpty())
                Q_EMIT dataChanged(index(0), index(int(_ids.size()) - 1), {IsOfflinedRole});
        });
    }
}

int DriveEntriesModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is one of the rows, and rows of a flat list have no children.
    return parent.isValid() ? 0 : int(_ids.size());
}

qint64 DriveEntriesModel::idAt(int row) const
{
    // The range is tested before the list is read. A placeholder's negative id comes out as 0, so
    // callers cannot take it for an entry.
    return row >= 0 && row < _ids.size() && _ids.at(row) > 0 ? _ids.at(row) : 0;
}

/// What a row waiting for its page answers: of each role's type, so that the
/// delegates' typed properties take it, and nothing that could be acted on.
static QVariant placeholderData(int role)
{
    switch (role) {
    case DriveEntriesModel::IdRole: return qint64(0);
    case DriveEntriesModel::IsPlaceholderRole: return true;
    case DriveEntriesModel::IsFolderRole:
    case DriveEntriesModel::IsStarredRole:
    case DriveEntriesModel::IsSelectedRole:
    case DriveEntriesModel::IsOfflinedRole:
    case DriveEntriesModel::IsSvgRole:
    case DriveEntriesModel::IsSharedRole:
    case DriveEntriesModel::CanUpdateRole: return false;
    case DriveEntriesModel::TypeIconColorRole: return QColor(Qt::transparent);
    case DriveEntriesModel::PermissionsRole: return QStringList();
    case DriveEntriesModel::UsersRole: return QVariantList();
    case DriveEntriesModel::EntryRole: return QVariantMap();
    case DriveEntriesModel::FileSizeRole:
    case DriveEntriesModel::ThumbnailRole:
    case DriveEntriesModel::DeletedAtRole:
    case DriveEntriesModel::UpdatedAtRole:
    // An invalid variant stands for "no value", as it does for a loaded entry without a size,
    // thumbnail or deletion date.
    case DriveEntriesModel::CreatedAtRole: return {};
    // The remaining roles are texts, Qt::DisplayRole among them.
    default: return QString();
    }
}

static QVariant optionalText(const std::optional<QString> &v)
{
    return v ? QVariant(*v) : QVariant();
}

QVariant DriveEntriesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= _ids.size())
        return {};
    const qint64 id = _ids.at(index.row());
    // Must come before the other roles: a negative id is neither an entry to look up nor one to
    // ask the selection about.
    if (id < 0)
        return placeholderData(role);
    // This role and the next three need no entry, so they still answer when the cache does not
    // hold the id.
    if (role == IdRole)
        return id;
    if (role == IsPlaceholderRole)
        return false;
    if (role == IsSelectedRole)
        return _isSelected && _isSelected(id);
    if (role == IsOfflinedRole)
        return _offlinedEntries && _offlinedEntries->isOfflined(id);
    // On a cache miss the row stays in the list and its remaining roles answer an invalid variant
    // until entriesChanged() makes views ask again.
    const FileEntryPtr e = _cache ? _cache->get(id) : nullptr;
    if (!e)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case NameRole: return e->name;
    case TypeRole: return e->type;
    case IsFolderRole: return e->isFolder();
    case FileSizeRole: return e->fileSize ? QVariant(*e->fileSize) : QVariant();
    case SizeTextRole: return e->fileSize ? QVariant(sizeText(*e->fileSize)) : QVariant();
    case ExtensionRole: return optionalText(e->extension);
    case MimeRole: return optionalText(e->mime);
    case UpdatedAtRole: return e->updatedAt;
    case CreatedAtRole: return e->createdAt;
    case DeletedAtRole: return e->deletedAt ? QVariant(*e->deletedAt) : QVariant();
    case IsStarredRole: return e->isStarred();
    case ThumbnailRole: return e->thumbnail ? QVariant(*e->thumbnail) : QVariant();
    case UrlRole: return optionalText(e->url);
    case HashRole: return e->hash;
    case PermissionsRole: {
        QStringList names;
        for (EntryPermission p : e->permissions)
            names.append(entryPermissionName(p));
        return names;
    }
    case UsersRole: {
        QVariantList users;
        // Users go through JSON to become plain maps and lists, which QML can read without knowing
        // the C++ type.
        for (const FileEntryUser &u : e->users)
            users.append(jsonToVariant(u.toJson()));
        return users;
    }
    case EntryRole: return jsonToVariant(e->toJson());
    case ShownNameRole: return displayName(trans(e->name));
    case LocationRole: {
        if (!_showsLocation)
            return QString();
        // The cache is not null here, since the entry came from it. The parent is null for an
        // entry without a parent id or with a folder that is not cached; locationsChanged()
        // refreshes the row later.
        const FileEntryPtr parent = e->parentId ? _cache->get(*e->parentId) : nullptr;
        return entry_presentation::locationText(*e, parent.get(), _cache->user().id);
    }
    case SubtitleRole: return entry_presentation::subtitle(*e);
    case ThumbnailUrlRole: {
        if (e->type != QLatin1String("image") || !_api)
            return QString();
        return entry_presentation::imageThumbnailAddress(*e, *_api).value_or(QString());
    }
    case IsSvgRole: return entry_presentation::isSvg(*e);
    case TypeIconNameRole: return entry_presentation::fileTypeImage(e->type, e->extension).name;
    case TypeIconColorRole: {
        const auto image = entry_presentation::fileTypeImage(e->type, e->extension);
        return image.color ? QColor::fromRgba(*image.color) : QColor(Qt::transparent);
    }
    case IsSharedRole: return entry_presentation::isShared(*e);
    case CanUpdateRole: return e->hasPermission(EntryPermission::update);
    default: return {};
    }
}

QHash<int, QByteArray> DriveEntriesModel::roleNames() const
{
    // Delegates bind to these names, so a renamed one breaks the QML that uses it. The base
    // class's names are not merged in, so "display" is not offered to QML.
    return {
        {IdRole, "entryId"},         {NameRole, "name"},           {TypeRole, "type"},
        {IsFolderRole, "isFolder"},  {FileSizeRole, "fileSize"},   {SizeTextRole, "sizeText"},
        {ExtensionRole, "extension"}, {MimeRole, "mime"},          {UpdatedAtRole, "updatedAt"},
        {CreatedAtRole, "createdAt"}, {DeletedAtRole, "deletedAt"}, {IsStarredRole, "isStarred"},
        {IsSelectedRole, "isSelected"}, {IsOfflinedRole, "isOfflined"}, {ThumbnailRole, "thumbnail"},
        {UrlRole, "url"},            {HashRole, "hash"},           {PermissionsRole, "permissions"},
        {UsersRole, "users"},        {EntryRole, "entry"},
        {ShownNameRole, "shownName"}, {SubtitleRole, "subtitle"},   {ThumbnailUrlRole, "thumbnailUrl"},
        {IsSvgRole, "isSvg"},        {TypeIconNameRole, "typeIconName"}, {TypeIconColorRole, "typeIconColor"},
        {IsSharedRole, "isShared"},  {CanUpdateRole, "canUpdate"}, {LocationRole, "location"},
        {IsPlaceholderRole, "isPlaceholder"},
    };
}

void DriveEntriesModel::apply(const QList<Change> &changes, const QList<qint64> &ids)
{
    // One reset anywhere in the batch makes the other steps pointless, because `ids` is already
    // the final list.
    const bool hasReset = std::any_of(changes.begin(), changes.end(), [](const Change &c) { return c.kind == Change::reset; });
    if (hasReset) {
        beginResetModel();
        _ids = ids;
        _ids.detach();
        endResetModel();
        return;
    }
    for (const Change &c : changes) {
        if (c.kind == Change::insert && !c.ids.isEmpty()) {
            // The last row is inclusive: 3 ids at position 40 announce rows 40 to 42. An empty
            // insert would announce a range ending before its start, so it is skipped above.
            beginInsertRows({}, c.position, c.position + int(c.ids.size()) - 1);
            if (c.position == _ids.size()) {
                _ids.append(c.ids);
            } else {
                // Opens the whole gap at once, so the tail moves once instead of once per id. The
                // zeros are overwritten before endInsertRows() lets views read the rows.
                _ids.insert(c.position, c.ids.size(), 0);
                std::copy(c.ids.begin(), c.ids.end(), _ids.begin() + c.position);
            }
            endInsertRows();
        } else if (c.kind == Change::replace && !c.ids.isEmpty()) {
            // The row count stays the same, so views keep their delegates and position. The range
            // must lie inside the list, as nothing is grown here. With no roles named, the signal
            // covers them all, which a placeholder turning into an entry needs.
            std::copy(c.ids.begin(), c.ids.end(), _ids.begin() + c.position);
            Q_EMIT dataChanged(index(c.position), index(c.position + int(c.ids.size()) - 1));
        } else if (c.kind == Change::remove) {
            // Contiguous runs from the end, so earlier rows keep their numbers.
            int i = int(c.rows.size()) - 1;
            // For rows 2, 3, 4, 7 the first pass removes 7 alone, the second walks back from 4 to
            // 2 and removes the three together. This relies on ascending rows without duplicates.
            while (i >= 0) {
                int last = c.rows.at(i);
                int first = last;
                while (i > 0 && c.rows.at(i - 1) == first - 1)
                    first = c.rows.at(--i);
                --i;
                beginRemoveRows({}, first, last);
                _ids.remove(first, last - first + 1);
                endRemoveRows();
            }
        }
    }
    // The rows replayed are the state's. (Kept apart from its list rather than
    // sharing it: each side's next change would copy the whole list, a cost that
    // grows with a big folder's length at every page.)
    if (_ids != ids) {
        // Should not happen; keep the views right in any case.
        beginResetModel();
        _ids = ids;
        _ids.detach();
        endResetModel();
    }
}

void DriveEntriesModel::rowsOf(qint64 id, const std::function<void(int)> &f) const
{
    // An id may stand in several rows, so the search goes on after each hit. The callback must not
    // change the list while it runs.
    for (qsizetype i = _ids.indexOf(id); i >= 0; i = _ids.indexOf(id, i + 1))
        f(int(i));
}

void DriveEntriesModel::entriesChanged(const QList<qint64> &ids)
{
    // Ids that are not listed find no row and emit nothing. No role is named, since any field of
    // the entry may differ.
    for (qint64 id : ids)
        rowsOf(id, [this](int row) { Q_EMIT dataChanged(index(row), index(row)); });
}

void DriveEntriesModel::setShowsLocation(bool shows)
{
    if (shows == _showsLocation)
        return;
    _showsLocation = shows;
    if (!_ids.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(_ids.size()) - 1), {LocationRole});
}

void DriveEntriesModel::locationsChanged(const QList<qint64> &folderIds)
{
    if (!_showsLocation || folderIds.isEmpty())
        return;
    // A set keeps the folder test cheap while every row is visited; the parent is known only from
    // each row's entry, so the rows cannot be found by folder directly.
    const QSet<qint64> folders(folderIds.begin(), folderIds.end());
    for (int row = 0; row < _ids.size(); ++row) {
        const FileEntryPtr e = _cache ? _cache->get(_ids.at(row)) : nullptr;
        if (e && e->parentId && folders.contains(*e->parentId))
            Q_EMIT dataChanged(index(row), index(row), {LocationRole});
    }
}

void DriveEntriesModel::selectionChanged(const QList<qint64> &ids, bool all)
{
    // With `all` set the ids are ignored and a single signal spans the list, instead of one search
    // and one signal per id.
    if (all) {
        if (!_ids.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(_ids.size()) - 1), {IsSelectedRole});
        return;
    }
    for (qint64 id : ids)
        rowsOf(id, [this](int row) { Q_EMIT dataChanged(index(row), index(row), {IsSelectedRole}); });
}
