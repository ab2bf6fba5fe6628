// What the screens ask of the drive state besides loading: pages opened by kind,
// search filters, the selection, reloads and uploads.
#include "drive/drive_state.h"

#include "core/preference_state.h"
#include "drive/drive_log.h"
#include "drive/entry_cache.h"

// A filter that was never set and one set to null count as the same, so clearing an unset filter
// returns before any reload or notice. A cleared filter stays in the query as null instead of
// losing its key.
void DriveState::setSearchFilter(const QString &key, const std::optional<QString> &value, bool reload)
{
    Json &params = _activePage->staticQueryParams;
    const std::string k = key.toStdString();
    const Json wanted = value ? Json(value->toStdString()) : Json(nullptr);
    // The check for the key comes first because reading a missing key with [] on a non-const JSON
    // object would insert it.
    const Json current = params.contains(k) ? params[k] : Json(nullptr);
    if (current == wanted)
        return;
    params[k] = wanted;
    _touch(filtersConcern);
    if (reload)
        _reload();
    notify();
}

// ---- Selection ----

void DriveState::selectAll()
{
    // The rows that have their entry: those waiting for their page hold nothing to act on.
    _selection.selectAll(_listing.loadedIds());
    notify();
}

void DriveState::deselectAll()
{
    _selection.clear();
    notify();
}

void DriveState::toggleEntry(const FileEntry &entry)
{
    toggleEntryId(entry.id);
}

void DriveState::toggleEntryId(qint64 id)
{
    // A row waiting for its page has no entry to select.
    if (id <= 0)
        return;
    _selection.toggle(id);
    notify();
}

// The bounds are rows of the listing as it stands now, not ids, and the view is told only when the
// selection reports a change.
void DriveState::selectRange(int from, int to)
{
    if (_selection.addRange(_listing.ids(), from, to))
        notify();
}

// ---- For QML screens ----

void DriveState::openPageOfKind(const QString &kind)
{
    // Stays null for a kind not listed below, which leaves the current page open and logs the
    // name.
    FilePagePtr page;
    if (kind == QLatin1String("root"))
        page = std::make_shared<RootFolderPage>();
    else if (kind == QLatin1String("home"))
        page = std::make_shared<RootFolderPage>(RootFolderPage::Order::newestFirst);
    else if (kind == QLatin1String("recent"))
        page = std::make_shared<RecentPage>();
    else if (kind == QLatin1String("shares"))
        page = std::make_shared<SharesPage>();
    else if (kind == QLatin1String("starred"))
        page = std::make_shared<StarredPage>();
    else if (kind == QLatin1String("trash"))
        page = std::make_shared<TrashPage>();
    else if (kind == QLatin1String("offlined"))
        page = std::make_shared<OfflinedPage>(_offlinedEntries);
    else if (kind == QLatin1String("search"))
        page = std::make_shared<SearchPage>();
    if (page)
        openPage(std::move(page));
    else
        qCWarning(lcDrive) << "no page of kind" << kind;
}

// Opens only a folder whose entry is already in the cache. On false nothing has changed, so the
// caller can fetch the entry and try again.
bool DriveState::openFolderPage(qint64 folderId)
{
    const FileEntryPtr folder = _cache->get(folderId);
    if (!folder || !folder->isFolder())
        return false;
    openPage(std::make_shared<FolderPage>(folder));
    return true;
}

void DriveState::reload()
{
    _reload();
}

void DriveState::setSearchFilterValue(const QString &key, const QVariant &value, bool reload)
{
    // Null, invalid and empty values all end up as no value, so a cleared text field removes its
    // filter instead of searching for empty text.
    const QString text = value.isNull() || !value.isValid() ? QString() : value.toString();
    setSearchFilter(key, text.isEmpty() ? std::nullopt : std::optional<QString>(text), reload);
}

void DriveState::setListingOrder(const QString &column, const QString &direction)
{
    if (!PreferenceState::isOrderColumn(column) || !PreferenceState::isOrderDirection(direction))
        return;
    if (_preferences)
        _preferences->setFileListOrder(column, direction); // comes back through its signal
    else
        _applyOrder(column, direction);
}

// Ends both paths of a change of order: called directly without preferences, or once they report
// the new order.
void DriveState::_applyOrder(const QString &column, const QString &direction)
{
    // An order that is already in force stops here, so hearing the same one twice does not load
    // the listing again.
    if (column == _orderBy && direction == _orderDir)
        return;
    _orderBy = column;
    _orderDir = direction;
    // The order is kept and announced even when the page on display cannot be sorted; such a page
    // just keeps its rows.
    Q_EMIT orderChanged();
    if (!_activePage->sortable())
        return;
    _activePage->setSortOrder(column, direction);
    _reload();
}
