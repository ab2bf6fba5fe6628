#pragma once
// The mount's place in the app: its folders for a user, the options both front
// ends build it with, and the controller behind the settings row that mounts the
// drive while the app runs.
#include "mount/drive_mount.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class Registry;
class AuthState;

/// Options for mounting the signed-in user's drive at `mountPoint`, with the
/// user's private cache and staging folders and the app's offline and preview copies.
DriveMountOptions driveMountOptions(Registry &registry, const QString &mountPoint);

/// "درایو در پوشه": whether the drive is mounted while the app runs, and where.
class MountController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
    Q_PROPERTY(QString folder READ folder NOTIFY changed)
    Q_PROPERTY(bool mounted READ mounted NOTIFY changed)
    /// Why the last mount failed; empty while none did.
    Q_PROPERTY(QString error READ error NOTIFY changed)
public:
    static constexpr const char *enabledKey = "mount/enabled";
    static constexpr const char *folderKey = "mount/folder";
    static constexpr const char *cacheSizeKey = "mount/cacheMiB";

    explicit MountController(Registry &registry, QObject *parent = nullptr);
    /// Unmounts (the app's end).
    ~MountController() override;

    [[nodiscard]] bool enabled() const;
    [[nodiscard]] QString folder() const;
    [[nodiscard]] bool mounted() const { return _mount && _mount->isMounted(); }
    [[nodiscard]] QString error() const { return _error; }
    [[nodiscard]] DriveMount *mount() const { return _mount.get(); }

    Q_INVOKABLE void setEnabled(bool on);
    Q_INVOKABLE void setFolderUrl(const QUrl &url);
    Q_INVOKABLE void openFolder();
    /// Mounts or unmounts to match the setting and the sign-in.
    void apply();

Q_SIGNALS:
    void changed();

private:
    Registry &_registry;
    std::unique_ptr<DriveMount> _mount;
    QString _error;
};

void registerMountObjects(Registry &registry);
