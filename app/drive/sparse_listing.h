#pragma once
// The listing's rows when its length is known before its entries: from the first
// page on there is a row for every entry of the backend's total, and the rows of
// pages not fetched yet are placeholders (negative ids, each its own) until their
// page comes, in any order. Local changes (entries added or removed) shift every
// row, placeholders included, and count in the numbering of the backend's pages
// (an upload goes where the backend lists it too: after the folders, newest
// first). Where the backend put an added entry elsewhere, rows and its numbering
// drift apart by a row or so between the two places; a page's answer therefore
// fills placeholders in order from where its entries already listed nearby
// stand, skipping entries listed already, gives what it has more of rows of their
// own, and sends the placeholders it leaves to the page before or after, and on.
// A placeholder no page near it fills while the backend still counts it shows the
// drift could not be mended: the rows are numbered again from that answer, every
// other row waiting for its page once more. Every operation returns the
// structural changes it made, in the model's terms, to be replayed in order.
#include "drive/drive_entries_model.h"

#include <QHash>
#include <QList>
#include <QSet>

class SparseListing
{
public:
    using Change = DriveEntriesModel::Change;
    /// Rows kept at most, whatever total a backend claims.
    static constexpr qsizetype maxRows = 1'000'000;

    explicit SparseListing(int perPage);

    [[nodiscard]] static bool isPlaceholder(qint64 id) { return id < 0; }

    /// Every row, placeholders included.
    [[nodiscard]] const QList<qint64> &ids() const { return _ids; }
    [[nodiscard]] int rowCount() const { return int(_ids.size()); }
    [[nodiscard]] int placeholderCount() const { return int(_ids.size() - _loaded.size()); }
    [[nodiscard]] bool hasPlaceholders() const { return placeholderCount() > 0; }
    [[nodiscard]] bool isLoaded(qint64 id) const { return _loaded.contains(id); }
    /// The rows' entries in order, without the placeholders.
    [[nodiscard]] QList<qint64> loadedIds() const;
    [[nodiscard]] int perPage() const { return _perPage; }
    /// The pages to ask for the placeholders among the rows `first` to `last`
    /// (clamped to the listing), in the rows' order: each row's page, or the
    /// neighbour an answer sent it to.
    [[nodiscard]] QList<int> pagesWithPlaceholders(int first, int last) const;

    /// No rows.
    QList<Change> clear();
    /// Page `n`'s entries, `total` the backend's count now: the page's
    /// placeholders take the entries not listed yet, in order from the entries
    /// listed already that the answer names; entries beyond them get rows of
    /// their own; placeholders left over ask the neighbour page (a short page
    /// ends the listing: those after it go); the listing is then made as long as
    /// `total` by placeholders at the end (or fewer of them). Ids that are not
    /// positive are not listed.
    QList<Change> takePage(int n, const QList<qint64> &ids, qint64 total);
    /// `ids` at `row` in this order, but those listed already.
    QList<Change> insert(int row, const QList<qint64> &ids);
    /// The rows of these ids (placeholders too).
    QList<Change> remove(const QSet<qint64> &ids);
    /// The entries at the top become `top` (rows that stay are kept), the rest
    /// placeholders up to `total`: the saved first page replaced by the fresh one.
    /// Loaded rows below the top are not expected; with any, the listing is rebuilt.
    QList<Change> replaceTop(const QList<qint64> &top, qint64 total);

private:
    /// Page `n`'s entries on their rows and every other row a placeholder again,
    /// `total` rows: the rows and the backend's numbering drifted apart.
    void renumber(int n, const QList<qint64> &ids, qint64 total, QList<Change> &changes);
    void replaceRow(qsizetype row, qint64 id, QList<Change> &changes);
    void insertRow(qsizetype row, qint64 id, QList<Change> &changes);
    /// `n` new placeholders.
    QList<qint64> placeholders(qsizetype n);
    /// Placeholders added at the end, or the last ones dropped, towards `total` rows.
    void resizeTo(qsizetype total, QList<Change> &changes);
    void removeRows(const QList<int> &rows, QList<Change> &changes);

    QList<qint64> _ids;
    /// The ids of the loaded rows, each listed once.
    QSet<qint64> _loaded;
    /// Rows added here (uploads, new folders, copies): their place in the
    /// backend's listing is not known for sure, so an answer does not stand on them.
    QSet<qint64> _local;
    /// A placeholder an answer sent to a neighbour page: that page, the way
    /// (-1 before, 1 after) and how many pages it was sent on so far.
    struct Hint
    {
        int page = 0;
        int step = 1;
        int hops = 0;
    };
    static constexpr int maxHops = 3;
    QHash<qint64, Hint> _hints;
    int _perPage;
    qint64 _lastPlaceholder = 0;
};
