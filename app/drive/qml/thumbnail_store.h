#pragma once
#include "core/pictures.h"

#include <QCache>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QThreadPool>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>

class PictureFetch;
class QNetworkAccessManager;
class QQmlEngine;

/// The pictures of the grid's tiles: fetched through the QML engine's network
/// access manager (so through its disk cache, as every network image is), with
/// the pictures' one capped fetch and bounded decoder (core/pictures.h), decoded
/// off the GUI thread, cropped to cover the size asked for, and kept in
/// memory (24 MiB), so a tile drawn again is painted at once and at its own size (no
/// scaling while scrolling). A picture the network cannot give falls back to the
/// stored copy of the file (never for SVG, drawn only from the network), then to
/// the placeholder.
class ThumbnailStore : public QObject
{
    Q_OBJECT
public:
    struct Request
    {
        QUrl url;
        bool svg = false;
        qint64 entryId = 0;
        /// Device pixels of the box the picture covers.
        QSize pixels;
    };
    enum class Source { Loading, Network, LocalCopy, Placeholder };
    struct Picture
    {
        QImage image;
        Source source = Source::Loading;
    };
    /// Largest body or file read for one picture.
    static constexpr qint64 maxBytes = pictures::maxThumbnailBytes;
    /// A picture that failed is asked for again after this long.
    static constexpr int retryAfterSeconds = 30;

    /// `localCopy` gives the stored copy of an entry's file (an empty address when none).
    ThumbnailStore(QNetworkAccessManager *network, std::function<QUrl(qint64)> localCopy, QObject *parent = nullptr);
    /// The store of an engine, made on first use (owned by the engine).
    static ThumbnailStore *forEngine(QQmlEngine *engine);

    [[nodiscard]] static QString keyOf(const Request &r);
    /// Wants the picture of `r`: starts loading it unless it is kept or loading.
    /// Each claim is given back by release() with the same key.
    void claim(const Request &r);
    void release(const QString &key);
    /// The picture kept for `key`; while it loads, the placeholder at the size of the key.
    [[nodiscard]] Picture picture(const QString &key);

    /// `data` decoded and cropped around its centre to cover `pixels` exactly; a null
    /// image when it is no picture (or an empty one, or one beyond the decoding bound).
    [[nodiscard]] static QImage decode(const QByteArray &data, const QSize &pixels);

Q_SIGNALS:
    /// The picture of `key` can be drawn (from any source).
    void arrived(const QString &key);

private:
    struct Load
    {
        Request request;
        int claims = 0;
        QPointer<PictureFetch> fetch;
        /// Set when nobody waits any more: a decoding not yet started is skipped.
        std::shared_ptr<std::atomic_bool> abandoned = std::make_shared<std::atomic_bool>(false);
    };
    void fetch(const QString &key);
    /// Decodes `data`, or the file at `path` (read on the decoding thread), off the GUI thread.
    void decodeLater(const QString &key, const QByteArray &data, const QString &path, Source source);
    void fallBack(const QString &key);
    void finish(const QString &key, const QImage &image, Source source);
    [[nodiscard]] QImage placeholder(const QSize &pixels);

    QNetworkAccessManager *_network;
    std::function<QUrl(qint64)> _localCopy;
    QHash<QString, Load> _loading;
    QCache<QString, Picture> _kept;
    QCache<QString, QImage> _placeholders;
    QHash<QString, QDateTime> _failedAt;
    // Few threads of its own: scrolling past a thousand pictures must not take
    // every core from the thread that draws.
    QThreadPool _decoders;
};
