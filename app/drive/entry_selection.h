#pragma once
// The selected entries of the listing, in selection order (non-empty means
// selection mode), and which rows' selected look changed since the view was last
// told: a toggle redraws one row, not the listing.
#include <QList>
#include <QSet>

class EntrySelection
{
public:
    [[nodiscard]] const QList<qint64> &ids() const { return _ids; }
    [[nodiscard]] bool contains(qint64 id) const { return _set.contains(id); }
    [[nodiscard]] bool isEmpty() const { return _ids.isEmpty(); }

    /// Every listed id, in listing order.
    void selectAll(const QList<qint64> &listed);
    /// Nothing selected; `everyRow` marks every row changed (a page switch, whose
    /// rows are new anyway) rather than the ids that were selected.
    void clear(bool everyRow = false);
    void toggle(qint64 id);
    /// Adds the listed ids of rows `from` to `to` (either order, clamped to the
    /// listing) after what is selected already, but rows without an entry yet
    /// (ids not above 0); false when nothing was added.
    bool addRange(const QList<qint64> &listed, int from, int to);
    /// Drops the selected ids that are not listed; false when none was dropped.
    bool keepOnly(const QSet<qint64> &listed);

    /// Whether anything changed since the last `takeChanges`.
    [[nodiscard]] bool hasChanges() const { return _everyRowChanged || !_changedIds.isEmpty(); }
    struct Changes
    {
        QList<qint64> ids;
        bool everyRow = false;
    };
    /// The ids whose selected state changed (or every row), and forgets them.
    Changes takeChanges();

private:
    void set(QList<qint64> ids);

    QList<qint64> _ids;
    QSet<qint64> _set;
    QList<qint64> _changedIds;
    bool _everyRowChanged = false;
};
