#include "preview/preview_neighbours.h"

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
    });
    connect(_drive, &DriveState::entriesUpdated, this, &PreviewNeighbours::_update);
}

void PreviewNeighbours::setEntry(const QVariantMap &entry)
{
    if (entry == _entry)
        return;
    _entry = entry;
    const std::optional<FileEntry> e = entryFromVariant(entry);
    _entryId = e ? e->id : 0;
    if (!_taken)
        _takeListing();
    Q_EMIT entryChanged();
    _update();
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
    if (place.position == _place.position && place.count == _place.count && place.previous == _place.previous
        && place.next == _place.next)
        return;
    _place = place;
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
