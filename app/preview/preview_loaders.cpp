/*
 * Finds what a preview shows for an entry, a decoded text or a source address, and publishes it
 * with the loading and failed flags. setEntry queues _start, which calls the load of the preview
 * kind; finish ends the round. Text, PDF and media look for a local copy first and differ in what
 * follows when there is none: text fetches the head of the preview address, PDF downloads up to a
 * size cap, media hands over the preview address itself. Images go the other way, network address
 * first and local copy second.
 */
#include "preview/preview_loaders.h"

#include "drive/entry_presentation.h"
#include "entries/entry_variant.h"
#include "entries/file_entries_api.h"
#include "preview/file_preview_state.h"
#include "preview/pdf_pages.h"
#include "core/pictures.h"
#include "preview/preview_log.h"

#include <QFile>

PreviewLoader::PreviewLoader(FilePreviewState *state, QObject *parent)
    : QObject(parent)
    , _state(state)
{
}

void PreviewLoader::setEntry(const QVariantMap &entry)
{
    if (entry == _entryMap)
        return;
    _entryMap = entry;
    _entryValue = entryFromVariant(entry);
    const int generation = ++_generation;
    Q_EMIT entryChanged();
    setLoading(true);
    // Queued, so loading starts after the caller has returned to the event loop; with this as
    // context the call is dropped if the loader is destroyed first.
    QMetaObject::invokeMethod(this, [this, generation] { _start(generation); }, Qt::QueuedConnection);
}

void PreviewLoader::_start(int generation)
{
    // Two entries set in a row queue generations 1 and 2; the first call finds 2 here and leaves,
    // so only the latest entry loads.
    if (generation != _generation)
        return;
    if (!_entryValue || !_state) {
        finish(true);
        return;
    }
    load(*_entryValue);
}

// Take this before the first co_await and test it after: the loader or the state may be gone when
// the task resumes, and members must not be touched then.
PreviewLoader::Wanted PreviewLoader::wanted() const
{
    return {this, _lifetime.watch(), _state ? _state->lifetime() : Lifetime::Watch()};
}

void PreviewLoader::setLoading(bool loading)
{
    if (_loading == loading)
        return;
    _loading = loading;
    Q_EMIT loadingChanged();
}

void PreviewLoader::finish(bool failed)
{
    // The failed flag settles before loading drops, so a handler of loadingChanged already reads
    // the final outcome.
    if (_failed != failed) {
        _failed = failed;
        Q_EMIT failedChanged();
    }
    setLoading(false);
}

QCoro::Task<TextPreview> TextPreviewLoader::loadText(FilePreviewState *state, FileEntry entry)
{
    TextPreview failed;
    failed.failed = true;
    if (!state)
        co_return failed;
    const Lifetime::Watch stateAlive = state->lifetime();
    QByteArray bytes;
    const std::optional<QString> local = co_await state->getLocallyStoredFile(entry, false);
    if (local) {
        QFile file(*local);
        if (!file.open(QIODevice::ReadOnly))
            co_return failed;
        // One byte past the limit, as fetchPreviewHead also returns for a longer body, so both
        // branches give decode the same sign that there is more.
        bytes = file.read(preview_text::limit + 1);
    } else {
        // The state is a raw pointer here and may have been destroyed during the wait above.
        if (!stateAlive)
            co_return failed;
        std::optional<QByteArray> fetched = co_await state->fetchPreviewHead(entry, preview_text::limit);
        if (!fetched)
            co_return failed;
        bytes = std::move(*fetched);
    }
    co_return preview_text::decode(std::move(bytes));
}

QCoro::Task<> TextPreviewLoader::load(FileEntry entry)
{
    const Wanted wanted = this->wanted();
    TextPreview text;
    try {
        text = co_await loadText(state(), std::move(entry));
    } catch (const std::exception &e) {
        // An exception becomes a failed text, so that finish still runs and loading ends.
        qCWarning(lcPreview) << "text preview failed:" << e.what();
        text.failed = true;
    }
    if (!wanted)
        co_return;
    _text = std::move(text);
    Q_EMIT textChanged();
    finish(_text.failed);
}

int PdfPreviewLoader::goToPageTarget(const QString &text, int pageCount)
{
    return pdf_pages::goToPageTarget(text, pageCount);
}

QCoro::Task<> PdfPreviewLoader::load(FileEntry entry)
{
    const Wanted wanted = this->wanted();
    FilePreviewState *state = this->state();
    std::optional<QString> path;
    _tooLarge = false;
    try {
        // A copy at hand is shown whatever its size; only a download is capped.
        path = co_await state->getLocallyStoredFile(entry, false);
        // Checked between the two waits because the second one uses the state again.
        if (!path && wanted) {
            // A size equal to the cap still downloads, and so does an entry without a known size.
            _tooLarge = entry.fileSize && *entry.fileSize > maxDownloadBytes;
            if (!_tooLarge)
                path = co_await state->getLocallyStoredFile(std::move(entry), true);
        }
    } catch (const std::exception &e) {
        qCWarning(lcPreview) << "no local copy:" << e.what();
    }
    if (!wanted)
        co_return;
    _source = path ? QUrl::fromLocalFile(*path) : QUrl();
    Q_EMIT sourceChanged();
    finish(!path);
}

QCoro::Task<> MediaPreviewLoader::load(FileEntry entry)
{
    const Wanted wanted = this->wanted();
    FilePreviewState *state = this->state();
    std::optional<QString> path;
    try {
        path = co_await state->getLocallyStoredFile(entry, false);
    } catch (const std::exception &e) {
        qCWarning(lcPreview) << "no local copy:" << e.what();
    }
    if (!wanted)
        co_return;
    if (path) {
        _source = QUrl::fromLocalFile(*path);
    } else {
        // Without an api or an address the source stays empty, which finish below reports as
        // failed.
        const std::optional<QString> address = state->api() ? state->api()->previewUrl(entry) : std::nullopt;
        _source = address ? QUrl(*address) : QUrl();
    }
    Q_EMIT sourceChanged();
    finish(_source.isEmpty());
}

std::optional<QUrl> ImagePreviewLoader::addressFor(const FilePreviewState *state, const FileEntry &entry)
{
    const std::optional<QString> address
        = state && state->api() ? entry_presentation::imageThumbnailAddress(entry, *state->api()) : std::nullopt;
    if (!address)
        return std::nullopt;
    return QUrl(*address);
}

QCoro::Task<> ImagePreviewLoader::load(FileEntry entry)
{
    _triedLocal = false;
    const std::optional<QUrl> address = addressFor(state(), entry);
    if (!address) {
        // Nothing to ask the network for: a local copy may still be there.
        co_await _findLocalCopy(std::move(entry));
        co_return;
    }
    // Success here means only that there is an address to show; if the picture then fails to load,
    // useLocalCopy is the second try.
    _setSource(pictures::sourceFor(*address, pictures::maxPreviewBytes));
    finish(false);
}

void ImagePreviewLoader::useLocalCopy()
{
    const std::optional<FileEntry> entry = currentEntry();
    if (!entry)
        return;
    // The local copy failed too: the placeholder.
    if (_triedLocal) {
        _setSource(QString());
        finish(true);
        return;
    }
    // Not awaited: a QCoro task starts at once and carries on by itself after its first wait.
    _findLocalCopy(*entry);
}

QCoro::Task<> ImagePreviewLoader::_findLocalCopy(FileEntry entry)
{
    const Wanted wanted = this->wanted();
    FilePreviewState *state = this->state();
    // Set before the search, so the next useLocalCopy for this entry ends at the placeholder and
    // does not search again.
    _triedLocal = true;
    setLoading(true);
    std::optional<QString> path;
    if (state) {
        try {
            path = co_await state->getLocallyStoredFile(std::move(entry), false);
        } catch (const std::exception &e) {
            qCWarning(lcPreview) << "no local copy:" << e.what();
        }
    }
    if (!wanted)
        co_return;
    // Through the same decoder as the network's: the copy holds what the backend sent.
    _setSource(path ? pictures::sourceFor(QUrl::fromLocalFile(*path), pictures::maxPreviewBytes) : QString());
    finish(!path);
}

void ImagePreviewLoader::_setSource(const QString &source)
{
    if (_source == source)
        return;
    _source = source;
    Q_EMIT sourceChanged();
}
