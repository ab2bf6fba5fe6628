#pragma once
// Entries the app needs by id but has not listed (a folder's parents for its
// breadcrumbs, the folders search results sit in): fetched in one listing request
// through the backend's "entryIds" filter and kept in the entry cache.
#include "core/lifetime.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>

class EntryCache;
class FileEntriesApi;

class EntryLookup : public QObject
{
    Q_OBJECT
public:
    /// Ids asked for in one request at most (a folder's depth, a page's parents).
    static constexpr int maxPerRequest = 100;

    EntryLookup(FileEntriesApi *api, EntryCache *cache, QObject *parent = nullptr);

    /// Fetches the ids the cache lacks and tells `found` which came. An id the
    /// backend answered without is not asked for again in the run; one whose
    /// request failed is asked again next time. Failures are logged, never thrown.
    void fetchMissing(const QList<qint64> &ids);
    /// The same, awaited.
    QCoro::Task<> fetchMissingTask(QList<qint64> ids);

Q_SIGNALS:
    /// These entries are in the cache now.
    void found(const QList<qint64> &ids);

private:
    FileEntriesApi *_api;
    EntryCache *_cache;
    QSet<qint64> _asked;
    Lifetime _lifetime;
};
