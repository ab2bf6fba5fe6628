#include "preview/file_preview_state.h"

#include "core/json.h"
#include "core/local_storage.h"
#include "core/screen_services.h"
#include "core/text_helpers.h"
#include "drive/entry_presentation.h"
#include "drive/offlined_entries.h"
#include "entries/file_entries_api.h"
#include "preview/preview_log.h"

#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QStringDecoder>
#include <QRegularExpression>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>

#include <memory>

Q_LOGGING_CATEGORY(lcPreview, "abrinak.preview")

const QString FilePreviewState::downloadFailedMessage = QStringLiteral("فایل نمی تواند دانلود شود ، مجددا تلاش نمایید.");
const QString FilePreviewState::noAppMessage = QStringLiteral("هیچ اپلیکیشن نصب شده ایی نمی تواند این فایل را باز کند.");

FilePreviewState::FilePreviewState(OfflinedEntries *offlinedEntries, LocalStorage *localStorage, FileEntriesApi *api,
                                   LoadingOverlay *loading, SnackBarPresenter *snackBars, QObject *parent)
    : QObject(parent)
    , _offlinedEntries(offlinedEntries)
    , _api(api)
    , _loading(loading)
    , _snackBars(snackBars)
    , _openExternal([](const QUrl &url) { return QDesktopServices::openUrl(url); })
{
    if (localStorage)
        _downloadLocation = localStorage->temporary.scopedToSubDir(QString::fromLatin1(downloadFolderName)).path();
}

FilePreviewState::~FilePreviewState()
{
    // The tasks waiting on a download resume here, while the state is whole, and
    // end without a message or a signal: the overlay and the screen may be gone.
    _closing = true;
    blockSignals(true);
    _downloader.abortAll();
}

/// A name that is one plain file name: no separators or controls, no leading dots
/// (so never "." or ".."), not empty, not overlong.
static QString safeFileName(QString name)
{
    for (QChar &c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.category() == QChar::Other_Control
            || c.category() == QChar::Other_Format)
            c = QLatin1Char('_');
    }
    qsizetype start = 0;
    while (start < name.size() && (name.at(start) == QLatin1Char('.') || name.at(start).isSpace()))
        ++start;
    name = name.mid(start).trimmed();
    return name;
}

QString FilePreviewState::cachedCopyName(const FileEntry &entry)
{
    QString base = entry.name;
    const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        base = base.left(dot);
    base = safeFileName(base);
    QString extension = safeFileName(entry.extension.value_or(QString()));
    // File systems take 255 bytes per name; keep the extension, which picks the application.
    extension.truncate(32);
    base.truncate(120);
    if (base.isEmpty())
        base = QStringLiteral("file");
    return extension.isEmpty() ? base : base + QLatin1Char('.') + extension;
}

QString FilePreviewState::cachedCopyPath(const FileEntry &entry) const
{
    // One folder per entry: two files of the same name in different folders never
    // stand in for each other. Inside it, one per version of the entry: an id alone
    // may come back for another file, so its hash and time of change pick the copy.
    const QByteArray version = QCryptographicHash::hash(
        entry.hash.toUtf8() + '\n' + entry.updatedAt.toUTC().toString(Qt::ISODateWithMs).toUtf8(),
        QCryptographicHash::Sha256);
    return _downloadLocation + QLatin1Char('/') + QString::number(entry.id) + QLatin1Char('/')
        + QString::fromLatin1(version.toHex().left(16)) + QLatin1Char('/') + cachedCopyName(entry);
}

QString FilePreviewState::previewKind(const FileEntry &entry)
{
    const QString &t = entry.type;
    if (t == QLatin1String("video") || t == QLatin1String("audio") || entry.extension == QStringLiteral("mp4"))
        return QStringLiteral("video");
    if (t == QLatin1String("image"))
        return QStringLiteral("image");
    if (t == QLatin1String("pdf"))
        return QStringLiteral("pdf");
    if (t == QLatin1String("spreadsheet") || t == QLatin1String("powerPoint") || t == QLatin1String("word"))
        return QStringLiteral("office");
    if (t == QLatin1String("text") && entry.mime != QStringLiteral("text/rtf"))
        return QStringLiteral("text");
    return QStringLiteral("generic");
}

QCoro::Task<std::optional<QString>> FilePreviewState::getLocallyStoredFile(std::optional<FileEntry> entry, bool download)
{
    if (!entry)
        entry = _currentEntry;
    if (!entry)
        co_return std::nullopt;
    if (_offlinedEntries && _offlinedEntries->isFullyDownloaded(*entry))
        co_return _offlinedEntries->getPath(*entry);
    if (_downloadLocation.isEmpty())
        co_return std::nullopt;
    const QString path = cachedCopyPath(*entry);
    const QFileInfo cached(path);
    // A copy of another size is not this entry's content (the file changed since).
    if (cached.isFile() && (!entry->fileSize || cached.size() == *entry->fileSize))
        co_return path;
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
    QPointer<FilePreviewState> self(this);
    QPointer<PreviewDownload> channel =
        new PreviewDownload(entry.name, entry.type, entry.extension.value_or(QString()), *entry.fileSize, this);
    _activeDownload = channel;
    Q_EMIT activeDownloadChanged();

    // The overlay goes away by back navigation or Escape: that is the user's cancel.
    auto showing = std::make_shared<bool>(_loading != nullptr);
    if (_loading) {
        _loading->showDismissible(_loadingFileDialog, [showing, channel] {
            *showing = false;
            if (channel && !channel->isClosed())
                QMetaObject::invokeMethod(channel, &PreviewDownload::cancel, Qt::QueuedConnection);
        });
    }

    const QUrl url(_api->downloadUrl(QList<FileEntry>{entry}));
    const PreviewDownloader::Outcome outcome = co_await _downloader.download(url, path, *entry.fileSize, channel);
    if (!self || _closing)
        co_return std::nullopt;
    if (outcome == PreviewDownloader::Outcome::failed && _snackBars)
        _snackBars->presentSnackBar(downloadFailedMessage);
    if (channel) {
        channel->close();
        channel->deleteLater();
    }
    _activeDownload = nullptr;
    Q_EMIT activeDownloadChanged();
    if (*showing && _loading)
        _loading->hideLoading();

    const QFileInfo done(path);
    if (outcome == PreviewDownloader::Outcome::completed && done.isFile() && done.size() == *entry.fileSize)
        co_return path;
    co_return std::nullopt;
}

/// The text of UTF-8 bytes, or none when they are not valid UTF-8. A cut text
/// first loses the incomplete character at its end.
static std::optional<QString> decodeUtf8(QByteArray bytes, bool cut)
{
    if (cut) {
        for (qsizetype i = bytes.size() - 1; i >= 0 && i >= bytes.size() - 4; --i) {
            const auto b = static_cast<unsigned char>(bytes.at(i));
            if ((b & 0xC0) == 0x80)
                continue;
            const qsizetype needed = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
            if (bytes.size() - i < needed)
                bytes.truncate(i);
            break;
        }
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QCoro::Task<TextPreview> FilePreviewState::loadText(FileEntry entry)
{
    TextPreview result;
    QByteArray bytes;
    const std::optional<QString> local = co_await getLocallyStoredFile(entry, false);
    if (local) {
        QFile file(*local);
        if (!file.open(QIODevice::ReadOnly)) {
            result.failed = true;
            co_return result;
        }
        bytes = file.read(textPreviewLimit + 1);
    } else {
        const std::optional<QString> address = _api ? _api->previewUrl(entry) : std::nullopt;
        std::optional<QByteArray> fetched;
        if (address)
            fetched = co_await _downloader.fetchHead(QUrl(*address), textPreviewLimit);
        if (!fetched) {
            result.failed = true;
            co_return result;
        }
        bytes = std::move(*fetched);
    }
    result.truncated = bytes.size() > textPreviewLimit;
    if (result.truncated)
        bytes.truncate(textPreviewLimit);
    const std::optional<QString> text = decodeUtf8(std::move(bytes), result.truncated);
    if (!text)
        result.failed = true;
    else
        result.text = *text;
    co_return result;
}

QCoro::Task<bool> FilePreviewState::openInExternalApp(FileEntry entry)
{
    QPointer<FilePreviewState> self(this);
    const std::optional<QString> path = co_await getLocallyStoredFile(entry, true);
    if (!self || !path)
        co_return false;
    const bool opened = _openExternal && _openExternal(QUrl::fromLocalFile(*path));
    if (!opened && _snackBars)
        _snackBars->presentSnackBar(noAppMessage);
    co_return opened;
}

void FilePreviewState::setCurrentEntry(const FileEntry &entry)
{
    if (_keepEntry)
        _keepEntry(entry);
    if (_currentEntry == entry)
        return;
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

/// Numbers come back from QML as doubles; whole ones are the integers they were.
static void restoreIntegers(Json &j)
{
    if (j.is_number_float()) {
        const double d = j.get<double>();
        if (std::isfinite(d) && std::floor(d) == d && std::fabs(d) < 9007199254740992.0)
            j = static_cast<qint64>(d);
    } else if (j.is_structured()) {
        for (Json &child : j)
            restoreIntegers(child);
    }
}

std::optional<FileEntry> FilePreviewState::entryOf(const QVariantMap &entry)
{
    try {
        Json j = variantToJson(QVariant(entry));
        restoreIntegers(j);
        if (!j.is_object())
            return std::nullopt;
        return FileEntry::fromJson(j);
    } catch (const std::exception &e) {
        qCWarning(lcPreview) << "not an entry:" << e.what();
        return std::nullopt;
    }
}

void FilePreviewState::setCurrentEntry(const QVariantMap &entry)
{
    if (const auto e = entryOf(entry))
        setCurrentEntry(*e);
}

QString FilePreviewState::previewKindOf(const QVariantMap &entry) const
{
    const auto e = entryOf(entry);
    return e ? previewKind(*e) : QStringLiteral("generic");
}

QCoro::Task<> FilePreviewState::_answerLocalFile(int requestId, FileEntry entry, bool download)
{
    QPointer<FilePreviewState> self(this);
    std::optional<QString> path;
    try {
        path = co_await getLocallyStoredFile(std::move(entry), download);
    } catch (const std::exception &e) {
        qCWarning(lcPreview) << "no local copy:" << e.what();
    }
    if (self)
        Q_EMIT localFileReady(requestId, path.value_or(QString()));
}

int FilePreviewState::requestLocalFile(const QVariantMap &entry, bool download)
{
    const int id = _nextRequest++;
    const auto e = entryOf(entry);
    if (!e) {
        QMetaObject::invokeMethod(this, [this, id] { Q_EMIT localFileReady(id, QString()); }, Qt::QueuedConnection);
        return id;
    }
    // Answered later even when a copy is at hand, so the caller knows its id first.
    QMetaObject::invokeMethod(
        this, [this, id, entry = *e, download] { _answerLocalFile(id, entry, download); }, Qt::QueuedConnection);
    return id;
}

QCoro::Task<> FilePreviewState::_answerText(int requestId, FileEntry entry)
{
    QPointer<FilePreviewState> self(this);
    TextPreview preview;
    try {
        preview = co_await loadText(std::move(entry));
    } catch (const std::exception &e) {
        qCWarning(lcPreview) << "text preview failed:" << e.what();
        preview.failed = true;
    }
    if (self)
        Q_EMIT textLoaded(requestId, preview.text, preview.failed, preview.truncated);
}

int FilePreviewState::requestText(const QVariantMap &entry)
{
    const int id = _nextRequest++;
    const auto e = entryOf(entry);
    if (!e) {
        QMetaObject::invokeMethod(this, [this, id] { Q_EMIT textLoaded(id, QString(), true, false); },
                                  Qt::QueuedConnection);
        return id;
    }
    QMetaObject::invokeMethod(this, [this, id, entry = *e] { _answerText(id, entry); }, Qt::QueuedConnection);
    return id;
}

QCoro::Task<> FilePreviewState::_openExternally(FileEntry entry)
{
    try {
        co_await openInExternalApp(std::move(entry));
    } catch (const std::exception &e) {
        qCWarning(lcPreview) << "open in the default application failed:" << e.what();
    }
}

void FilePreviewState::openExternally(const QVariantMap &entry)
{
    if (const auto e = entryOf(entry))
        _openExternally(*e);
}

QUrl FilePreviewState::imageUrl(const QVariantMap &entry) const
{
    const auto e = entryOf(entry);
    const std::optional<QString> address
        = e && _api ? entry_presentation::imageThumbnailAddress(*e, *_api) : std::nullopt;
    return address ? QUrl(*address) : QUrl();
}

namespace {
/// Addresses handed to the image provider by key. The provider asks from the
/// engine's loader thread, hence the lock; the oldest keys go beyond a few hundred.
struct ImageAddresses
{
    QMutex mutex;
    QHash<QString, QUrl> byKey;
    QList<QString> order;
    quint64 next = 1;
};
ImageAddresses &imageAddresses()
{
    static ImageAddresses addresses;
    return addresses;
}
} // namespace

QString FilePreviewState::imageSource(const QVariantMap &entry) const
{
    const QUrl url = imageUrl(entry);
    if (url.isEmpty())
        return {};
    ImageAddresses &a = imageAddresses();
    QMutexLocker lock(&a.mutex);
    const QString key = QString::number(a.next++);
    a.byKey.insert(key, url);
    a.order.append(key);
    while (a.order.size() > 256)
        a.byKey.remove(a.order.takeFirst());
    return QStringLiteral("image://") + QLatin1String(imageProviderName) + QLatin1Char('/') + key;
}

QUrl FilePreviewState::imageAddress(const QString &key)
{
    ImageAddresses &a = imageAddresses();
    QMutexLocker lock(&a.mutex);
    return a.byKey.value(key);
}

QUrl FilePreviewState::previewUrl(const QVariantMap &entry) const
{
    const auto e = entryOf(entry);
    const std::optional<QString> address = e && _api ? _api->previewUrl(*e) : std::nullopt;
    return address ? QUrl(*address) : QUrl();
}

int FilePreviewState::goToPageTarget(const QString &text, int pageCount)
{
    if (pageCount <= 0)
        return -1;
    // Persian and Arabic-Indic digits count as digits; signs and spaces around
    // the number are read as a whole-number parser reads them.
    const QString normal = toEnglishDigits(text).trimmed();
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    if (!whole.match(normal).hasMatch())
        return -1;
    bool ok = false;
    const qlonglong n = normal.toLongLong(&ok);
    if (!ok) // beyond 64 bits: only the sign matters
        return normal.startsWith(QLatin1Char('-')) ? 0 : pageCount - 1;
    return static_cast<int>(std::clamp<qlonglong>(n, 1, pageCount)) - 1;
}
