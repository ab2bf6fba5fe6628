#pragma once
// A folder's breadcrumbs: the top of the drive it belongs to (the user's own
// files, or what is shared with the user), the parents that can be reached, and
// the folder itself. Parents the cache lacks are looked up once; the trail grows
// as they come.
#include "entries/file_entry.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <functional>
#include <optional>

class DriveState;
class Navigator;

namespace folder_trail {

struct Crumb
{
    enum Kind { root, shared, folder };
    Kind kind = folder;
    qint64 id = 0; ///< the folder's id; 0 for root and shared
    QString name;  ///< as shown (translated for root and shared)
    bool operator==(const Crumb &) const = default;
};

/// The deepest path of the backend (the entry path: ids joined by slashes); a
/// longer or malformed one gives no parents.
inline constexpr int maxDepth = 64;

/// The ids of the folder's parents from the top, as its path lists them (the
/// folder's own id, last in the path, is left out).
QList<qint64> parentIds(const FileEntry &folder);

/// The trail of `folder`: the top crumb, the parents from the highest one that
/// the cache holds without a gap down to the folder, and the folder. `get` reads
/// the cache; `userId` is the signed-in user (a folder of another user sits under shared).
QList<Crumb> trailOf(const FileEntry &folder, const std::function<FileEntryPtr(qint64)> &get,
                     std::optional<qint64> userId);

} // namespace folder_trail

class FolderTrail : public QObject
{
    Q_OBJECT
    /// The folder whose trail is shown.
    Q_PROPERTY(qint64 folderId READ folderId WRITE setFolderId NOTIFY folderIdChanged)
    /// [{kind: root, shared or folder; key: the kind, or the id of a folder; id;
    /// name; current}], top first.
    Q_PROPERTY(QVariantList crumbs READ crumbs NOTIFY crumbsChanged)
public:
    FolderTrail(DriveState *drive, Navigator *navigator, QObject *parent = nullptr);

    /// Goes to crumb `index`: the files or shared screen alone on the stack (as
    /// the sidebar does), or the folder's screen on top. The current one does nothing.
    Q_INVOKABLE void open(int index);

    [[nodiscard]] qint64 folderId() const { return _folderId; }
    void setFolderId(qint64 id);
    [[nodiscard]] const QVariantList &crumbs() const { return _crumbs; }

Q_SIGNALS:
    void folderIdChanged();
    void crumbsChanged();

private:
    void _rebuild();
    QPointer<DriveState> _drive;
    QPointer<Navigator> _navigator;
    QList<folder_trail::Crumb> _trail;
    qint64 _folderId = 0;
    QVariantList _crumbs;
};
