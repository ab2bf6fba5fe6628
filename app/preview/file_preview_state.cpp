/*
 * Finds or fetches the local copy behind a file preview and keeps the entry being previewed. A
 * lookup tries the offline copy, then the preview cache, then a download that also drives the
 * loading overlay and the activeDownload signal. Opening in an external program goes through the
 * same lookup, while fetchPreviewHead reads just the start of a preview. Tasks can outlive the
 * state, so the download asks the lifetime watch before it touches members again.
 */
#include "preview/file_preview_state.h"

#include "core/json.h"
#include "core/screen_services.h"
#include "drive/offlined_entries.h"
#include "entries/entry_variant.h"
#include "entries/file_entries_api.h"
#include "preview/preview_log.h"

#include <QDir>
#include <QFileInfo>

#include <memory>

Q_LOGGING_CATEGORY(lcPreview, "abrinak.preview")

const QString FilePreviewState::downloadFailedMessage = QStringLiteral("فایل نمی تواند دانلود شود ، مجددا تلاش نمایید.");
const QString FilePreviewState::noAppMessage = QStringLiteral("هیچ اپلیکیشن نصب شده ایی نمی تواند این فایل را باز کند.");

FilePreviewState::FilePreviewState(OfflinedEntries *offlinedEntries, LocalStorage *localStorage, FileEntriesApi *api,
                                   LoadingOverlay *loading, SnackBarPresenter *snackBars, DesktopOpener *desktop,
                                   QObject *parent)
    : QObject(parent)
    , _offlinedEntries(offlinedEntries)
    , _api(api)
    , _loading(loading)
    , _snackBars(snackBars)
    , _cache(localStorage ? PreviewCache(*localStorage) : PreviewCache())
    , _externalApp(this, desktop, snackBars)
{
}

FilePreviewState::~FilePreviewState()
{
    // The tasks waiting on a download resume here, while the state is whole, and
    // end without a message or a signal: the overlay and the screen may be gone.
    _lifetime.end();
    blockSignals(true);
    // Must come after the two steps above: it resumes the waiting downloads, which have to find
    // the lifetime ended.
    _downloader.abortAll();
}

QString FilePreviewState::previewKind(const FileEntry &entry)
{
    const QString &t = entry.type;
    // Tested first, so the extension wins over the type: an entry of type "text" with extension
    // "mp4" gives "video". Audio shares the video kind.
    if (t == QLatin1String("video") || t == QLatin1String("audio") || entry.extension == QStringLiteral("mp4"))
        return QStringLiteral("video");
    if (t == QLatin1String("image"))
        return QStringLiteral("image");
    if (t == QLatin1String("pdf"))
        return QStringLiteral("pdf");
    if (t == QLatin1String("spreadsheet") || t == QLatin1String("powerPoint") || t == QLatin1String("word"))
        return QStringLiteral("office");
    // A text entry with the RTF type falls through to "generic", as its source is markup and not
    // readable text.
    if (t == QLatin1String("text") && entry.mime != QStringLiteral("text/rtf"))
        return QStringLiteral("text");
    return QStringLiteral("generic");
}

QCoro::Task<std::optional<QString>> FilePreviewState::getLocallyStoredFile(std::optional<FileEntry> entry, bool download)
{
    // No entry given means the one being previewed now.
    if (!entry)
        entry = _currentEntry;
    if (!entry)
        co_return std::nullopt;
    if (_offlinedEntries && _offlinedEntries->isFullyDownloaded(*entry))
        co_return _offlinedEntries->getPath(*entry);
    if (const std::optional<QString> cached = _cache.existingCopy(*entry))
        co_return cached;
    const QString path = _cache.copyPath(*entry);
    // An empty path means there is no place for a copy, so no download starts.
    if (path.isEmpty())
        co_return std::nullopt;
    // Callers that pass false only ask whether a copy exists.
    if (!download)
        co_return std::nullopt;
    co_return co_await _download(*entry, path);
}

QCoro::Task<std::optional<QString>> FilePreviewState::_download(FileEntry entry, QString path)
{
    // Without a size nothing could tell a whole copy from a cut one.
    if (!entry.fileSize || !_api)
        co_return std::nullopt;
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        qCWarning(lcPreview) << "cannot create the preview cache folder";
        if (_snackBars)
            _snackBars->presentSnackBar(downloadFailedMessage);
        co_return std::nullopt;
    }
    const Lifetime::Watch alive = _lifetime.watch();
    // The channel is a child of the state and can be deleted elsewhere; the guarded pointer then
    // turns null, which the checks below rely on.
    QPointer<PreviewDownload> channel =
        new PreviewDownload(entry.name, entry.type, entry.extension.value_or(QString()), *entry.fileSize, this);
    _activeDownload = channel;
    Q_EMIT activeDownloadChanged();

    // The overlay goes away by back navigation or Escape: that is the user's cancel.
    auto showing = std::make_shared<bool>(_loading != nullptr);
    // The dismiss callback may run after this coroutine has ended, so it shares ownership of the
    // flag instead of referring to a local.
    if (_loading) {
        _loading->showDismissible(_loadingFileDialog, [showing, channel] {
            *showing = false;
            // Queued, so the cancel runs from the event loop and does not resume this download
            // inside the overlay's own callback.
            if (channel && !channel->isClosed())
                QMetaObject::invokeMethod(channel, &PreviewDownload::cancel, Qt::QueuedConnection);
        });
    }

    const QUrl url(_api->downloadUrl(QList<FileEntry>{entry}));
    const PreviewDownloader::Outcome outcome = co_await _downloader.download(url, path, *entry.fileSize, channel);
    if (!alive)
        co_return std::nullopt;
    // Only a failure gets a message; a user who cancelled knows why there is no file.
    if (outcome == PreviewDownloader::Outcome::failed && _snackBars)
        _snackBars->presentSnackBar(downloadFailedMessage);
    if (channel) {
        // Closed before the overlay is hidden: should hiding run the dismiss callback, it finds a
        // closed channel and cancels nothing.
        channel->close();
        channel->deleteLater();
    }
    _activeDownload = nullptr;
    Q_EMIT activeDownloadChanged();
    // Skipped when the user has dismissed the overlay, as hiding again could take away one shown
    // since for something else.
    if (*showing && _loading)
        _loading->hideLoading();

    const QFileInfo done(path);
    // The file on disk is measured as well: for an entry of 1000 bytes, a file of 999 gives no
    // path.
    if (outcome == PreviewDownloader::Outcome::completed && done.isFile() && done.size() == *entry.fileSize)
        co_return path;
    co_return std::nullopt;
}

QCoro::Task<std::optional<QByteArray>> FilePreviewState::fetchPreviewHead(FileEntry entry, qint64 maxBytes)
{
    const std::optional<QString> address = _api ? _api->previewUrl(entry) : std::nullopt;
    if (!address)
        co_return std::nullopt;
    co_return co_await _downloader.fetchHead(QUrl(*address), maxBytes);
}

void FilePreviewState::setCurrentEntry(const FileEntry &entry)
{
    // Called before the comparison, so the hook gets the entry even when it equals the current one
    // and no signal follows.
    if (_keepEntry)
        _keepEntry(entry);
    if (_currentEntry == entry)
        return;
    // Stored before the signal, so slots that read the current entry get the new one.
    _currentEntry = entry;
    Q_EMIT currentEntryChanged();
}

QVariant FilePreviewState::currentEntryVariant() const
{
    return _currentEntry ? jsonToVariant(_currentEntry->toJson()) : QVariant();
}

void FilePreviewState::setLoadingFileDialog(QObject *component)
{
    if (_loadingFileDialog == component)
        return;
    _loadingFileDialog = component;
    Q_EMIT loadingFileDialogChanged();
}

void FilePreviewState::setCurrentEntry(const QVariantMap &entry)
{
    // A map that does not read as an entry is ignored and the current entry stays.
    if (const auto e = entryFromVariant(entry))
        setCurrentEntry(*e);
}

QString FilePreviewState::previewKindOf(const QVariantMap &entry) const
{
    const auto e = entryFromVariant(entry);
    return e ? previewKind(*e) : QStringLiteral("generic");
}

QCoro::Task<> FilePreviewState::_openExternally(FileEntry entry)
{
    // The caller drops this task, so an exception has to be caught and logged here or it would go
    // unnoticed.
    try {
        co_await _externalApp.open(std::move(entry));
    } catch (const std::exception &e) {
        qCWarning(lcPreview) << "open in the default application failed:" << e.what();
    }
}

void FilePreviewState::openExternally(const QVariantMap &entry)
{
    // The task starts at once and goes on without being awaited; it holds its own copy of the
    // entry.
    if (const auto e = entryFromVariant(entry))
        _openExternally(*e);
}
