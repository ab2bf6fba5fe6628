/*
 * Works out the options a mount is built with and keeps the running mount in step with the setting
 * and the sign-in. The switch, the folder and the cache size live in QSettings and are read afresh
 * at each use, so the setters store their value first and then call apply(), which decides whether
 * to mount or unmount. After a failed start _mount is null and _error holds the reason.
 */
#include "mount/mount_objects.h"

#include "auth/auth_state.h"
#include "core/local_storage.h"
#include "core/registry.h"
#include "drive/offlined_entries.h"
#include "drive/space_usage_state.h"
#include "entries/file_entries_api.h"
#include "mount/mount_log.h"
#include "transfers/transfer_queue.h"

#include <QDesktopServices>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

// Where a registry object is missing, its options keep their defaults; without LocalStorage the
// staging folder stays empty. With nobody signed in, the user part of the paths is 0.
DriveMountOptions driveMountOptions(Registry &registry, const QString &mountPoint)
{
    DriveMountOptions o;
    o.mountPoint = mountPoint;
    qint64 userId = 0;
    if (AuthState *auth = registry.get<AuthState>(); auth && auth->user())
        userId = auth->user()->id.value_or(0);
    const QString user = QString::number(userId);
    QString cacheBase = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cacheBase.isEmpty())
        cacheBase = QDir::homePath() + QStringLiteral("/.cache");
    // Each folder is checked (and made private) when the mount starts.
    o.cacheFolder = cacheBase + QStringLiteral("/" ABRINAK_PRODUCT "-mount/") + user;
    if (LocalStorage *storage = registry.get<LocalStorage>())
        o.stagingFolder = storage->permanent.path() + QStringLiteral("/mount-staging/") + user;
    if (OfflinedEntries *offline = registry.get<OfflinedEntries>()) {
        // getPath() takes an entry, so a made-up one is passed and only the folder of the
        // resulting path is kept.
        FileEntry probe;
        probe.id = 1;
        probe.fileName = QStringLiteral("x");
        o.offlineFolder = QFileInfo(offline->getPath(probe)).absolutePath();
    }
    // The copies the previews and "open with" keep.
    if (LocalStorage *storage = registry.get<LocalStorage>())
        o.previewCache = PreviewCache(*storage);
    // The setting is in MiB and is limited to 64 up to 1048576 (1 TiB) before it is multiplied, so
    // the product fits in 64 bits. The default 2048 gives 2 GiB; text that is no number reads as 0
    // and gives 64 MiB.
    const qint64 mib = QSettings().value(QLatin1String(MountController::cacheSizeKey), 2048).toLongLong();
    o.cacheLimitBytes = std::clamp<qint64>(mib, 64, 1024 * 1024) * 1024 * 1024;
    if (AppHttpClient *client = registry.get<AppHttpClient>())
        o.requestTimeoutMs = int(client->requestTimeout().count());
    return o;
}

// Creating the controller mounts nothing by itself: apply() must be called, or run through a later
// change of the user.
MountController::MountController(Registry &registry, QObject *parent)
    : QObject(parent)
    , _registry(registry)
{
    if (AuthState *auth = registry.get<AuthState>())
        connect(auth, &AuthState::userChanged, this, &MountController::apply);
}

MountController::~MountController()
{
    if (_mount)
        _mount->stop();
}

bool MountController::enabled() const
{
    return QSettings().value(QLatin1String(enabledKey), false).toBool();
}

QString MountController::folder() const
{
    const QString f = QSettings().value(QLatin1String(folderKey)).toString();
    return f.isEmpty() ? DriveMount::defaultMountPoint() : f;
}

void MountController::setEnabled(bool on)
{
    QSettings().setValue(QLatin1String(enabledKey), on);
    apply();
}

void MountController::setFolderUrl(const QUrl &url)
{
    const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
    if (path.isEmpty() || path == folder())
        return;
    // The old mount has to go first, because apply() returns early while one is mounted and would
    // leave the drive at the old folder.
    if (_mount) {
        _mount->stop();
        _mount.reset();
    }
    QSettings().setValue(QLatin1String(folderKey), path);
    apply();
}

void MountController::openFolder()
{
    if (mounted())
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder()));
}

void MountController::apply()
{
    AuthState *auth = _registry.get<AuthState>();
    const bool want = enabled() && auth && auth->hasUser();
    if (!want) {
        if (_mount) {
            _mount->stop();
            _mount.reset();
        }
        _error.clear();
        Q_EMIT changed();
        return;
    }
    if (mounted())
        return;
    _mount = std::make_unique<DriveMount>(_registry.get<FileEntriesApi>(), _registry.get<TransferQueue>(),
                                          _registry.get<SpaceUsageState>(), driveMountOptions(_registry, folder()));
    // The end of a mount is only passed on to listeners; nothing is mounted again until apply()
    // next runs.
    connect(_mount.get(), &DriveMount::ended, this, &MountController::changed);
    QString why;
    if (!_mount->start(&why)) {
        qCWarning(lcMount) << "drive not mounted:" << why;
        _mount.reset();
        _error = why;
    } else {
        _error.clear();
    }
    Q_EMIT changed();
}

void registerMountObjects(Registry &registry)
{
    registry.lazy<MountController>([](Registry &r) { return new MountController(r); });
}
