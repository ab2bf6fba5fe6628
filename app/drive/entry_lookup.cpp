/*
 * Turns a list of ids into one listing request, stores the entries that come back and then
 * announces them. The set of asked ids is shared by all calls: an id enters it before the request
 * goes out, so an overlapping call skips it, and leaves it only when the request or the reading of
 * its answer fails. After the wait the lifetime watch is checked before members are used, since
 * the object may be gone by then.
 */
#include "drive/entry_lookup.h"

#include "core/backend_error.h"
#include "core/json.h"
#include "drive/drive_log.h"
#include "drive/entry_cache.h"
#include "entries/file_entries_api.h"

#include <QStringList>

EntryLookup::EntryLookup(FileEntriesApi *api, EntryCache *cache, QObject *parent)
    : QObject(parent)
    , _api(api)
    , _cache(cache)
{
}

void EntryLookup::fetchMissing(const QList<qint64> &ids)
{
    // The task is dropped on purpose: it starts at once, runs on by itself and catches its own
    // failures.
    fetchMissingTask(ids);
}

QCoro::Task<> EntryLookup::fetchMissingTask(QList<qint64> ids)
{
    const Lifetime::Watch alive = _lifetime.watch();
    QStringList wanted;
    for (qint64 id : std::as_const(ids)) {
        // Ids over the limit are passed over without being marked as asked. Of 130 new ids, 100 go
        // out and the other 30 are free for a later call.
        if (id <= 0 || _cache->get(id) || _asked.contains(id) || wanted.size() >= maxPerRequest)
            continue;
        _asked.insert(id);
        wanted.append(QString::number(id));
    }
    if (wanted.isEmpty() || !_api)
        co_return;
    Json query = Json::object();
    query["entryIds"] = wanted.join(QLatin1Char(',')).toStdString();
    // One page as long as the list of ids, so the answer needs no second page.
    query["perPage"] = std::to_string(wanted.size());
    QList<qint64> came;
    try {
        const QString text = co_await _api->loadEntries(query);
        if (!alive)
            co_return;
        const Json body = parseJson(text.toUtf8());
        const auto data = body.is_object() ? body.find("data") : body.end();
        if (data != body.end() && data->is_array()) {
            for (const Json &item : *data) {
                auto entry = std::make_shared<FileEntry>(FileEntry::fromJson(item));
                const qint64 id = entry->id;
                // Only what was asked for: a hostile answer fills no other id.
                if (!wanted.contains(QString::number(id)))
                    continue;
                came.append(id);
                // An entry cached while the request was out is kept, but its id still counts as
                // found.
                if (!_cache->get(id))
                    _cache->set(id, std::move(entry));
            }
        }
    } catch (const std::exception &e) {
        qCInfo(lcDrive) << "entries not looked up:" << e.what();
        // Asked again later: the backend may answer then.
        if (alive) {
            for (const QString &id : std::as_const(wanted))
                _asked.remove(id.toLongLong());
        }
        co_return;
    }
    // Sent after the entries are stored, so a listener can read them from the cache right away.
    // Ids the answer left out stay marked as asked.
    if (alive && !came.isEmpty())
        Q_EMIT found(came);
}
