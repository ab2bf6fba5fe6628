#pragma once
// The home listing's warm start: the root's first load of the run draws the
// saved answer of its first page at once, and the fresh answer replaces it when
// it comes, keeping the rows that stay and what the user changed meanwhile.
#include "core/json.h"
#include "drive/listing_pagination.h"

#include <QList>
#include <optional>

class EntryCache;

class SavedFirstPage
{
public:
    explicit SavedFirstPage(EntryCache *cache) : _cache(cache) {}

    struct Rows
    {
        QList<qint64> ids;
        ListingPagination pagination;
    };
    /// Whether the warm start was tried in this run (it is tried once).
    [[nodiscard]] bool tried() const { return _tried; }
    /// Once per run: the saved answer for `query`, its entries put into the cache
    /// (an entry seen in this run is newer and stays). None when nothing worth
    /// drawing is saved (no answer, an unreadable or empty one, or one too large).
    std::optional<Rows> show(const Json &query);
    /// The rows drawn are the saved ones and their fresh answer is awaited.
    [[nodiscard]] bool showing() const { return _showing; }
    /// No fresh answer will replace the rows (a newer load took over, the load
    /// failed, or the answer came): they stay as they are.
    void settle();
    /// The listing when the fresh answer lists `fresh` and the listing is
    /// `current`: the fresh order, without the saved rows the user removed
    /// meanwhile, and with the rows the user added meanwhile after the folders
    /// (they were sent after the request left, so the answer may not show them).
    [[nodiscard]] QList<qint64> merged(const QList<qint64> &fresh, const QList<qint64> &current) const;

private:
    EntryCache *_cache;
    bool _tried = false;
    bool _showing = false;
    /// The ids as the saved answer listed them, to tell changes made since.
    QList<qint64> _savedIds;
};
