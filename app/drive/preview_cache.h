#pragma once
// The private cache of earlier previews: the folder "open-in-external-cache" of the
// temporary storage. One rule says where an entry's copy lives, read by the preview
// that writes it and by the thumbnails that fall back to it without a network.
#include "entries/file_entry.h"

#include <QString>
#include <optional>

class LocalStorage;

class PreviewCache
{
public:
    static inline const char *const folderName = "open-in-external-cache";

    /// No folder: nothing is cached and no copy is ever found.
    PreviewCache() = default;
    /// The cache inside the storage's temporary folder.
    explicit PreviewCache(const LocalStorage &storage);

    [[nodiscard]] QString folder() const { return _folder; }
    /// The copy's file name: the entry's name without its last extension, ".", and
    /// its `extension`; separators, controls and leading dots cannot leave the folder.
    [[nodiscard]] static QString copyName(const FileEntry &entry);
    /// The copy's path: its own folder (by id, then by its hash and `updatedAt`)
    /// inside the cache, so that two files of the same name in different folders,
    /// or another file given the same id, never stand in for each other. Empty
    /// without a folder.
    [[nodiscard]] QString copyPath(const FileEntry &entry) const;
    /// The copy when it is there whole (a copy of another size than the entry's is
    /// not this entry's content: the file changed since).
    [[nodiscard]] std::optional<QString> existingCopy(const FileEntry &entry) const;

private:
    QString _folder;
};
