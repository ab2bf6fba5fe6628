/*
 * Reads a stored JSON response back into the entry cache and later reconciles it with the live
 * answer. show() parses the file and remembers its ids in _savedIds; merged() compares that list
 * with the rows on screen to tell the user's changes from the backend's. merged() has to run
 * before settle(), which empties _savedIds and with it the means to notice removals.
 */
#include "drive/saved_first_page.h"

#include "drive/drive_log.h"
#include "drive/entry_cache.h"

#include <QFileInfo>
#include <QSet>
#include <algorithm>

// Read on the UI thread before the first frame: an answer far larger than a page
// of entries is not worth blocking the start for.
static constexpr qint64 maxSavedRowsBytes = 4 * 1024 * 1024;

std::optional<SavedFirstPage::Rows> SavedFirstPage::show(const Json &query)
{
    if (_tried)
        return std::nullopt;
    // Set before any check, so a failed attempt uses up the run's one try too.
    _tried = true;
    const LocalStorageAdapter &store = _cache->storage();
    const QString key = EntryCache::_responseCacheKey(query);
    // QFileInfo gives 0 for a missing file, so this also covers a query that was never saved.
    const qint64 size = QFileInfo(store.pathOf(key)).size();
    if (size <= 0 || size > maxSavedRowsBytes)
        return std::nullopt;
    const std::optional<QString> text = store.get(key);
    if (!text)
        return std::nullopt;
    // Parsed in full before the cache is touched: an entry that throws halfway leaves no part of
    // the listing behind.
    QList<FileEntryPtr> entries;
    Rows rows;
    try {
        const Json map = parseJson(text->toUtf8());
        if (!map.is_object())
            return std::nullopt;
        const auto data = map.find("data");
        // An empty saved listing would show the empty state until the answer
        // comes; the spinner is the honest picture then.
        if (data == map.end() || !data->is_array() || data->empty())
            return std::nullopt;
        for (const Json &item : *data)
            entries.append(std::make_shared<FileEntry>(FileEntry::fromJson(item)));
        rows.pagination = ListingPagination::of(Pagination::fromJson(map));
    } catch (const std::exception &e) {
        qCInfo(lcDrive) << "saved home listing unreadable:" << e.what();
        return std::nullopt;
    }
    rows.ids.reserve(entries.size());
    for (FileEntryPtr &entry : entries) {
        // Taken out first, since the move below empties the pointer.
        const qint64 id = entry->id;
        if (!_cache->get(id))
            _cache->set(id, std::move(entry));
        rows.ids.append(id);
    }
    _savedIds = rows.ids;
    _showing = true;
    return rows;
}

void SavedFirstPage::settle()
{
    _showing = false;
    _savedIds.clear();
}

// With saved 1,2,3, current 1,3,9 and fresh 4,1,2,3, row 2 was removed by the user and is left
// out, giving 4,1,3. Row 9 is neither saved nor fresh, so it counts as added; if 4 is the only
// folder the result is 4,9,1,3.
QList<qint64> SavedFirstPage::merged(const QList<qint64> &fresh, const QList<qint64> &current) const
{
    const QSet<qint64> saved(_savedIds.begin(), _savedIds.end());
    const QSet<qint64> listed(current.begin(), current.end());
    QList<qint64> target;
    target.reserve(fresh.size());
    for (qint64 id : fresh) {
        if (!saved.contains(id) || listed.contains(id))
            target.append(id);
    }
    const QSet<qint64> inTarget(target.begin(), target.end());
    QList<qint64> added;
    for (qint64 id : current) {
        if (!saved.contains(id) && !inTarget.contains(id))
            added.append(id);
    }
    if (!added.isEmpty()) {
        // The count serves as an insert position, which relies on folders leading the list. An id
        // missing from the cache counts as no folder.
        const qsizetype folders = std::count_if(target.begin(), target.end(), [this](qint64 id) {
            const FileEntryPtr e = _cache->get(id);
            return e && e->isFolder();
        });
        for (qsizetype i = 0; i < added.size(); ++i)
            target.insert(folders + i, added.at(i));
    }
    return target;
}
