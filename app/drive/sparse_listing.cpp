#include "drive/sparse_listing.h"

#include "drive/listing_diff.h"

#include <algorithm>

SparseListing::SparseListing(int perPage)
    : _perPage(std::max(1, perPage))
{
}

QList<qint64> SparseListing::loadedIds() const
{
    QList<qint64> out;
    out.reserve(_loaded.size());
    for (qint64 id : _ids) {
        if (!isPlaceholder(id))
            out.append(id);
    }
    return out;
}

QList<int> SparseListing::pagesWithPlaceholders(int first, int last) const
{
    QList<int> pages;
    first = std::max(0, first);
    last = std::min(last, rowCount() - 1);
    for (int row = first; row <= last; ++row) {
        const qint64 id = _ids.at(row);
        const int page = int(std::min<qsizetype>(row / _perPage + 1, maxRows));
        if (!isPlaceholder(id))
            continue;
        const int asked = _hints.contains(id) ? _hints.value(id).page : page;
        if (!pages.contains(asked))
            pages.append(asked);
    }
    return pages;
}

QList<qint64> SparseListing::placeholders(qsizetype n)
{
    QList<qint64> out;
    out.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        out.append(--_lastPlaceholder);
    return out;
}

QList<SparseListing::Change> SparseListing::clear()
{
    _ids.clear();
    _loaded.clear();
    _local.clear();
    _hints.clear();
    return {Change{Change::reset, 0, {}, {}}};
}

void SparseListing::removeRows(const QList<int> &rows, QList<Change> &changes)
{
    if (rows.isEmpty())
        return;
    // One pass over the rows (they are ascending), whatever their number.
    QList<qint64> kept;
    kept.reserve(_ids.size() - rows.size());
    qsizetype next = 0;
    for (qsizetype row = 0; row < _ids.size(); ++row) {
        if (next < rows.size() && rows.at(next) == row) {
            _loaded.remove(_ids.at(row));
            _local.remove(_ids.at(row));
            _hints.remove(_ids.at(row));
            ++next;
        } else {
            kept.append(_ids.at(row));
        }
    }
    _ids = std::move(kept);
    changes.append(Change{Change::remove, 0, {}, rows});
}

void SparseListing::resizeTo(qsizetype total, QList<Change> &changes)
{
    total = std::clamp<qsizetype>(total, 0, maxRows);
    if (_ids.size() < total) {
        const int at = int(_ids.size());
        QList<qint64> added = placeholders(total - _ids.size());
        _ids.append(added);
        changes.append(Change{Change::insert, at, std::move(added), {}});
        return;
    }
    // Only placeholders go: a loaded row stays even past the total.
    QList<int> rows;
    for (qsizetype row = _ids.size() - 1; row >= 0 && _ids.size() - rows.size() > total; --row) {
        if (isPlaceholder(_ids.at(row)))
            rows.prepend(int(row));
    }
    removeRows(rows, changes);
}

void SparseListing::replaceRow(qsizetype row, qint64 id, QList<Change> &changes)
{
    _hints.remove(_ids.at(row));
    _ids[row] = id;
    if (!isPlaceholder(id))
        _loaded.insert(id);
    Change *run = changes.isEmpty() ? nullptr : &changes.last();
    if (run && run->kind == Change::replace && run->position + run->ids.size() == row)
        run->ids.append(id);
    else
        changes.append(Change{Change::replace, int(row), {id}, {}});
}

void SparseListing::insertRow(qsizetype row, qint64 id, QList<Change> &changes)
{
    _ids.insert(row, id);
    _loaded.insert(id);
    Change *run = changes.isEmpty() ? nullptr : &changes.last();
    if (run && run->kind == Change::insert && run->position + run->ids.size() == row)
        run->ids.append(id);
    else
        changes.append(Change{Change::insert, int(row), {id}, {}});
}

QList<SparseListing::Change> SparseListing::takePage(int n, const QList<qint64> &ids, qint64 total)
{
    QList<Change> changes;
    n = std::max(1, n);
    // The page's rows: those of its numbers in the backend's listing.
    const qsizetype start = std::min<qsizetype>(qsizetype(n - 1) * _perPage, _ids.size());
    qsizetype end = std::min<qsizetype>(qsizetype(n) * _perPage, _ids.size());
    // An entry listed near the page's rows is where the answer stands: what follows
    // it in the answer follows it here, whatever drift is left between the rows and
    // the backend's numbering. Rows added here stand where they were put.
    const auto nearbyRow = [&](qint64 id) -> qsizetype {
        if (_local.contains(id))
            return -1;
        const qsizetype from = std::max<qsizetype>(0, start - _perPage);
        const qsizetype to = std::min<qsizetype>(_ids.size(), end + _perPage);
        for (qsizetype row = from; row < to; ++row) {
            if (_ids.at(row) == id)
                return row;
        }
        return -1;
    };
    QSet<qint64> seen;
    qsizetype cursor = start;
    qsizetype firstTaken = -1;
    for (qint64 id : ids) {
        if (id <= 0 || seen.contains(id))
            continue;
        seen.insert(id);
        if (_loaded.contains(id)) {
            if (const qsizetype row = nearbyRow(id); row >= 0) {
                cursor = row + 1;
                if (firstTaken < 0)
                    firstTaken = row;
            }
            continue;
        }
        // The first placeholder from the cursor among the page's rows (or the one
        // right after what the answer stands on); none: a row of its own there.
        qsizetype row = cursor;
        const qsizetype limit = std::min<qsizetype>(_ids.size(), std::max(end, cursor + 1));
        while (row < limit && !isPlaceholder(_ids.at(row)))
            ++row;
        if (row < limit) {
            replaceRow(row, id, changes);
        } else {
            if (_ids.size() >= maxRows)
                continue;
            row = std::min<qsizetype>(cursor, _ids.size());
            insertRow(row, id, changes);
            if (row < end)
                ++end;
        }
        cursor = row + 1;
        if (firstTaken < 0)
            firstTaken = row;
    }
    // The page's placeholders the answer left: the backend's listing ends here
    // (a short page), or their entries sit on the page before or after (a drift),
    // which they ask for next; one asked there and on a page or two beyond has
    // no entry and goes.
    const bool endOfListing = ids.size() < _perPage;
    QList<int> gone;
    // Only the page's rows, unless placeholders elsewhere asked this page: then
    // every row is looked at to find them.
    const bool asked = std::any_of(_hints.cbegin(), _hints.cend(), [n](const Hint &h) { return h.page == n; });
    const qsizetype to = asked ? _ids.size() : std::min<qsizetype>(end, _ids.size());
    for (qsizetype row = asked ? 0 : start; row < to; ++row) {
        const qint64 id = _ids.at(row);
        if (!isPlaceholder(id))
            continue;
        if (const auto hint = _hints.find(id); hint != _hints.end() && hint->page == n) {
            const int next = n + hint->step;
            if (hint->hops < maxHops && next >= 1 && !(endOfListing && hint->step > 0)) {
                hint->page = next;
                ++hint->hops;
            } else {
                gone.append(int(row));
            }
            continue;
        }
        if (row < start || row >= end)
            continue;
        const int step = firstTaken >= 0 && row < firstTaken ? -1 : 1;
        if (n + step < 1 || (endOfListing && step > 0))
            gone.append(int(row));
        else
            _hints.insert(id, Hint{n + step, step, 1});
    }
    // Rows that went for want of an entry while the backend counts more: the rows
    // and its numbering have drifted apart beyond what the answers can mend (an
    // entry added here sits elsewhere there and one of its neighbours was taken
    // from a page before the move). The numbering starts again from this answer.
    if (!gone.isEmpty() && _ids.size() - gone.size() < std::clamp<qint64>(total, 0, maxRows)) {
        renumber(n, ids, total, changes);
        return changes;
    }
    removeRows(gone, changes);
    resizeTo(total, changes);
    return changes;
}

void SparseListing::renumber(int n, const QList<qint64> &ids, qint64 total, QList<Change> &changes)
{
    total = std::clamp<qint64>(total, 0, maxRows);
    if (_ids.size() > total) {
        QList<int> rows;
        for (qsizetype row = total; row < _ids.size(); ++row)
            rows.append(int(row));
        removeRows(rows, changes);
    } else if (_ids.size() < total) {
        const int at = int(_ids.size());
        QList<qint64> added = placeholders(total - _ids.size());
        _ids.append(added);
        changes.append(Change{Change::insert, at, std::move(added), {}});
    }
    // The answer's entries on their rows; every other row waits for its page again
    // (the entries stay cached: their pages come back at once).
    QHash<qsizetype, qint64> placed;
    QSet<qint64> seen;
    qsizetype row = qsizetype(n - 1) * _perPage;
    for (qint64 id : ids) {
        if (id <= 0 || seen.contains(id) || row >= _ids.size())
            continue;
        seen.insert(id);
        placed.insert(row++, id);
    }
    _loaded.clear();
    _local.clear();
    _hints.clear();
    for (qsizetype r = 0; r < _ids.size(); ++r) {
        const qint64 id = placed.value(r, 0);
        if (id > 0) {
            _loaded.insert(id);
            if (_ids.at(r) != id)
                replaceRow(r, id, changes);
        } else if (!isPlaceholder(_ids.at(r))) {
            replaceRow(r, --_lastPlaceholder, changes);
        }
    }
}

QList<SparseListing::Change> SparseListing::insert(int row, const QList<qint64> &ids)
{
    QList<qint64> added;
    for (qint64 id : ids) {
        if (id > 0 && !_loaded.contains(id) && !added.contains(id))
            added.append(id);
    }
    if (added.size() > maxRows - _ids.size())
        added.resize(std::max<qsizetype>(0, maxRows - _ids.size()));
    if (added.isEmpty())
        return {};
    row = int(std::clamp<qsizetype>(row, 0, _ids.size()));
    for (qsizetype k = 0; k < added.size(); ++k) {
        _ids.insert(row + k, added.at(k));
        _loaded.insert(added.at(k));
        _local.insert(added.at(k));
    }
    return {Change{Change::insert, row, added, {}}};
}

QList<SparseListing::Change> SparseListing::remove(const QSet<qint64> &ids)
{
    QList<Change> changes;
    QList<int> rows;
    for (qsizetype row = 0; row < _ids.size(); ++row) {
        if (ids.contains(_ids.at(row)))
            rows.append(int(row));
    }
    removeRows(rows, changes);
    return changes;
}

QList<SparseListing::Change> SparseListing::replaceTop(const QList<qint64> &top, qint64 total)
{
    QList<qint64> target;
    QSet<qint64> seen;
    for (qint64 id : top) {
        if (id > 0 && !seen.contains(id)) {
            seen.insert(id);
            target.append(id);
        }
    }
    qsizetype leading = 0;
    while (leading < _ids.size() && !isPlaceholder(_ids.at(leading)))
        ++leading;
    QList<Change> diff;
    if (leading == _loaded.size())
        diff = listing_diff::changesBetween(_ids.mid(0, leading), target);
    const bool rebuild = leading != _loaded.size()
        || std::any_of(diff.begin(), diff.end(), [](const Change &c) { return c.kind == Change::reset; });
    _loaded = seen;
    _local.intersect(seen);
    if (rebuild) {
        // A reset says it all: the views take the final rows.
        _ids = target;
        _hints.clear();
        QList<Change> unsaid;
        resizeTo(std::max<qint64>(total, target.size()), unsaid);
        return {Change{Change::reset, 0, {}, {}}};
    }
    // The rows below the top keep their place: only the top's rows change.
    _ids = listing_diff::applied(_ids.mid(0, leading), diff, target) + _ids.mid(leading);
    QList<Change> changes = diff;
    resizeTo(std::max<qint64>(total, target.size()), changes);
    return changes;
}
