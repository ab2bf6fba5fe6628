#pragma once
// The signed-in user's drive as a folder of the computer (FUSE, low-level API).
// The file system's requests are served on libfuse's own threads from the mount's
// tables and caches; what needs the backend is handed to the object's (the core's)
// thread, which answers without blocking, and file contents come through a fetch
// thread of their own. Writes are staged on disk and uploaded through the transfer
// queue when the file is closed.
#include "core/backend_error.h"
#include "drive/preview_cache.h"

#include <QObject>
#include <QString>
#include <memory>

class FileEntriesApi;
class TransferQueue;
class SpaceUsageState;

struct DriveMountOptions
{
    QString mountPoint;
    /// Private folder for listings and file contents; may be dropped at any time.
    QString cacheFolder;
    /// Private folder for written files until their upload is acknowledged.
    QString stagingFolder;
    qint64 cacheLimitBytes = 2LL * 1024 * 1024 * 1024;
    /// A listing older than this is fetched again (in the background) when visited.
    int refreshAfterMs = 30000;
    /// Longest wait for the backend before a request fails with EIO.
    int requestTimeoutMs = 30000;
    /// Uploads that failed (no connection, say) are sent again this often.
    int retryUploadsMs = 10000;
    /// Folder of the offline store's copies, read with no request (none: not used).
    QString offlineFolder;
    /// The previews' copies (none: not used).
    PreviewCache previewCache;
};

/// The errno that a refusal or failure of the backend gives the file system.
int errnoForBackendError(const BackendError &e);

class DriveMount : public QObject
{
    Q_OBJECT
public:
    /// Names of the extra top-level folders, as the app's pages are titled.
    static QString sharesFolderName();
    static QString starredFolderName();
    static QString trashFolderName();
    /// The default mount point (~/Abrinak).
    static QString defaultMountPoint();
    /// Makes `path` a private folder of the user's own (0700), as the temporary
    /// folder is checked: not a link, owned by the user, not writable by others.
    static bool ensurePrivateFolder(const QString &path, QString *error = nullptr);
    /// A mount left at `dir` by a process that died ("Transport endpoint is not
    /// connected") is taken away; true when `dir` is usable afterwards.
    static bool cleanStaleMount(const QString &dir, QString *error = nullptr);

    DriveMount(FileEntriesApi *api, TransferQueue *queue, SpaceUsageState *space, DriveMountOptions options,
               QObject *parent = nullptr);
    /// Unmounts (see stop()).
    ~DriveMount() override;

    /// Mounts and starts serving; false with the reason when it cannot.
    bool start(QString *error = nullptr);
    /// Unmounts, waits for the requests being answered, and saves the caches.
    void stop();
    [[nodiscard]] bool isMounted() const;
    [[nodiscard]] const DriveMountOptions &options() const;

    /// The same process changed something in this folder (0: the root): its listing
    /// is fetched again at once.
    void folderChanged(qint64 folderId);
    /// Range requests sent for file contents so far.
    [[nodiscard]] qint64 contentRequests() const;
    /// Uploads started by the mount and not yet acknowledged.
    [[nodiscard]] int pendingUploads() const;

Q_SIGNALS:
    /// The mount went away from outside (fusermount3 -u) or failed.
    void ended();
    /// An upload started by the mount was acknowledged.
    void uploadAcknowledged(qint64 entryId);

private:
    struct State;
    std::unique_ptr<State> d;
    friend struct MountOps;
};
