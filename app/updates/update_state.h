#pragma once
#include "core/lifetime.h"
#include "updates/update_manifest.h"
#include "updates/update_opener.h"

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

class Navigator;
class Notifier;
class SnackBarPresenter;

/// The update checker and installer: fetches the manifest (with a cache), decides
/// whether the running version must or may update, announces it, downloads and
/// checks the installer and starts it. Screens watch it through `changed`.
class UpdateState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(UpdateStatus status READ status NOTIFY changed)
    Q_PROPERTY(bool checking READ checking NOTIFY changed)
    Q_PROPERTY(QString currentVersion READ currentVersion NOTIFY changed)
    Q_PROPERTY(QString latestVersion READ latestVersion NOTIFY changed)
    /// Optional or required.
    Q_PROPERTY(bool updateAvailable READ updateAvailable NOTIFY changed)
    Q_PROPERTY(bool shouldPrompt READ shouldPrompt NOTIFY changed)
    Q_PROPERTY(bool canSkip READ canSkip NOTIFY changed)
    Q_PROPERTY(bool directDownload READ directDownload NOTIFY changed)
    /// The installer's size in bytes for a direct download; -1 when unknown.
    Q_PROPERTY(qint64 fileSize READ fileSize NOTIFY changed)
    /// The release notes to show: empty when the settings hide them.
    Q_PROPERTY(QStringList releaseNotes READ releaseNotes NOTIFY changed)
    Q_PROPERTY(UpdateDownloadStatus downloadStatus READ downloadStatus NOTIFY changed)
    Q_PROPERTY(double downloadProgress READ downloadProgress NOTIFY changed)
    Q_PROPERTY(QString downloadError READ downloadError NOTIFY changed)
    Q_PROPERTY(QString downloadedFile READ downloadedFile NOTIFY changed)
    /// Said after the update went to the browser instead of being downloaded (a release
    /// whose installer cannot be checked); empty otherwise.
    Q_PROPERTY(QString installNotice READ installNotice NOTIFY changed)
    // The states the screens branch on, as plain flags.
    Q_PROPERTY(bool required READ isRequired NOTIFY changed)
    Q_PROPERTY(bool downloading READ isDownloading NOTIFY changed)
    Q_PROPERTY(bool verifying READ isVerifying NOTIFY changed)
    Q_PROPERTY(bool downloadCompleted READ isDownloadCompleted NOTIFY changed)
    Q_PROPERTY(bool downloadFailed READ isDownloadFailed NOTIFY changed)
    /// The update dialog shows (one at a time, app-wide).
    Q_PROPERTY(bool dialogOpen READ dialogOpen NOTIFY dialogOpenChanged)
public:
    enum class UpdateStatus { unknown, upToDate, optional, required };
    Q_ENUM(UpdateStatus)
    enum class UpdateDownloadStatus { idle, downloading, verifying, completed, failed };
    Q_ENUM(UpdateDownloadStatus)

    /// What the checker needs of the rest of the app; any may be none in a front end
    /// without screens (then nothing is shown through it).
    struct Services
    {
        Notifier *notifier = nullptr;
        /// The root navigator: the dialog opens only while it shows a page.
        Navigator *navigator = nullptr;
        SnackBarPresenter *snackBars = nullptr;
    };
    struct Options
    {
        /// The account website's address + "/update.json".
        QString manifestUrl;
        /// The running program's version.
        QString currentVersion = QStringLiteral(ABRINAK_VERSION);
        /// The manifest's release this build reads.
        QString platform = currentUpdatePlatform();
        /// Where installers are saved, a private folder of the user's (made 0700 when
        /// missing); the app's temporary folder + "abrinak-updates" when empty.
        QString downloadFolder;
        /// Milliseconds since the epoch; the clock by default.
        std::function<qint64()> now;
        /// Opens installers and pages; the desktop's when none.
        std::shared_ptr<UpdateOpener> opener;
        /// Time limit of the manifest request, and of a pause in the installer's download.
        int requestTimeoutMs = 30000;
    };

    // Notification ids and preference keys.
    static constexpr int noticeId = 7001;
    static constexpr int downloadNoticeId = 7002;
    static const QString manifestKey;
    static const QString fetchedAtKey;
    static const QString skippedKey;
    static const QString notifiedKey;
    /// Largest installer taken in when the manifest gives no size.
    static constexpr qint64 maxInstallerBytes = qint64(4) * 1024 * 1024 * 1024;

    UpdateState(Services services, Options options, QObject *parent = nullptr);
    ~UpdateState() override;

    /// Reads the running version and the skipped version.
    QCoro::Task<UpdateState *> init();
    /// Loads the manifest and resolves the status; see the source for the steps.
    QCoro::Task<UpdateStatus> check(bool automatic = false, bool force = false);
    /// An automatic check, then one every cache duration.
    QCoro::Task<> startAutoCheck();
    QCoro::Task<> startUpdate();
    /// The text shown when a direct release has no usable SHA-256 digest.
    static const QString uncheckedInstallerMessage;
    /// Checks the downloaded installer's digest again and opens exactly the bytes
    /// checked; the release's address in the browser when nothing can open it. A
    /// file that changed since is removed and the download counts as failed.
    Q_INVOKABLE void openDownloadedFile();
    Q_INVOKABLE void skipCurrentVersion();
    /// Opens the update dialog for an optional or required update, unless one shows.
    Q_INVOKABLE void showUpdateDialog();
    /// The dialog closed (however it closed).
    Q_INVOKABLE void dialogClosed();
    /// The dialog's main button: startUpdate, then asks the dialog to close for a
    /// release that opened in the browser, unless the update is required.
    Q_INVOKABLE void runMainAction();
    /// The dialog for an available update; otherwise a forced check and its outcome.
    QCoro::Task<> checkForUpdatesManually();
    Q_INVOKABLE void checkForUpdatesManuallyLater() { checkForUpdatesManually(); }
    /// A click on an update notification.
    Q_INVOKABLE void onNotificationSelected();

    [[nodiscard]] const PlatformRelease *release() const;
    [[nodiscard]] UpdateSettings settings() const;
    [[nodiscard]] const std::optional<UpdateManifest> &manifest() const { return _manifest; }
    [[nodiscard]] UpdateStatus status() const { return _status; }
    [[nodiscard]] bool checking() const { return _checking; }
    [[nodiscard]] QString currentVersion() const { return _currentVersion; }
    [[nodiscard]] QString latestVersion() const;
    [[nodiscard]] bool updateAvailable() const;
    [[nodiscard]] bool shouldPrompt() const;
    [[nodiscard]] bool canSkip() const;
    [[nodiscard]] bool directDownload() const;
    [[nodiscard]] qint64 fileSize() const;
    [[nodiscard]] QStringList releaseNotes() const;
    [[nodiscard]] std::optional<QString> skippedVersion() const { return _skippedVersion; }
    [[nodiscard]] UpdateDownloadStatus downloadStatus() const { return _downloadStatus; }
    [[nodiscard]] double downloadProgress() const { return _downloadProgress; }
    [[nodiscard]] QString downloadError() const { return _downloadError.value_or(QString()); }
    [[nodiscard]] QString downloadedFile() const { return _downloadedFile.value_or(QString()); }
    [[nodiscard]] QString installNotice() const { return _installNotice; }
    [[nodiscard]] bool dialogOpen() const { return _dialogOpen; }
    [[nodiscard]] bool isRequired() const { return _status == UpdateStatus::required; }
    [[nodiscard]] bool isDownloading() const { return _downloadStatus == UpdateDownloadStatus::downloading; }
    [[nodiscard]] bool isVerifying() const { return _downloadStatus == UpdateDownloadStatus::verifying; }
    [[nodiscard]] bool isDownloadCompleted() const { return _downloadStatus == UpdateDownloadStatus::completed; }
    [[nodiscard]] bool isDownloadFailed() const { return _downloadStatus == UpdateDownloadStatus::failed; }
    /// The automatic checks' period; 0 before startAutoCheck.
    [[nodiscard]] int autoCheckIntervalMs() const { return _timer.isActive() ? _timer.interval() : 0; }
    /// The private folder installers are saved in (created when missing); throws
    /// when no private folder can be had.
    [[nodiscard]] QString downloadFolder() const;

    static int compareVersions(const QString &a, const QString &b) { return ::compareVersions(a, b); }
    /// One progress report of the installer's download (received and total bytes;
    /// a total below 1 means unknown): moves the progress and raises the notices at
    /// 0, 25, 50, 75 and 100 percent.
    void _onProgress(const PlatformRelease &release, qint64 received, qint64 total);

Q_SIGNALS:
    void changed();
    void dialogOpenChanged();
    /// The dialog should close (after the main button opened a store page).
    void dialogCloseRequested();
    /// A check ended (also when the checker goes while one runs).
    void checkEnded();

private:
    QCoro::Task<UpdateManifest> _loadManifest(bool force);
    QCoro::Task<QByteArray> _fetchManifest();
    [[nodiscard]] UpdateStatus _resolveStatus() const;
    void _notifyAvailable();
    QCoro::Task<> _download(PlatformRelease release);
    QCoro::Task<> _receive(const PlatformRelease &release, const QString &target);
    QCoro::Task<> _openDownloadedFile();
    /// Hands a checked installer to the opener; the release's page when it fails.
    QCoro::Task<> _hand(const CheckedInstaller &installer);
    [[nodiscard]] qint64 now() const;
    bool openAddress(const QString &address);
    QCoro::Task<> _runMainAction();

    Services _services;
    Options _options;
    QNetworkAccessManager _nam;
    QTimer _timer;
    QString _currentVersion;
    std::optional<UpdateManifest> _manifest;
    UpdateStatus _status = UpdateStatus::unknown;
    bool _checking = false;
    /// The last check failed (its status is the one before it).
    bool _lastCheckFailed = false;
    std::optional<QString> _skippedVersion;
    UpdateDownloadStatus _downloadStatus = UpdateDownloadStatus::idle;
    double _downloadProgress = 0;
    int _lastPercent = -1;
    std::optional<QString> _downloadedFile;
    /// The digest the downloaded file was checked against.
    std::optional<QString> _downloadedDigest;
    std::optional<QString> _downloadError;
    QString _installNotice;
    bool _dialogOpen = false;
    /// Ended first in the destructor, which ends the requests and so resumes their waiters.
    Lifetime _lifetime;
};
