#pragma once
// What the mounted folder keeps of an entry, the local names of a folder's
// entries, and the listings saved on disk so that a new mount starts warm.
#include "entries/file_entry.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

struct MountEntry
{
    qint64 id = 0;
    /// Containing folder; 0 at the drive's root.
    qint64 parentId = 0;
    QString name;
    bool folder = false;
    qint64 size = 0;
    qint64 createdMs = 0;
    qint64 updatedMs = 0;
    /// Public hash: the download address is built from it.
    QString hash;
    /// The backend's storage name and the extension (the offline copy's name).
    QString fileName;
    QString extension;
    bool canDownload = false;
    bool canEdit = false;
    bool canDelete = false;
    bool trashed = false;

    static MountEntry fromEntry(const FileEntry &e);
    /// Enough of an entry for the offline store and the preview cache to name its copy.
    [[nodiscard]] FileEntry toFileEntry() const;
    /// Content identity: a cached copy is reused while this stays the same.
    [[nodiscard]] QString versionKey() const;
    bool operator==(const MountEntry &) const = default;
};

/// The local name of each entry of one folder, in the entries' order. Names the
/// local file system cannot hold get a stable visible form: "/" becomes "∕", NUL is
/// dropped, ".", ".." and empty names get " (id)"; of several entries with one name
/// the oldest (lowest id) keeps it and the others get " (id)" before the extension.
/// `reserved` names (the extra top-level folders) are taken from the start.
QStringList localNames(const QList<MountEntry> &entries, const QStringList &reserved = {});
/// `name` with " (id)" before its extension ("a.txt" -> "a (7).txt").
QString withIdSuffix(const QString &name, qint64 id);

/// A folder's listing as saved on disk: when it was fetched and its entries.
struct SavedListing
{
    qint64 fetchedMs = 0;
    QList<MountEntry> entries;

    [[nodiscard]] QByteArray encode() const;
    /// None for anything malformed, truncated or too large (the file is outside input).
    static std::optional<SavedListing> decode(const QByteArray &bytes);
};
