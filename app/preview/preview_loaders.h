#pragma once
// One loader per preview kind, made by its screen (the per-screen backend
// pattern): set `entry` (the entry JSON's variant form) and it loads what the
// preview shows, with `loading` until it is done and `failed` when there is
// nothing to show. A new entry starts again; a loader that goes away, or whose
// state goes away, while it waits ends quietly.
#include "core/lifetime.h"
#include "entries/file_entry.h"
#include "preview/preview_text.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>
#include <optional>

class FilePreviewState;

class PreviewLoader : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantMap entry READ entry WRITE setEntry NOTIFY entryChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY failedChanged)
public:
    explicit PreviewLoader(FilePreviewState *state, QObject *parent = nullptr);

    [[nodiscard]] QVariantMap entry() const { return _entryMap; }
    /// Starts loading on the next turn of the event loop, once the screen has set
    /// its other properties and drawn; an entry that is not one fails.
    void setEntry(const QVariantMap &entry);
    [[nodiscard]] bool loading() const { return _loading; }
    [[nodiscard]] bool failed() const { return _failed; }

Q_SIGNALS:
    void entryChanged();
    void loadingChanged();
    void failedChanged();

protected:
    /// Loads for the entry; ends with finish() unless a newer load has started.
    virtual QCoro::Task<> load(FileEntry entry) = 0;
    [[nodiscard]] FilePreviewState *state() const { return _state; }
    [[nodiscard]] std::optional<FileEntry> currentEntry() const { return _entryValue; }
    /// Taken before a wait; after it, true while this loader's current load is
    /// still the one wanted and its state is still there (a loader or state that
    /// goes away ends the load quietly).
    class Wanted
    {
    public:
        explicit operator bool() const { return _loader && _state && _self->_generation == _generation; }

    private:
        friend class PreviewLoader;
        Wanted(const PreviewLoader *self, Lifetime::Watch loader, Lifetime::Watch state)
            : _self(self)
            , _loader(std::move(loader))
            , _state(std::move(state))
            , _generation(self->_generation)
        {
        }
        const PreviewLoader *_self;
        Lifetime::Watch _loader;
        Lifetime::Watch _state;
        int _generation;
    };
    [[nodiscard]] Wanted wanted() const;
    void setLoading(bool loading);
    void finish(bool failed);

private:
    void _start(int generation);

    QPointer<FilePreviewState> _state;
    QVariantMap _entryMap;
    std::optional<FileEntry> _entryValue;
    int _generation = 0;
    bool _loading = true;
    bool _failed = false;
    Lifetime _lifetime;
};

/// Plain text: the local copy read as UTF-8, else the start of the preview address.
class TextPreviewLoader : public PreviewLoader
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    /// Only the first part of a long file is in `text`.
    Q_PROPERTY(bool truncated READ truncated NOTIFY textChanged)
public:
    using PreviewLoader::PreviewLoader;
    [[nodiscard]] QString text() const { return _text.text; }
    [[nodiscard]] bool truncated() const { return _text.truncated; }

    /// The local copy's text, or the start of the preview address's body.
    static QCoro::Task<TextPreview> loadText(FilePreviewState *state, FileEntry entry);

Q_SIGNALS:
    void textChanged();

protected:
    QCoro::Task<> load(FileEntry entry) override;

private:
    TextPreview _text;
};

/// A PDF: the local copy, downloaded with the progress overlay when there is none,
/// unless the file is larger than maxDownloadBytes (then `tooLarge`, and the
/// screen offers the default application instead).
class PdfPreviewLoader : public PreviewLoader
{
    Q_OBJECT
    /// The local file's address; empty until known.
    Q_PROPERTY(QUrl source READ source NOTIFY sourceChanged)
    Q_PROPERTY(bool tooLarge READ tooLarge NOTIFY sourceChanged)
public:
    /// Largest file downloaded for a preview: a backend may announce (and send)
    /// gigabytes, all of which would land in the temporary folder.
    static constexpr qint64 maxDownloadBytes = 100 * 1024 * 1024;

    using PreviewLoader::PreviewLoader;
    [[nodiscard]] QUrl source() const { return _source; }
    [[nodiscard]] bool tooLarge() const { return _tooLarge; }
    /// The go-to-page dialog's answer: the 0-based page, or -1 for no number.
    Q_INVOKABLE static int goToPageTarget(const QString &text, int pageCount);

Q_SIGNALS:
    void sourceChanged();

protected:
    QCoro::Task<> load(FileEntry entry) override;

private:
    QUrl _source;
    bool _tooLarge = false;
};

/// Video and audio: the local copy when there is one (never downloaded), else
/// the preview address to stream from; failed without either.
class MediaPreviewLoader : public PreviewLoader
{
    Q_OBJECT
    Q_PROPERTY(QUrl source READ source NOTIFY sourceChanged)
public:
    using PreviewLoader::PreviewLoader;
    [[nodiscard]] QUrl source() const { return _source; }

Q_SIGNALS:
    void sourceChanged();

protected:
    QCoro::Task<> load(FileEntry entry) override;

private:
    QUrl _source;
};

/// An image: its preview address behind a key of the preview's image provider;
/// when that fails (useLocalCopy), a local copy, else failed (the placeholder).
class ImagePreviewLoader : public PreviewLoader
{
    Q_OBJECT
    Q_PROPERTY(QString source READ source NOTIFY sourceChanged)
public:
    using PreviewLoader::PreviewLoader;
    [[nodiscard]] QString source() const { return _source; }
    /// The network picture failed: look for a local copy instead.
    Q_INVOKABLE void useLocalCopy();

    /// The image preview's address: the preview address, with "thumbnail=true"
    /// when the entry carries the thumbnail flag; none without one. It carries
    /// the access token: QML only ever gets a key for it.
    static std::optional<QUrl> addressFor(const FilePreviewState *state, const FileEntry &entry);

Q_SIGNALS:
    void sourceChanged();

protected:
    QCoro::Task<> load(FileEntry entry) override;

private:
    QCoro::Task<> _findLocalCopy(FileEntry entry);
    void _setSource(const QString &source);
    QString _source;
    bool _triedLocal = false;
};
