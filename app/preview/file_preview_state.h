#pragma once
// The app-wide state of the file preview: the entry shown last, and the one way
// to a local copy of an entry (offline copy, earlier preview, or a download with
// the progress overlay). Each preview kind loads through its own loader
// (preview_loaders.h); opening in another program is ExternalAppOpener's.
#include "core/lifetime.h"
#include "drive/preview_cache.h"
#include "entries/file_entry.h"
#include "preview/external_app_opener.h"
#include "preview/preview_download.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <optional>

class DesktopOpener;
class FileEntriesApi;
class LoadingOverlay;
class LocalStorage;
class OfflinedEntries;
class SnackBarPresenter;

class FilePreviewState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariant currentEntry READ currentEntryVariant NOTIFY currentEntryChanged)
    /// The download that shows in the overlay now; null when none runs.
    Q_PROPERTY(PreviewDownload *activeDownload READ activeDownload NOTIFY activeDownloadChanged)
    /// The overlay's content while a download runs: a component the screen hands in.
    Q_PROPERTY(QObject *loadingFileDialog READ loadingFileDialog WRITE setLoadingFileDialog NOTIFY
                   loadingFileDialogChanged)
    /// The parent of the PDF preview's documents. A page may still be rendered
    /// from one on the image reader's thread after its screen closed, which
    /// cannot be stopped; the engine ends that thread when it goes, so the
    /// documents must outlive the engine (this state does).
    Q_PROPERTY(QObject *documentKeeper READ documentKeeper CONSTANT)
public:
    static const QString downloadFailedMessage;
    static const QString noAppMessage;

    /// The temporary store's "open-in-external-cache" folder holds the copies.
    FilePreviewState(OfflinedEntries *offlinedEntries, LocalStorage *localStorage, FileEntriesApi *api,
                     LoadingOverlay *loading, SnackBarPresenter *snackBars, DesktopOpener *desktop = nullptr,
                     QObject *parent = nullptr);
    /// Ends the running downloads; their tasks end quietly.
    ~FilePreviewState() override;

    [[nodiscard]] QString downloadLocation() const { return _cache.folder(); }
    [[nodiscard]] QString cachedCopyPath(const FileEntry &entry) const { return _cache.copyPath(entry); }
    [[nodiscard]] FileEntriesApi *api() const { return _api; }
    /// Reads false once the state is going away: tasks that resume then end without a word.
    [[nodiscard]] Lifetime::Watch lifetime() const { return _lifetime.watch(); }

    /// The offline copy when complete, else the cached copy, else (with `download`)
    /// a download into the cached copy with the progress overlay; else none.
    QCoro::Task<std::optional<QString>> getLocallyStoredFile(std::optional<FileEntry> entry = std::nullopt,
                                                             bool download = false);
    /// The first `maxBytes` of the entry's preview address (a byte more when
    /// there is more), asked for as plain text; none when that fails.
    QCoro::Task<std::optional<QByteArray>> fetchPreviewHead(FileEntry entry, qint64 maxBytes);

    /// "video", "image", "pdf", "office", "text" or "generic": which preview shows the entry.
    [[nodiscard]] static QString previewKind(const FileEntry &entry);

    [[nodiscard]] std::optional<FileEntry> currentEntry() const { return _currentEntry; }
    void setCurrentEntry(const FileEntry &entry);
    [[nodiscard]] QVariant currentEntryVariant() const;
    [[nodiscard]] PreviewDownload *activeDownload() const { return _activeDownload; }
    [[nodiscard]] QObject *loadingFileDialog() const { return _loadingFileDialog; }
    [[nodiscard]] QObject *documentKeeper() { return &_documentKeeper; }
    void setLoadingFileDialog(QObject *component);

    /// Called with every entry the preview shows: the app keeps it where the
    /// context actions look entries up, since a preview may be opened with an
    /// entry no listing has loaded.
    void setEntryKeeper(std::function<void(const FileEntry &)> keeper) { _keepEntry = std::move(keeper); }
    [[nodiscard]] ExternalAppOpener &externalApp() { return _externalApp; }
    /// How files are handed to the desktop (tests replace it).
    void setDesktopOpener(DesktopOpener *desktop) { _externalApp.setDesktopOpener(desktop); }

    // For QML; entries come as the entry JSON's variant form.
    Q_INVOKABLE void setCurrentEntry(const QVariantMap &entry);
    Q_INVOKABLE QString previewKindOf(const QVariantMap &entry) const;
    /// Opens the file (downloading it first) in the desktop's default application.
    Q_INVOKABLE void openExternally(const QVariantMap &entry);

Q_SIGNALS:
    void currentEntryChanged();
    void activeDownloadChanged();
    void loadingFileDialogChanged();

private:
    QCoro::Task<std::optional<QString>> _download(FileEntry entry, QString path);
    QCoro::Task<> _openExternally(FileEntry entry);

    QPointer<OfflinedEntries> _offlinedEntries;
    FileEntriesApi *_api;
    LoadingOverlay *_loading;
    SnackBarPresenter *_snackBars;
    PreviewCache _cache;
    PreviewDownloader _downloader;
    ExternalAppOpener _externalApp;
    std::optional<FileEntry> _currentEntry;
    QPointer<PreviewDownload> _activeDownload;
    QPointer<QObject> _loadingFileDialog;
    std::function<void(const FileEntry &)> _keepEntry;
    QObject _documentKeeper;
    /// Ended first in the destructor, which resumes the tasks waiting on a download.
    Lifetime _lifetime;
};
