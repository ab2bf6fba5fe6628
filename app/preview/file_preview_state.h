#pragma once
// The app-wide state of the file preview: the entry shown last, and the one way
// to a local copy of an entry (offline copy, earlier preview, or a download with
// the progress overlay).
#include "entries/file_entry.h"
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

class FileEntriesApi;
class LoadingOverlay;
class LocalStorage;
class OfflinedEntries;
class SnackBarPresenter;

/// What the text preview shows.
struct TextPreview
{
    QString text;
    bool failed = false;
    /// Only the first part of a long file is in `text`.
    bool truncated = false;
};

class FilePreviewState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariant currentEntry READ currentEntryVariant NOTIFY currentEntryChanged)
    /// The download that shows in the overlay now; null when none runs.
    Q_PROPERTY(PreviewDownload *activeDownload READ activeDownload NOTIFY activeDownloadChanged)
    /// The overlay's content while a download runs: a component the screen hands in.
    Q_PROPERTY(QObject *loadingFileDialog READ loadingFileDialog WRITE setLoadingFileDialog NOTIFY
                   loadingFileDialogChanged)
public:
    static inline const char *const downloadFolderName = "open-in-external-cache";
    /// The text preview shows at most this many bytes of a file.
    static constexpr qint64 textPreviewLimit = 256 * 1024;
    static const QString downloadFailedMessage;
    static const QString noAppMessage;

    /// The temporary store's "open-in-external-cache" folder holds the copies.
    FilePreviewState(OfflinedEntries *offlinedEntries, LocalStorage *localStorage, FileEntriesApi *api,
                     LoadingOverlay *loading, SnackBarPresenter *snackBars, QObject *parent = nullptr);
    /// Ends the running downloads; their tasks end quietly.
    ~FilePreviewState() override;

    [[nodiscard]] QString downloadLocation() const { return _downloadLocation; }
    /// The cached copy of an entry: its own folder (by id, then by its hash and
    /// `updatedAt`) inside the download location, holding the entry's name without
    /// its last extension, ".", and its `extension`; separators and dot-only names
    /// cannot leave the folder.
    [[nodiscard]] QString cachedCopyPath(const FileEntry &entry) const;
    [[nodiscard]] static QString cachedCopyName(const FileEntry &entry);

    /// The offline copy when complete, else the cached copy, else (with `download`)
    /// a download into the cached copy with the progress overlay; else none.
    QCoro::Task<std::optional<QString>> getLocallyStoredFile(std::optional<FileEntry> entry = std::nullopt,
                                                             bool download = false);
    /// The local copy's text, or the start of the preview address's body.
    QCoro::Task<TextPreview> loadText(FileEntry entry);
    /// Opens the file (downloading it first) in the desktop's default application;
    /// false when there is no file or nothing could open it (a message is shown then).
    QCoro::Task<bool> openInExternalApp(FileEntry entry);

    /// "video", "image", "pdf", "office", "text" or "generic": which preview shows the entry.
    [[nodiscard]] static QString previewKind(const FileEntry &entry);

    [[nodiscard]] std::optional<FileEntry> currentEntry() const { return _currentEntry; }
    void setCurrentEntry(const FileEntry &entry);
    [[nodiscard]] QVariant currentEntryVariant() const;
    [[nodiscard]] PreviewDownload *activeDownload() const { return _activeDownload; }
    [[nodiscard]] QObject *loadingFileDialog() const { return _loadingFileDialog; }
    void setLoadingFileDialog(QObject *component);

    /// Called with every entry the preview shows: the app keeps it where the
    /// context actions look entries up, since a preview may be opened with an
    /// entry no listing has loaded.
    void setEntryKeeper(std::function<void(const FileEntry &)> keeper) { _keepEntry = std::move(keeper); }
    /// How files are handed to the desktop (tests replace it).
    void setExternalOpener(std::function<bool(const QUrl &)> opener) { _openExternal = std::move(opener); }

    // For QML; entries come as the entry JSON's variant form.
    Q_INVOKABLE void setCurrentEntry(const QVariantMap &entry);
    Q_INVOKABLE QString previewKindOf(const QVariantMap &entry) const;
    /// Starts getLocallyStoredFile; the answer comes as localFileReady(id, path), path empty for none.
    Q_INVOKABLE int requestLocalFile(const QVariantMap &entry, bool download);
    /// Starts loadText; the answer comes as textLoaded(id, text, failed, truncated).
    Q_INVOKABLE int requestText(const QVariantMap &entry);
    Q_INVOKABLE void openExternally(const QVariantMap &entry);
    /// The image preview's address (the preview address, with "thumbnail=true" when
    /// the entry carries the thumbnail flag); empty without one. It carries the
    /// access token: QML gets imageSource instead.
    [[nodiscard]] QUrl imageUrl(const QVariantMap &entry) const;
    /// The image preview's source: the same address behind "image://abrinak-preview/",
    /// so that it (and the access token in it) never reaches a log line of the engine.
    Q_INVOKABLE QString imageSource(const QVariantMap &entry) const;
    /// The address behind a key of imageSource; any thread may ask.
    static QUrl imageAddress(const QString &key);
    static inline const char *const imageProviderName = "abrinak-preview";
    /// The address the player streams from when there is no local copy.
    Q_INVOKABLE QUrl previewUrl(const QVariantMap &entry) const;
    Q_INVOKABLE QUrl fileUrl(const QString &path) const { return QUrl::fromLocalFile(path); }
    /// The go-to-page dialog's answer: the 0-based page to show, clamped to the
    /// document, or -1 when the text is not a whole number.
    Q_INVOKABLE static int goToPageTarget(const QString &text, int pageCount);

    /// The entry of the variant form, or none when it is not an entry.
    static std::optional<FileEntry> entryOf(const QVariantMap &entry);

Q_SIGNALS:
    void currentEntryChanged();
    void activeDownloadChanged();
    void loadingFileDialogChanged();
    void localFileReady(int requestId, const QString &path);
    void textLoaded(int requestId, const QString &text, bool failed, bool truncated);

private:
    QCoro::Task<std::optional<QString>> _download(FileEntry entry, QString path);
    QCoro::Task<> _answerLocalFile(int requestId, FileEntry entry, bool download);
    QCoro::Task<> _answerText(int requestId, FileEntry entry);
    QCoro::Task<> _openExternally(FileEntry entry);

    QPointer<OfflinedEntries> _offlinedEntries;
    FileEntriesApi *_api;
    LoadingOverlay *_loading;
    SnackBarPresenter *_snackBars;
    QString _downloadLocation;
    PreviewDownloader _downloader;
    std::optional<FileEntry> _currentEntry;
    QPointer<PreviewDownload> _activeDownload;
    QPointer<QObject> _loadingFileDialog;
    std::function<bool(const QUrl &)> _openExternal;
    std::function<void(const FileEntry &)> _keepEntry;
    int _nextRequest = 1;
    bool _closing = false;
};
