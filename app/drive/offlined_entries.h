#pragma once
// The offline store: entries the user keeps available without the backend, their
// rows in "offlined_entries.sql" and their local copies in "offlined-files".
#include "core/json.h"
#include "core/lifetime.h"
#include "core/local_storage.h"
#include "core/sql_database.h"
#include "entries/file_entry.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariantList>
#include <memory>
#include <optional>

class FileEntriesApi;
class MessageEndpoint;
class TransferQueue;

class OfflinedEntries : public QObject
{
    Q_OBJECT
    /// Ids of every offlined entry, in the order they were offlined.
    Q_PROPERTY(QVariantList offlinedEntryIds READ offlinedEntryIdsVariant NOTIFY changed)
public:
    static inline const char *const databaseName = "offlined_entries.sql";
    static inline const char *const folderName = "offlined-files";
    static inline const char *const endpointName = "syncOfflineEntries";
    static constexpr int schemaVersion = 1;
    static constexpr int perPage = 25;
    /// The statement that creates the table of a new database file.
    static const QString createStatement;

    /// The permanent store is the one the entries API carries.
    OfflinedEntries(FileEntriesApi *api, TransferQueue *transferQueue, QObject *parent = nullptr);
    ~OfflinedEntries() override;

    [[nodiscard]] const QList<qint64> &offlinedEntryIds() const { return _offlinedEntryIds; }
    [[nodiscard]] QVariantList offlinedEntryIdsVariant() const;
    Q_INVOKABLE [[nodiscard]] bool isOfflined(qint64 id) const { return _offlinedSet.contains(id); }

    /// Makes the entries, and the children of the folders among them, available offline.
    QCoro::Task<> offline(QList<FileEntryPtr> entries);
    /// Stops keeping them (and the folders' children) offline.
    QCoro::Task<> unoffline(QList<FileEntryPtr> entries);
    /// One page of offlined entries in the listing response's shape.
    QCoro::Task<Json> loadEntries(int page, Json query);
    /// Local path of the entry's copy.
    [[nodiscard]] QString getPath(const FileEntry &entry) const;
    /// The copy exists and has the entry's size.
    [[nodiscard]] bool isFullyDownloaded(const FileEntry &entry) const;
    /// Drops local copies (and their rows) that the backend no longer knows.
    QCoro::Task<> sync();
    /// Removes the endpoint's name registration.
    void dispose();

    /// The entries followed by the children of the folders among them (one level).
    QCoro::Task<QList<FileEntryPtr>> _fetchChildEntries(QList<FileEntryPtr> entries);
    /// Removes the rows of the entries and of the folders' children; returns them.
    QList<FileEntryPtr> _delete(const QList<FileEntryPtr> &entries);
    /// Every row, or only those whose parent is in `parentIds`; each as an entry JSON
    /// row, or only the value of `column` when one is named.
    QList<Json> _query(const std::optional<QString> &column = std::nullopt,
                       const std::optional<QList<qint64>> &parentIds = std::nullopt);

    [[nodiscard]] SqlDatabase *database() const { return _database.get(); }
    [[nodiscard]] const LocalStorageAdapter &localStorage() const { return _localStorage; }
    [[nodiscard]] MessageEndpoint *receivePort() const { return _receivePort; }

    /// Name of the local copy: file name, ".", extension (a missing extension is
    /// "null"; an entry without a file name, a folder, is named after its id), made
    /// safe so that it stays inside the folder.
    static QString localName(const FileEntry &entry);
    /// The entry carries the backend's storage name (folders do not).
    static bool hasStoredName(const FileEntry &entry);

Q_SIGNALS:
    void changed();
    /// A sync started by the endpoint ended; `error` is empty on success.
    void syncFinished(const QString &error);

private:
    void _registerEndpoint();
    /// The table row of an entry offlined under `key`.
    static Json _row(const FileEntry &entry, const QString &key);
    /// Writes the rows (id, row) in one batch, or one by one when the batch is
    /// refused; returns the ids of the rows stored.
    QList<qint64> _store(const QList<std::pair<qint64, Json>> &rows);
    /// Deletes the rows with these ids.
    void _deleteRows(const QList<qint64> &ids);
    QCoro::Task<> _syncFromEndpoint();

    FileEntriesApi *_api;
    QPointer<TransferQueue> _transferQueue;
    std::unique_ptr<SqlDatabase> _database;
    LocalStorageAdapter _localStorage;
    QList<qint64> _offlinedEntryIds;
    QSet<qint64> _offlinedSet;
    /// Ids that an `offline` call is queueing now, so that an overlapping call skips them.
    QSet<qint64> _pendingIds;
    MessageEndpoint *_receivePort = nullptr;
    Lifetime _lifetime;
};
