#pragma once
// The update manifest published on the account website ("/update.json"): general
// switches, the checker's settings and one release per platform.
#include "core/json.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>

/// The checker's settings; every member has its default when the manifest omits it.
struct UpdateSettings
{
    bool checkOnStart = true;
    bool showReleaseNotes = true;
    bool allowSkip = true;
    /// How long a fetched manifest is reused and the period of the automatic checks.
    int cacheDurationMinutes = 60;

    /// Bounds of the duration: a zero period would check without pause, and the
    /// timer cannot hold more than about 24 days.
    static constexpr int minCacheMinutes = 1;
    static constexpr int maxCacheMinutes = 35000;

    static UpdateSettings fromJson(const Json &j);
};

/// One platform's release.
struct PlatformRelease
{
    bool enabled = true;
    QString latestVersion = QStringLiteral("0.0.0");
    std::optional<QString> minVersion;
    bool forceUpdate = false;
    std::optional<QString> releaseDate;
    QStringList releaseNotes;
    QString downloadType = QStringLiteral("store");
    QString downloadUrl;
    std::optional<QString> fileName;
    std::optional<qint64> fileSize;
    std::optional<QString> sha256;

    /// The app downloads the installer itself (otherwise the address opens in the browser).
    [[nodiscard]] bool isDirect() const { return downloadType == QLatin1String("direct"); }
    /// The digest in lower case when it is 64 hexadecimal digits; none otherwise
    /// (then the app does not download the installer itself).
    [[nodiscard]] std::optional<QString> validDigest() const;

    static PlatformRelease fromJson(const Json &j);
};

struct UpdateManifest
{
    /// "app"."update_check": only false turns checks off.
    bool updateCheck = true;
    UpdateSettings settings;
    /// Releases by platform key ("windows", "linux", ...); keys whose value is not
    /// an object are left out.
    std::map<QString, PlatformRelease> releases;

    [[nodiscard]] const PlatformRelease *release(const QString &platform) const;

    /// Largest manifest text taken in.
    static constexpr qint64 maxBytes = 256 * 1024;
    static UpdateManifest fromJson(const Json &j);
    /// Throws std::runtime_error for text that is too long, malformed, too deep or not an object.
    static UpdateManifest parse(const QByteArray &text);
};

/// Negative when a is older than b, zero when equal, positive when newer. Build
/// metadata after "+" is ignored and every non-digit removed from each part, so
/// 1.0.8 equals 1.0.8+12, 1.1 equals 1.1.0 and v2-beta reads as 2.
int compareVersions(const QString &a, const QString &b);

/// The manifest's key for the platform this build runs on.
QString currentUpdatePlatform();

/// The installer's file name inside the updates folder: the manifest's name or the
/// address's last path segment, cut to a plain name (no folders, no "..").
QString installerFileName(const PlatformRelease &release);
