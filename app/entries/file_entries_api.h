#pragma once
// The one place that talks to the backend about drive entries. Stateless besides
// its collaborators; every failure reaches the caller as the client's BackendError.
#include "core/app_http_client.h"
#include "core/json.h"
#include "entries/entry_changes.h"
#include "entries/entry_move_type.h"
#include "entries/entry_permission.h"
#include "entries/file_entry.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

class LocalStorage;

/// One element of the sync-info answer.
struct EntrySyncInfo
{
    std::optional<QDateTime> updatedAt;
    std::optional<QString> fileName;

    static EntrySyncInfo fromJson(const Json &j);
    [[nodiscard]] Json toJson() const;
    bool operator==(const EntrySyncInfo &) const = default;
};

class FileEntriesApi
{
public:
    FileEntriesApi(AppHttpClient *client, LocalStorage *localStorage);

    [[nodiscard]] AppHttpClient *client() const { return _client; }
    /// Carried for the offline store.
    [[nodiscard]] LocalStorage *localStorage() const { return _localStorage; }
    /// Successful changes of entries, for the rest of the process.
    [[nodiscard]] EntryChanges *changes() { return &_changes; }

    /// The listing's body as raw text; members whose value is null are left out.
    QCoro::Task<QString> loadEntries(Json query, CancelTokenPtr cancelToken = {});
    /// The same listing page as its raw bytes (parsed by the caller, off this thread if it likes).
    QCoro::Task<QByteArray> loadEntriesBytes(Json query);
    QCoro::Task<FileEntry> createFolder(QString name, std::optional<QString> parentId);
    QCoro::Task<FileEntry> renameFile(qint64 id, QString newName);
    QCoro::Task<QList<FileEntry>> moveOrCopyEntries(QList<qint64> ids, std::optional<qint64> destinationId,
                                                    EntryMoveType type);
    QCoro::Task<> deleteFiles(QList<qint64> ids, bool deleteForever);
    QCoro::Task<> restoreEntries(QList<qint64> ids);
    QCoro::Task<> addToStarred(QList<qint64> ids);
    QCoro::Task<> removeFromStarred(QList<qint64> ids);
    QCoro::Task<QList<FileEntryUser>> addUsers(qint64 id, QStringList emails, SharedEntryPermissions permissions);
    QCoro::Task<QList<FileEntryUser>> changePermissions(qint64 id, qint64 userId, SharedEntryPermissions permissions);
    QCoro::Task<QList<FileEntryUser>> removeUser(qint64 id, qint64 userId);
    /// The response's "link" object (the shareable-link record reads it).
    QCoro::Task<Json> fetchLink(qint64 id);
    /// POST without an existing link, PUT (spoofed) with one; the payload goes unchanged.
    QCoro::Task<Json> crupdateLink(qint64 id, bool linkExists, Json payload);
    QCoro::Task<> deleteLink(qint64 id);
    QCoro::Task<QList<EntrySyncInfo>> getSyncInfo(QStringList fileNames);
    /// The preview address's body as text; the entry must have a `url`.
    QCoro::Task<QString> getFileContents(FileEntry entry);

    /// Carries the access token: never log it.
    [[nodiscard]] QString downloadUrl(const QList<FileEntry> &entries) const;
    [[nodiscard]] QString downloadUrl(const QList<FileEntryPtr> &entries) const;
    /// None when the entry has no `url`.
    [[nodiscard]] std::optional<QString> previewUrl(const FileEntry &entry) const;

private:
    AppHttpClient *_client;
    LocalStorage *_localStorage;
    EntryChanges _changes;
};
