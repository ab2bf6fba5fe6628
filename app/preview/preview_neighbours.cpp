#include "preview/preview_neighbours.h"

#include "drive/drive_scroll_controller.h"
#include "drive/drive_state.h"
#include "drive/entry_cache.h"
#include "entries/entry_variant.h"
#include "preview/file_preview_state.h"

namespace preview_neighbours {

Place placeIn(const QList<qint64> &ids, qint64 current, const std::function<bool(qint64)> &browsable)
{
    Place place;
    bool passed = false;
    for (const qint64 id : ids) {
        if (!browsable(id))
            continue;
        ++place.count;
        if (passed) {
            if (!place.next)
                place.next = id;
        } else if (id == current) {
            passed = true;
            place.position = place.count;
        } else {
            place.previous = id;
        }
    }
    // Not in the listing (or not browsable): no steps from it.
    if (!passed)
        place.previous.reset();
    return place;
}

int waitingRowBeside(const QList<qint64> &ids, qint64 current, bool forward)
{
    const qsizetype at = ids.indexOf(current);
    if (at < 0)
        return -1;
    if (forward) {
        for (qsizetype row = at + 1; row < ids.size(); ++row)
            if (ids[row] < 0)
                return int(row);
    } else {
        for (qsizetype row = at - 1; row >= 0; --row)
            if (ids[row] < 0)
                return int(row);
    }
    return -1;
}

bool browsableKind(const QString &previewKind)
{
    return previewKind == QLatin1String("image") || previewKind == QLatin1String("pdf");
}

} // namespace preview_neighbours

PreviewNeighbours::PreviewNeighbours(DriveState *drive, QObject *parent)
    : QObject(parent)
    , _drive(drive)
{
    if (!_drive)
        return;
    connect(_drive, &DriveState::listingChanged, this, [this] {
        // Only the listing the preview came from; it may have been reloaded,
        // reordered or lost an entry meanwhile.
        if (_taken && _drive->activePagePointer() == _page && _drive->entryIds().contains(_entryId))
            _ids = _drive->entryIds();
        _update();
        _checkReach();
    });
    connect(_drive, &DriveState::entriesUpdated, this, &PreviewNeighbours::_update);
}

void PreviewNeighbours::setEntry(const QVariantMap &entry)
{
    if (entry == _entry)
        return;
    _entry = entry;
    _reaching.reset(); // a step still waiting for rows is overtaken
    const std::optional<FileEntry> e = entryFromVariant(entry);
    _entryId = e ? e->id : 0;
    if (!_taken)
        _takeListing();
    Q_EMIT entryChanged();
    _update();
}

namespace {
/// Pages fetched for one step at most: a folder of thousands of other files
/// between two pictures is not walked through in the background.
constexpr int maxFetchesPerStep = 40;
}

bool PreviewNeighbours::_waitingBeside(bool forward) const
{
    // Only while the listing is live: rows of a page left behind never come.
    return _taken && _drive && _drive->activePagePointer() == _page
        && preview_neighbours::waitingRowBeside(_ids, _entryId, forward) >= 0;
}

void PreviewNeighbours::reach(bool forward)
{
    _reaching = forward;
    _fetches = 0;
    _askedRow = -1;
    _checkReach();
}

bool PreviewNeighbours::_fetchBeside(bool forward)
{
    const int row = preview_neighbours::waitingRowBeside(_ids, _entryId, forward);
    if (row < 0 || !_drive)
        return false;
    if (row == _askedRow) // still on its way
        return true;
    if (++_fetches > maxFetchesPerStep)
        return false;
    _askedRow = row;
    const int perPage = int(std::max<qint64>(1, _drive->pagination().perPage));
    const int first = forward ? row : std::max(0, row - perPage + 1);
    _drive->scrollController()->onRowsShown(first, first + perPage - 1);
    return true;
}

void PreviewNeighbours::_checkReach()
{
    if (!_reaching)
        return;
    const bool forward = *_reaching;
    const std::optional<qint64> &found = forward ? _place.next : _place.previous;
    if (found) {
        _reaching.reset();
        Q_EMIT reached(_variantOf(found), forward);
        return;
    }
    // Rows asked for wait for their page; rows that came without a picture or
    // PDF send the step on to the next waiting ones.
    if (!_waitingBeside(forward) || !_fetchBeside(forward))
        _reaching.reset();
}

void PreviewNeighbours::_takeListing()
{
    if (!_drive || _entryId == 0 || !_drive->entryIds().contains(_entryId))
        return;
    _taken = true;
    _ids = _drive->entryIds();
    _page = _drive->activePagePointer();
}

void PreviewNeighbours::_update()
{
    using namespace preview_neighbours;
    const Place place = placeIn(_ids, _entryId, [this](qint64 id) { return _browsable(id); });
    const bool before = place.position > 0 && !place.previous && _waitingBeside(false);
    const bool after = place.position > 0 && !place.next && _waitingBeside(true);
    if (place.position == _place.position && place.count == _place.count && place.previous == _place.previous
        && place.next == _place.next && before == _waitingBefore && after == _waitingAfter)
        return;
    _place = place;
    _waitingBefore = before;
    _waitingAfter = after;
    Q_EMIT placeChanged();
}

bool PreviewNeighbours::_browsable(qint64 id) const
{
    // An entry the cache no longer has (deleted, moved away) is stepped over.
    const FileEntryPtr entry = _drive ? _drive->cache()->get(id) : nullptr;
    return entry && preview_neighbours::browsableKind(FilePreviewState::previewKind(*entry));
}

QVariantMap PreviewNeighbours::_variantOf(const std::optional<qint64> &id) const
{
    const FileEntryPtr entry = id && _drive ? _drive->cache()->get(*id) : nullptr;
    return entry ? entryToVariant(*entry) : QVariantMap();
}
