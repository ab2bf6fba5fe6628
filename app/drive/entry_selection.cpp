/*
 * Holds the selected ids as a list, for their order, and as a set, for quick lookup, next to a
 * record of the rows to redraw. The selection is replaced only through set, which keeps list and
 * set in step; the public methods add what changed to the record. takeChanges hands that record
 * over and starts an empty one.
 */
#include "drive/entry_selection.h"

#include <algorithm>

void EntrySelection::set(QList<qint64> ids)
{
    _ids = std::move(ids);
    // Built from _ids, as the parameter has just been moved from.
    _set = QSet<qint64>(_ids.begin(), _ids.end());
}

void EntrySelection::selectAll(const QList<qint64> &listed)
{
    set(listed);
    _everyRowChanged = true;
}

void EntrySelection::clear(bool everyRow)
{
    // The ids are recorded before set empties the list.
    if (everyRow)
        _everyRowChanged = true;
    else
        _changedIds.append(_ids);
    set({});
}

void EntrySelection::toggle(qint64 id)
{
    QList<qint64> ids = _ids;
    if (_set.contains(id))
        ids.removeAll(id);
    else
        ids.append(id);
    set(std::move(ids));
    _changedIds.append(id);
}

bool EntrySelection::addRange(const QList<qint64> &listed, int from, int to)
{
    if (listed.isEmpty())
        return false;
    const int last = int(listed.size()) - 1;
    // In a listing of 5, rows 7 to 2 become 2 to 4.
    const int first = std::clamp(std::min(from, to), 0, last);
    const int end = std::clamp(std::max(from, to), 0, last);
    QList<qint64> ids = _ids;
    QList<qint64> added;
    QSet<qint64> adding;
    for (int row = first; row <= end; ++row) {
        const qint64 id = listed.at(row);
        // A row waiting for its page (no entry yet) cannot be selected.
        if (id > 0 && !_set.contains(id) && !adding.contains(id)) {
            ids.append(id);
            added.append(id);
            adding.insert(id);
        }
    }
    if (added.isEmpty())
        return false;
    set(std::move(ids));
    _changedIds.append(added);
    return true;
}

bool EntrySelection::keepOnly(const QSet<qint64> &listed)
{
    QList<qint64> kept;
    QList<qint64> dropped;
    for (qint64 id : std::as_const(_ids))
        (listed.contains(id) ? kept : dropped).append(id);
    if (dropped.isEmpty())
        return false;
    set(std::move(kept));
    _changedIds.append(dropped);
    return true;
}

EntrySelection::Changes EntrySelection::takeChanges()
{
    Changes out{std::move(_changedIds), _everyRowChanged};
    _changedIds.clear();
    _everyRowChanged = false;
    return out;
}
