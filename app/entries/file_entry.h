#pragma once
// One file or folder of the drive and its two textual forms: the entry JSON
// (backend and app files) and the flat row of the offline table.
#include "core/json.h"
#include "entries/entry_permission.h"
#include "entries/file_entry_user.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

struct FileEntry
{
    qint64 id = 0;
    QString name;
    std::optional<QString> description;
    /// The backend's storage name of the file.
    std::optional<QString> fileName;
    std::optional<QString> mime;
    std::optional<qint64> fileSize;
    /// Containing folder; none at the drive's root.
    std::optional<qint64> parentId;
    std::optional<QString> password;
    QDateTime createdAt;
    QDateTime updatedAt;
    /// Set while the entry is in the trash.
    std::optional<QDateTime> deletedAt;
    QString path;
    std::optional<QString> diskPrefix;
    /// "folder" for folders, else the backend's file kind ("image", "pdf", ...).
    QString type;
    std::optional<QString> extension;
    bool isPublic = false;
    std::optional<bool> thumbnail;
    std::optional<qint64> workspaceId;
    /// Public hash: download addresses and page identities are built from it.
    QString hash;
    /// Preview address: absolute ("http...") or relative ("secure/...").
    std::optional<QString> url;
    QList<FileEntryUser> users;
    QList<Tag> tags;
    QList<EntryPermission> permissions;
    /// Queue key of this entry's offline download.
    std::optional<QString> downloadFingerprint;

    /// Reads the backend form, the plain form or the row form. Throws
    /// std::exception for a missing or mistyped required key, an unparsable
    /// timestamp or undecodable JSON text in users, tags or permissions.
    static FileEntry fromJson(const Json &j);
    static FileEntry fromRawJson(const QByteArray &text);
    /// The plain form, or the row form (24 columns) when `forLocalSql` is true.
    [[nodiscard]] Json toJson(bool forLocalSql = false) const;
    [[nodiscard]] QByteArray toRawJson() const;

    [[nodiscard]] bool isFolder() const { return type == QLatin1String("folder"); }
    [[nodiscard]] bool isStarred() const;
    void addToStarred();
    void removeFromStarred();
    [[nodiscard]] bool hasPermission(EntryPermission p) const { return permissions.contains(p); }

    bool operator==(const FileEntry &) const = default;
};

/// Entries are shared by reference between the cache, the screens and the queue.
using FileEntryPtr = std::shared_ptr<FileEntry>;

/// ISO-8601 text with milliseconds; a UTC time ends in "Z", a local one has no suffix.
QString entryTimeText(const QDateTime &dt);
