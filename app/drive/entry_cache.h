#pragma once
// Every entry the app has seen, by id, in memory; and the raw text of every
// listing response on disk, keyed by a digest of its query, for offline use.
#include "core/json.h"
#include "core/local_storage.h"
#include "auth/user.h"
#include "entries/file_entry.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <optional>

class EntryCache
{
public:
    /// Saved responses go to the temporary store's folder of `user` on the backend at
    /// `backendAddress`: two backends may each have a user of the same id.
    EntryCache(const LocalStorage &localStorage, User user, const QString &backendAddress = {});
    /// The folder name of a user's saved responses: the id, and a digest of the
    /// backend's address when one is given.
    [[nodiscard]] static QString folderName(qint64 userId, const QString &backendAddress);

    [[nodiscard]] FileEntryPtr get(qint64 id) const { return _entries.value(id); }
    FileEntryPtr set(qint64 id, FileEntryPtr entry);
    /// Keeps an entry handed in by a route or a notice when the cache has none of
    /// that id: a cached one came from a listing and is at least as new.
    void keepIfUnknown(const FileEntry &entry);
    /// The same for an entry in its plain form (a route's arguments); malformed
    /// ones are ignored.
    void keepIfUnknown(const QVariant &plainEntry);
    [[nodiscard]] qsizetype size() const { return _entries.size(); }

    /// Starts writing the text under the query's key; failures are not reported.
    void cacheResponse(const QString &response, const Json &query);
    /// The saved text for the query, or none.
    QCoro::Task<std::optional<QString>> getResponse(Json query) const;
    /// When the text for the query was saved; none when nothing is saved.
    [[nodiscard]] std::optional<QDateTime> savedAt(const Json &query) const;
    [[nodiscard]] static QString _responseCacheKey(const Json &query);

    [[nodiscard]] const LocalStorageAdapter &storage() const { return _storage; }
    [[nodiscard]] const User &user() const { return _user; }
    /// Another account signed in during the run: its responses go to its own folder
    /// (entries in memory stay: ids are the backend's, one per entry).
    void bindTo(User user);

private:
    QHash<qint64, FileEntryPtr> _entries;
    LocalStorageAdapter _temporary;
    QString _backendAddress;
    LocalStorageAdapter _storage;
    User _user;
};
