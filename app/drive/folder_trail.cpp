#include "drive/folder_trail.h"

#include "core/localization.h"
#include "core/navigator.h"
#include "core/text_helpers.h"
#include "drive/drive_state.h"
#include "drive/entry_cache.h"

namespace folder_trail {

QList<qint64> parentIds(const FileEntry &folder)
{
    const QStringList parts = folder.path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.size() > maxDepth)
        return {};
    QList<qint64> ids;
    for (const QString &part : parts) {
        bool ok = false;
        const qint64 id = part.toLongLong(&ok);
        if (!ok || id <= 0)
            return {};
        if (id != folder.id)
            ids.append(id);
    }
    return ids;
}

/// Another user owns it: it sits in what is shared with the user.
static bool ownedByAnother(const FileEntry &entry, std::optional<qint64> userId)
{
    for (const FileEntryUser &u : entry.users) {
        if (u.ownsEntry.value_or(false) && u.id && userId)
            return *u.id != *userId;
    }
    return false;
}

QList<Crumb> trailOf(const FileEntry &folder, const std::function<FileEntryPtr(qint64)> &get,
                     std::optional<qint64> userId)
{
    const QList<qint64> ids = parentIds(folder);
    // From the nearest parent up, while each is known.
    QList<Crumb> parents;
    for (qsizetype i = ids.size() - 1; i >= 0; --i) {
        const FileEntryPtr parent = get(ids.at(i));
        if (!parent)
            break;
        parents.prepend({Crumb::folder, parent->id, displayName(parent->name)});
    }
    QList<Crumb> trail;
    if (ownedByAnother(folder, userId))
        trail.append({Crumb::shared, 0, trans(QStringLiteral("اشتراک گذاری"))});
    else
        trail.append({Crumb::root, 0, trans(QStringLiteral("فایل ها"))});
    trail.append(parents);
    trail.append({Crumb::folder, folder.id, displayName(folder.name)});
    return trail;
}

} // namespace folder_trail

FolderTrail::FolderTrail(DriveState *drive, Navigator *navigator, QObject *parent)
    : QObject(parent)
    , _drive(drive)
    , _navigator(navigator)
{
    if (_drive) {
        connect(_drive->entryLookup(), &EntryLookup::found, this, &FolderTrail::_rebuild);
        // A parent renamed meanwhile is shown by its new name.
        connect(_drive, &DriveState::entriesUpdated, this, &FolderTrail::_rebuild);
    }
}

void FolderTrail::setFolderId(qint64 id)
{
    if (id == _folderId)
        return;
    _folderId = id;
    Q_EMIT folderIdChanged();
    _rebuild();
    if (_drive) {
        if (const FileEntryPtr folder = _drive->cache()->get(_folderId))
            _drive->entryLookup()->fetchMissing(folder_trail::parentIds(*folder));
    }
}

void FolderTrail::open(int index)
{
    if (!_navigator || index < 0 || index >= _trail.size() - 1)
        return;
    const folder_trail::Crumb &c = _trail.at(index);
    const QString route = c.kind == folder_trail::Crumb::root     ? QStringLiteral("/files")
                          : c.kind == folder_trail::Crumb::shared ? QStringLiteral("shared")
                                                                  : QString();
    if (route.isEmpty())
        _navigator->push(QStringLiteral("folder"), QVariantMap{{QStringLiteral("folderId"), c.id}});
    else
        _navigator->pushAndClear(route);
}

void FolderTrail::_rebuild()
{
    QVariantList crumbs;
    const FileEntryPtr folder = _drive ? _drive->cache()->get(_folderId) : nullptr;
    QList<folder_trail::Crumb> trail;
    if (folder) {
        EntryCache *cache = _drive->cache();
        trail = folder_trail::trailOf(*folder, [cache](qint64 id) { return cache->get(id); }, cache->user().id);
        for (qsizetype i = 0; i < trail.size(); ++i) {
            const folder_trail::Crumb &c = trail.at(i);
            const QString kind = c.kind == folder_trail::Crumb::root     ? QStringLiteral("root")
                                 : c.kind == folder_trail::Crumb::shared ? QStringLiteral("shared")
                                                                         : QStringLiteral("folder");
            crumbs.append(QVariantMap{
                {QStringLiteral("kind"), kind},
                {QStringLiteral("key"), c.kind == folder_trail::Crumb::folder ? QString::number(c.id) : kind},
                {QStringLiteral("index"), int(i)},
                {QStringLiteral("id"), c.id},
                {QStringLiteral("name"), c.name},
                {QStringLiteral("current"), i == trail.size() - 1},
            });
        }
    }
    _trail = trail;
    if (crumbs == _crumbs)
        return;
    _crumbs = crumbs;
    Q_EMIT crumbsChanged();
}
