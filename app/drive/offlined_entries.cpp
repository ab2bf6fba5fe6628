#include "drive/offlined_entries.h"

#include "core/backend_error.h"
#include "core/json_fields.h"
#include "drive/drive_log.h"
#include "entries/file_entries_api.h"
#include "core/named_endpoints.h"
#include "transfers/download_destination.h"
#include "transfers/transfer_queue.h"

#include <QFile>
#include <QFileInfo>

// The column names have to match the keys of the JSON rows written by _row and the names
// loadEntries derives from orderBy. The table name must equal the constant below.
const QString OfflinedEntries::createStatement = QStringLiteral(
    "create table entries ( \n"
    "  id integer primary key,\n"
    "  name text not null,\n"
    "  description text,\n"
    "  file_name text not null,\n"
    "  mime text,\n"
    "  file_size integer,\n"
    "  parent_id integer,\n"
    "  password text,\n"
    "  created_at text,\n"
    "  updated_at text,\n"
    "  deleted_at text,\n"
    "  path text,\n"
    "  disk_prefix text,\n"
    "  type text,\n"
    "  extension text,\n"
    "  public tinyint unsigned,\n"
    "  thumbnail tinyint unsigned,\n"
    "  workspace_id int unsigned,\n"
    "  hash text not null,\n"
    "  url text,\n"
    "  users text,\n"
    "  tags text,\n"
    "  permissions text,\n"
    "  download_fingerprint text\n"
    ")\n");

static const QString table = QStringLiteral("entries");

// Wraps ids for binding. Their number must equal the count of placeholders in the statement they
// go with.
static QVariantList idArguments(const QList<qint64> &ids)
{
    QVariantList args;
    args.reserve(ids.size());
    for (qint64 id : ids)
        args.append(QVariant::fromValue(id));
    return args;
}

// Maps a field name to its column: "updatedAt" becomes "updated_at". A capital at the start would
// also gain an underscore.
static QString snakeCase(const QString &name)
{
    QString out;
    for (const QChar c : name) {
        if (c.isUpper()) {
            out += QLatin1Char('_');
            out += c.toLower();
        } else {
            out += c;
        }
    }
    return out;
}

// The API must not be null, since its storage is read at once. The database has to be open before
// the ids are loaded, and the endpoint is registered last so that a sync request meets a loaded
// store.
OfflinedEntries::OfflinedEntries(FileEntriesApi *api, TransferQueue *transferQueue, QObject *parent)
    : QObject(parent)
    , _api(api)
    , _transferQueue(transferQueue)
    , _receivePort(new MessageEndpoint(this))
{
    const LocalStorageAdapter &permanent = api->localStorage()->permanent;
    _database = std::make_unique<SqlDatabase>(permanent.pathOf(QString::fromLatin1(databaseName)), schemaVersion,
                                              [](SqlDatabase &db, int) { db.execute(createStatement); });
    _localStorage = permanent.scopedToSubDir(QString::fromLatin1(folderName));
    for (const Json &id : _query(QStringLiteral("id"))) {
        _offlinedEntryIds.append(id.get<qint64>());
        _offlinedSet.insert(id.get<qint64>());
    }
    // The query asks for no order, so a newly opened store lists ids ascending; later ones are
    // appended as they are taken offline.
    std::sort(_offlinedEntryIds.begin(), _offlinedEntryIds.end());
    Q_EMIT changed();
    _registerEndpoint();
}

OfflinedEntries::~OfflinedEntries()
{
    dispose();
}

void OfflinedEntries::_registerEndpoint()
{
    const QString name = QString::fromLatin1(endpointName);
    NamedEndpoints &endpoints = NamedEndpoints::instance();
    // Registration fails while the name is taken, for example by an earlier store. The old mapping
    // is then dropped, so the newest store receives the messages.
    if (!endpoints.registerEndpointWithName(_receivePort, name)) {
        endpoints.removeEndpointNameMapping(name);
        endpoints.registerEndpointWithName(_receivePort, name);
    }
    connect(_receivePort, &MessageEndpoint::received, this, [this] { _syncFromEndpoint(); });
}

QCoro::Task<> OfflinedEntries::_syncFromEndpoint()
{
    const Lifetime::Watch alive = _lifetime.watch();
    QString error;
    try {
        co_await sync();
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
        qCWarning(lcDrive) << "offline sync failed:" << error;
    }
    if (alive)
        Q_EMIT syncFinished(error);
}

void OfflinedEntries::dispose()
{
    NamedEndpoints &endpoints = NamedEndpoints::instance();
    const QString name = QString::fromLatin1(endpointName);
    // A newer store may have taken the name over; its mapping must survive the end of this one.
    if (endpoints.lookupEndpointByName(name) == _receivePort)
        endpoints.removeEndpointNameMapping(name);
}

QVariantList OfflinedEntries::offlinedEntryIdsVariant() const
{
    QVariantList out;
    out.reserve(_offlinedEntryIds.size());
    for (qint64 id : _offlinedEntryIds)
        out.append(QVariant::fromValue(id));
    return out;
}

QString OfflinedEntries::localName(const FileEntry &entry)
{
    // Folders have no stored file name: the id keeps their copies and queue keys apart.
    const QString base = hasStoredName(entry) ? *entry.fileName : QStringLiteral("entry-%1").arg(entry.id);
    // Before safeFileName is applied, file name "abc" with extension "pdf" gives "abc.pdf", and a
    // folder with id 7 and no extension gives "entry-7.null". Paths are recomputed from this
    // rather than stored, so another scheme would lose track of existing copies.
    return safeFileName(base + QLatin1Char('.') + entry.extension.value_or(QStringLiteral("null")),
                        QStringLiteral("entry-%1").arg(entry.id));
}

bool OfflinedEntries::hasStoredName(const FileEntry &entry)
{
    return entry.fileName && !entry.fileName->isEmpty();
}

QString OfflinedEntries::getPath(const FileEntry &entry) const
{
    return _localStorage.path() + QLatin1Char('/') + localName(entry);
}

// Compares sizes only, not contents. An entry of unknown size never counts as downloaded.
bool OfflinedEntries::isFullyDownloaded(const FileEntry &entry) const
{
    if (!entry.fileSize)
        return false;
    const QFileInfo info(getPath(entry));
    return info.exists() && info.isFile() && info.size() == *entry.fileSize;
}

QCoro::Task<QList<FileEntryPtr>> OfflinedEntries::_fetchChildEntries(QList<FileEntryPtr> entries)
{
    QStringList folderIds;
    for (const FileEntryPtr &e : entries) {
        if (e->isFolder())
            folderIds.append(QString::number(e->id));
    }
    if (folderIds.isEmpty())
        co_return entries;
    Json query = Json::object();
    query["perPage"] = "1000";
    query["parentIds"] = folderIds.join(QLatin1Char(',')).toStdString();
    // A backend error leaves the list as it was, so the folders themselves can still go offline.
    // Other exceptions reach offline() before it has reserved any ids.
    try {
        const QString text = co_await _api->loadEntries(std::move(query));
        const Json body = parseJson(text.toUtf8());
        for (const Json &child : body.at("data"))
            entries.append(std::make_shared<FileEntry>(FileEntry::fromJson(child)));
    } catch (const BackendError &e) {
        qCInfo(lcDrive) << "folder children not fetched for offline use:" << e.message;
    }
    co_return entries;
}

Json OfflinedEntries::_row(const FileEntry &entry, const QString &key)
{
    Json row = entry.toJson(true);
    // A folder has no stored file name and the column takes no null: the row holds
    // the empty text, which reads back to the same local path.
    if (row["file_name"].is_null())
        row["file_name"] = "";
    // unoffline reads this key back from the deleted row to cancel the matching transfer.
    row["download_fingerprint"] = key.toStdString();
    return row;
}

QList<qint64> OfflinedEntries::_store(const QList<std::pair<qint64, Json>> &rows)
{
    SqlBatch batch = _database->batch();
    for (const auto &[id, row] : rows)
        batch.insert(table, row, true);
    QList<qint64> stored;
    try {
        batch.commit();
        for (const auto &[id, row] : rows)
            stored.append(id);
        return stored;
    } catch (const SqlError &e) {
        qCWarning(lcDrive) << "offline rows refused as a batch, storing one by one:" << e.what();
    }
    // One row the table refuses must not cost the others their place.
    for (const auto &[id, row] : rows) {
        SqlBatch one = _database->batch();
        one.insert(table, row, true);
        try {
            one.commit();
            stored.append(id);
        } catch (const SqlError &e) {
            qCWarning(lcDrive) << "entry" << id << "not kept offline:" << e.what();
        }
    }
    return stored;
}

QCoro::Task<> OfflinedEntries::offline(QList<FileEntryPtr> entries)
{
    const Lifetime::Watch alive = _lifetime.watch();
    entries = co_await _fetchChildEntries(std::move(entries));
    if (!alive)
        co_return;
    QList<FileEntryPtr> kept;
    for (const FileEntryPtr &e : entries) {
        if (_offlinedSet.contains(e->id) || _pendingIds.contains(e->id))
            continue;
        _pendingIds.insert(e->id);
        kept.append(e);
    }
    // The copies are queued first (a row holds its transfer's key), but the ids
    // join the list only for the rows the table took; the others' copies stop.
    QList<std::pair<qint64, Json>> rows;
    QHash<qint64, QString> keys;
    for (const FileEntryPtr &e : kept) {
        if (!_transferQueue)
            break;
        const std::optional<QString> key =
            co_await _transferQueue->addDownload(e, getPath(*e), FileTransferType::offline);
        if (!alive)
            co_return;
        if (!key)
            continue;
        keys.insert(e->id, *key);
        rows.append(std::make_pair(e->id, _row(*e, *key)));
    }
    for (const FileEntryPtr &e : kept)
        _pendingIds.remove(e->id);
    const QList<qint64> stored = rows.isEmpty() ? QList<qint64>() : _store(rows);
    const QSet<qint64> storedSet(stored.begin(), stored.end());
    for (const FileEntryPtr &e : kept) {
        if (storedSet.contains(e->id)) {
            _offlinedEntryIds.append(e->id);
            _offlinedSet.insert(e->id);
        }
    }
    Q_EMIT changed();
    for (const FileEntryPtr &e : kept) {
        if (!keys.contains(e->id) || storedSet.contains(e->id))
            continue;
        if (!alive || !_transferQueue)
            co_return;
        co_await _transferQueue->cancelTransfer(keys.value(e->id));
        if (!alive)
            co_return;
        QFile::remove(getPath(*e) + QStringLiteral(".partial"));
    }
}

QList<Json> OfflinedEntries::_query(const std::optional<QString> &column,
                                    const std::optional<QList<qint64>> &parentIds)
{
    SqlSelect select;
    select.table = table;
    if (column)
        select.columns = QStringList{*column};
    if (parentIds) {
        // An empty list means no parents and so no rows, unlike an absent one, which means no
        // filter. It also avoids an IN clause without values.
        if (parentIds->isEmpty())
            return {};
        select.where = QStringLiteral("parent_id IN (") + SqlDatabase::placeholders(parentIds->size())
                       + QLatin1Char(')');
        select.whereArgs = idArguments(*parentIds);
    }
    QList<Json> rows = _database->query(select);
    if (column) {
        const std::string key = column->toStdString();
        // The value is copied out before the row that contains it is overwritten.
        for (Json &row : rows)
            row = Json(row[key]);
    }
    return rows;
}

// Goes one level below folders, finding children by parent id in the table rather than asking the
// backend. Ids without a row are simply missing from the result.
QList<FileEntryPtr> OfflinedEntries::_delete(const QList<FileEntryPtr> &entries)
{
    QList<qint64> folderIds;
    QList<qint64> ids;
    for (const FileEntryPtr &e : entries) {
        ids.append(e->id);
        if (e->isFolder())
            folderIds.append(e->id);
    }
    if (!folderIds.isEmpty()) {
        for (const Json &id : _query(QStringLiteral("id"), folderIds))
            ids.append(id.get<qint64>());
    }
    if (ids.isEmpty())
        return {};
    const QString inList = QStringLiteral("id IN (") + SqlDatabase::placeholders(ids.size()) + QLatin1Char(')');
    SqlSelect select;
    select.table = table;
    select.where = inList;
    select.whereArgs = idArguments(ids);
    QList<FileEntryPtr> removed;
    // The rows are read before deletion because unoffline needs their file names and transfer keys
    // afterwards.
    for (const Json &row : _database->query(select))
        removed.append(std::make_shared<FileEntry>(FileEntry::fromJson(row)));
    _deleteRows(ids);
    return removed;
}

// Touches the table only; the caller has to take the ids out of the list and set.
void OfflinedEntries::_deleteRows(const QList<qint64> &ids)
{
    if (ids.isEmpty())
        return;
    _database->deleteRows(table, QStringLiteral("id IN (") + SqlDatabase::placeholders(ids.size()) + QLatin1Char(')'),
                          idArguments(ids));
}

QCoro::Task<> OfflinedEntries::unoffline(QList<FileEntryPtr> entries)
{
    const Lifetime::Watch alive = _lifetime.watch();
    const QList<FileEntryPtr> removed = _delete(entries);
    QList<QString> keys;
    for (const FileEntryPtr &e : removed) {
        _offlinedEntryIds.removeAll(e->id);
        _offlinedSet.remove(e->id);
        QFile::remove(getPath(*e));
        if (e->downloadFingerprint)
            keys.append(*e->downloadFingerprint);
    }
    for (const QString &key : keys) {
        if (!alive || !_transferQueue)
            break;
        co_await _transferQueue->cancelTransfer(key);
    }
    if (alive)
        Q_EMIT changed();
}

QCoro::Task<Json> OfflinedEntries::loadEntries(int page, Json query)
{
    const int n = std::max(1, page);
    // A missing parentId, a null or a value of another type selects the entries without a parent,
    // as does the text "null".
    QString parent = QStringLiteral("null");
    if (auto it = query.find("parentId"); it != query.end()) {
        if (it->is_string())
            parent = QString::fromStdString(it->get<std::string>());
        else if (it->is_number_integer())
            parent = QString::number(it->get<qint64>());
    }
    QString where;
    QVariantList args;
    if (parent == QLatin1String("null")) {
        where = QStringLiteral("parent_id is null");
    } else {
        where = QStringLiteral("parent_id = ?");
        args.append(parent);
    }
    const QString orderBy = snakeCase(jsonfield::textOrNone(query, "orderBy").value_or(QStringLiteral("updatedAt")));
    const QString orderDir = jsonfield::textOrNone(query, "orderDir").value_or(QStringLiteral("desc"));

    SqlSelect select;
    select.table = table;
    select.where = where;
    select.whereArgs = args;
    select.orderBy = {{orderBy, orderDir}};
    select.limit = perPage;
    // Page 3 skips 50 rows. The page size is the store's own constant; a perPage in the query is
    // not read.
    select.offset = (n - 1) * perPage;
    const QList<Json> rows = _database->query(select);
    // Uses the same condition without the limit, so the total covers all pages.
    const qint64 total = _database->count(table, where, args);

    Json data = Json::array();
    for (const Json &row : rows)
        data.push_back(row);
    Json out = Json::object();
    out["current_page"] = n;
    // This is the zero-based offset. With 40 matching rows, page 2 reports from 25, to 40 and
    // last_page 64 / 25 = 2; with no rows, page 1 reports 0, 0 and 1.
    out["from"] = (n - 1) * perPage;
    out["last_page"] = std::max<qint64>(1, (total + perPage - 1) / perPage);
    out["per_page"] = perPage;
    out["to"] = (n - 1) * perPage + rows.size();
    out["total"] = total;
    out["data"] = std::move(data);
    co_return out;
}
