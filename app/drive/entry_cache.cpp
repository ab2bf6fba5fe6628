/*
 * Holds entries in a hash of shared pointers and listing responses as text in a storage folder
 * picked by user and backend. Saving a response, reading it back and asking its age all go through
 * the same key function, so a response is found again only by a query that renders to the same
 * text. Binding to another user swaps the storage folder and leaves the hash as it is. Trouble
 * with saving or with an unreadable route entry ends in the log, not at the caller.
 */
#include "drive/entry_cache.h"

#include <QFileInfo>

#include "drive/drive_log.h"

#include <QCryptographicHash>

// The order of the members matters: the scoped storage is made from _temporary, and the user's id
// is read before the user is moved into _user, which is declared last. A user without an id gets
// folder 0.
EntryCache::EntryCache(const LocalStorage &localStorage, User user, const QString &backendAddress)
    : _temporary(localStorage.temporary)
    , _backendAddress(backendAddress)
    , _storage(_temporary.scopedToSubDir(folderName(user.id.value_or(0), backendAddress)))
    , _user(std::move(user))
{
}

void EntryCache::bindTo(User user)
{
    // Read the id before the move on the next line empties the user.
    _storage = _temporary.scopedToSubDir(folderName(user.id.value_or(0), _backendAddress));
    _user = std::move(user);
}

QString EntryCache::folderName(qint64 userId, const QString &backendAddress)
{
    const QString id = QString::number(userId);
    if (backendAddress.isEmpty())
        return id;
    const QByteArray digest = QCryptographicHash::hash(backendAddress.toUtf8(), QCryptographicHash::Sha256).toHex();
    // User 7 without an address gets "7"; with one, "7-" and the first 16 hex digits of the
    // address's SHA-256.
    return id + QLatin1Char('-') + QString::fromLatin1(digest.left(16));
}

FileEntryPtr EntryCache::set(qint64 id, FileEntryPtr entry)
{
    _entries.insert(id, entry);
    return entry;
}

static QString renderValue(const Json &v)
{
    if (v.is_null())
        return QStringLiteral("null");
    if (v.is_string())
        return QString::fromStdString(v.get<std::string>());
    return QString::fromUtf8(dumpJson(v));
}

// The query is written out as text, stripped of spaces and hashed: page "1" with perPage "50"
// becomes {page:1,perPage:50} before the MD5. Changing this rendering makes every response saved
// so far unfindable.
QString EntryCache::_responseCacheKey(const Json &query)
{
    QString text = QStringLiteral("{");
    bool first = true;
    for (auto it = query.begin(); it != query.end(); ++it) {
        if (!first)
            text += QStringLiteral(", ");
        first = false;
        text += QString::fromStdString(it.key()) + QStringLiteral(": ") + renderValue(it.value());
    }
    text += QLatin1Char('}');
    text.remove(QLatin1Char(' '));
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

void EntryCache::cacheResponse(const QString &response, const Json &query)
{
    try {
        _storage.put(_responseCacheKey(query), response);
    } catch (const std::exception &e) {
        // A failed write costs only the offline copy, so the caller goes on with the response it
        // has.
        qCInfo(lcDrive) << "listing response not saved:" << e.what();
    }
}

QCoro::Task<std::optional<QString>> EntryCache::getResponse(Json query) const
{
    co_return _storage.get(_responseCacheKey(query));
}

std::optional<QDateTime> EntryCache::savedAt(const Json &query) const
{
    // The age is the file's modification time, so saving the same query again renews it.
    const QFileInfo info(_storage.pathOf(_responseCacheKey(query)));
    if (!info.isFile())
        return std::nullopt;
    return info.lastModified();
}

void EntryCache::keepIfUnknown(const FileEntry &entry)
{
    // An entry already cached keeps its object, so whoever holds that shared pointer goes on
    // seeing later changes.
    if (entry.id > 0 && !_entries.contains(entry.id))
        set(entry.id, std::make_shared<FileEntry>(entry));
}

void EntryCache::keepIfUnknown(const QVariant &plainEntry)
{
    if (!plainEntry.isValid() || plainEntry.isNull())
        return;
    try {
        // From a screen the entry may come wrapped as a script value; its map is
        // the plain form.
        const QVariant plain = plainEntry.canConvert<QVariantMap>() ? QVariant(plainEntry.toMap()) : plainEntry;
        keepIfUnknown(FileEntry::fromJson(variantToJson(plain)));
    } catch (const std::exception &e) {
        // Not an entry: the screen shows what the cache has, as without one.
        qCWarning(lcDrive) << "route entry unreadable:" << e.what();
    }
}
