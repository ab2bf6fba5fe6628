#pragma once
// The listed entries as a list model over the drive state's ids: rows read their
// entry from the cache when a view asks, so views stay lazy with many rows. The
// state hands over its structural changes when it notifies; a change to one
// entry or to its selection updates that row only. Rows whose page has not come
// (negative ids) are placeholders: id 0, empty texts, "isPlaceholder".
#include "entries/file_entry.h"

#include <QAbstractListModel>
#include <QList>
#include <functional>

class EntryCache;
class FileEntriesApi;
class OfflinedEntries;

class DriveEntriesModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,
        TypeRole,
        IsFolderRole,
        FileSizeRole,
        SizeTextRole,
        ExtensionRole,
        MimeRole,
        UpdatedAtRole,
        CreatedAtRole,
        DeletedAtRole,
        IsStarredRole,
        IsSelectedRole,
        IsOfflinedRole,
        ThumbnailRole,
        UrlRole,
        HashRole,
        PermissionsRole,
        UsersRole,
        EntryRole,
        /// The name as shown: translated when it is a translation key, isolated.
        ShownNameRole,
        /// Jalali creation date and size.
        SubtitleRole,
        /// Image entries: the thumbnail address (empty for other entries).
        ThumbnailUrlRole,
        IsSvgRole,
        /// The file-type picture's asset name and tint (transparent: untinted).
        TypeIconNameRole,
        TypeIconColorRole,
        IsSharedRole,
        CanUpdateRole,
        /// Search results: the folder the entry is in (empty elsewhere, and while
        /// that folder is not known).
        LocationRole,
        /// The row waits for its page: it has no entry yet (its id is 0).
        IsPlaceholderRole,
    };

    /// One structural change of the id list.
    struct Change
    {
        /// replace: rows keep their place and take other ids (a placeholder's
        /// entry came).
        enum Kind { reset, insert, remove, replace };
        Kind kind = reset;
        /// insert, replace: the row of the first id.
        int position = 0;
        /// insert, replace: the ids in order.
        QList<qint64> ids;
        /// remove: the removed rows, ascending, as they were before the change.
        QList<int> rows;
    };

    /// `isSelected` answers the selection role; the offline store may be null.
    DriveEntriesModel(EntryCache *cache, OfflinedEntries *offlinedEntries, std::function<bool(qint64)> isSelected,
                      QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    /// Replays the changes, then takes `ids` (the state's list, equal to the result).
    void apply(const QList<Change> &changes, const QList<qint64> &ids);
    void entriesChanged(const QList<qint64> &ids);
    /// The selection of these ids changed; `all` covers every row.
    void selectionChanged(const QList<qint64> &ids, bool all);

    /// Whether rows say where their entry is (search results).
    void setShowsLocation(bool shows);
    [[nodiscard]] bool showsLocation() const { return _showsLocation; }
    /// Rows of entries inside these folders show their location anew.
    void locationsChanged(const QList<qint64> &folderIds);

    /// The entries API builds the thumbnail addresses; without one they are empty.
    void setApi(FileEntriesApi *api) { _api = api; }

    /// The entry's id; 0 for a row that has none (yet).
    Q_INVOKABLE [[nodiscard]] qint64 idAt(int row) const;
    /// The row of an id, or -1.
    Q_INVOKABLE [[nodiscard]] int rowOf(qint64 id) const { return int(_ids.indexOf(id)); }
    [[nodiscard]] const QList<qint64> &ids() const { return _ids; }

private:
    void rowsOf(qint64 id, const std::function<void(int)> &f) const;

    EntryCache *_cache;
    FileEntriesApi *_api = nullptr;
    OfflinedEntries *_offlinedEntries;
    std::function<bool(qint64)> _isSelected;
    QList<qint64> _ids;
    bool _showsLocation = false;
};
