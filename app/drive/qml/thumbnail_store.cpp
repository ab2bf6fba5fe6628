/*
 * Brings pictures in and keeps them under a text key that names size, kind, entry and address. A
 * claim opens a record in _loading and starts a fetch; the body is decoded in a thread pool, and
 * the outcome, be it that picture, the stored copy or the placeholder, ends in finish(), which
 * moves the key to _kept and emits arrived(). Work that completes late must first find its own
 * record, told by its fetch pointer or abandoned flag, or its outcome is dropped. The maps have no
 * lock: pool jobs must not touch them.
 */
#include "thumbnail_store.h"

#include "file_list_actions.h"

#include <QFile>
#include <QFutureWatcher>
#include <QPainter>
#include <QQmlEngine>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

namespace {
// A tile's picture is about 200 by 150 pixels (120 KiB): 24 MiB keeps some
// two hundred of them, several screens' worth.
constexpr int keptKiB = 24 * 1024;
const QString placeholderPath = QStringLiteral(":/assets/images/default-image.jpg");

// A read that gives no value becomes an empty array, which decode() turns into a null image, so
// callers have one sign of failure to test.
QByteArray readLimited(const QString &path)
{
    return pictures::readFile(path, ThumbnailStore::maxBytes).value_or(QByteArray());
}

int costOf(const QImage &image)
{
    // Counted in KiB, as the caches' limits are: 200 by 150 pixels at 4 bytes make 120000 bytes, a
    // cost of 117. A null image still costs 1, so no entry is free.
    return qMax(1, int(image.sizeInBytes() / 1024));
}
} // namespace

ThumbnailStore::ThumbnailStore(QNetworkAccessManager *network, std::function<QUrl(qint64)> localCopy, QObject *parent)
    : QObject(parent)
    , _network(network)
    , _localCopy(std::move(localCopy))
    , _kept(keptKiB)
    , _placeholders(4 * 1024)
{
    // A quarter of the ideal thread count, held between 1 and 4: 8 gives 2, while 2 gives 0,
    // raised to 1.
    _decoders.setMaxThreadCount(qBound(1, QThread::idealThreadCount() / 4, 4));
}

ThumbnailStore *ThumbnailStore::forEngine(QQmlEngine *engine)
{
    if (!engine)
        return nullptr;
    // The store made below is a direct child of the engine, which is how later calls find it
    // again.
    if (auto *s = engine->findChild<ThumbnailStore *>(QString(), Qt::FindDirectChildrenOnly))
        return s;
    auto localCopy = [](qint64 id) {
        FileListActions *actions = FileListActions::instance();
        return actions ? actions->localCopyUrl(id) : QUrl();
    };
    return new ThumbnailStore(engine->networkAccessManager(), localCopy, engine);
}

QString ThumbnailStore::keyOf(const Request &r)
{
    // All that can change the pixels goes into the key: a 200 by 150 SVG of entry 7 starts
    // "200x150 svg 7 ", followed by the address.
    return QString::number(r.pixels.width()) + QLatin1Char('x') + QString::number(r.pixels.height())
        + (r.svg ? QStringLiteral(" svg ") : QStringLiteral(" ")) + QString::number(r.entryId) + QLatin1Char(' ')
        + r.url.toString(QUrl::FullyEncoded);
}

QImage ThumbnailStore::decode(const QByteArray &data, const QSize &pixels)
{
    if (data.isEmpty() || pixels.isEmpty())
        return {};
    const QImage image = pictures::decode(data, pixels, pictures::Fit::cover);
    return image.isNull() ? QImage() : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage ThumbnailStore::placeholder(const QSize &pixels)
{
    const QString key = QString::number(pixels.width()) + QLatin1Char('x') + QString::number(pixels.height());
    if (QImage *hit = _placeholders.object(key))
        return *hit;
    auto *image = new QImage(decode(readLimited(placeholderPath), pixels));
    // Copied before the insert, because QCache owns what it is given and deletes it at once if it
    // costs more than the whole limit.
    const QImage copy = *image;
    _placeholders.insert(key, image, costOf(copy));
    return copy;
}

ThumbnailStore::Picture ThumbnailStore::picture(const QString &key)
{
    if (Picture *hit = _kept.object(key))
        return *hit;
    // A key neither kept nor loading, such as one evicted since, gives a null image, still marked
    // Loading.
    const auto l = _loading.constFind(key);
    return {l == _loading.cend() ? QImage() : placeholder(l->request.pixels), Source::Loading};
}

void ThumbnailStore::claim(const Request &r)
{
    if (r.url.isEmpty() || r.pixels.isEmpty())
        return;
    const QString key = keyOf(r);
    if (auto l = _loading.find(key); l != _loading.end()) {
        ++l->claims;
        return;
    }
    if (_kept.contains(key)) {
        // Stored copies have a failure time too, so they are also replaced once the network
        // answers. After 29 seconds the kept picture stands; from 30 on a new load begins.
        const auto failed = _failedAt.constFind(key);
        if (failed == _failedAt.cend() || failed->secsTo(QDateTime::currentDateTimeUtc()) < retryAfterSeconds)
            return;
        // The placeholder (or stored copy) shows while the network is asked again.
    }
    Load &l = _loading[key];
    l.request = r;
    l.claims = 1;
    fetch(key);
}

void ThumbnailStore::release(const QString &key)
{
    // Claims are counted only while loading. A finished key has no record, so giving it back
    // changes nothing and its picture stays until the cache evicts it.
    auto l = _loading.find(key);
    if (l == _loading.end() || --l->claims > 0)
        return;
    // Nobody shows it any more: a download still running stops and a decoding
    // not yet started is skipped (scrolling through a long folder would otherwise
    // fetch and decode every picture passed).
    l->abandoned->store(true);
    if (PictureFetch *fetch = l->fetch) {
        // Disconnected before the abort, so that a finished signal raised by aborting cannot run
        // the handler; the deletion that handler would have done is then needed here.
        fetch->disconnect(this);
        fetch->abort();
        fetch->deleteLater();
    }
    _loading.erase(l);
}

void ThumbnailStore::fetch(const QString &key)
{
    Load &l = _loading[key];
    const QUrl url = l.request.url;
    // Thumbnails come from the backend only: an address of another kind (a local
    // file named by a listing, say) is never read, and falls back as a failure.
    if ((url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) || !_network) {
        // Later, as every answer comes: a claim never delivers before it returns.
        const std::shared_ptr<std::atomic_bool> abandoned = l.abandoned;
        QMetaObject::invokeMethod(this, [this, key, abandoned] {
            const auto now = _loading.constFind(key);
            // A key released and claimed again before this call runs has a new record with a flag
            // of its own, so the old call leaves it alone.
            if (now != _loading.cend() && now->abandoned == abandoned)
                fallBack(key);
        }, Qt::QueuedConnection);
        return;
    }
    auto *fetch = new PictureFetch(_network, url, maxBytes, this);
    l.fetch = fetch;
    connect(fetch, &PictureFetch::finished, this, [this, key, fetch] {
        fetch->deleteLater();
        auto l = _loading.find(key);
        if (l == _loading.end() || l->fetch != fetch)
            return;
        // From here only decoding is left: release() finds no fetch to abort and just sets the
        // flag.
        l->fetch = nullptr;
        if (!fetch->ok()) {
            fallBack(key);
            return;
        }
        decodeLater(key, fetch->body(), QString(), Source::Network);
    });
}

void ThumbnailStore::decodeLater(const QString &key, const QByteArray &data, const QString &path, Source source)
{
    const Load &l = _loading[key];
    const QSize pixels = l.request.pixels;
    const std::shared_ptr<std::atomic_bool> abandoned = l.abandoned;
    auto *watcher = new QFutureWatcher<QImage>(this);
    // Connected before setFuture(), so that a job that ends quickly is still reported.
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, key, source, abandoned] {
        watcher->deleteLater();
        const QImage image = watcher->result();
        // Given up meanwhile (a later claim of the same picture is a load of its own).
        const auto now = _loading.constFind(key);
        // Tested before the image is, since a skipped decoding also returns a null image and would
        // otherwise pass for a broken picture.
        if (now == _loading.cend() || now->abandoned != abandoned)
            return;
        // Each failure moves one step down, from network to stored copy to placeholder, so the
        // chain always ends.
        if (!image.isNull())
            finish(key, image, source);
        else if (source == Source::Network)
            fallBack(key);
        else
            finish(key, placeholder(_loading.value(key).request.pixels), Source::Placeholder);
    });
    // The job holds copies and the shared flag, not the store, so it reads no member from a pool
    // thread.
    watcher->setFuture(QtConcurrent::run(&_decoders, [data, path, pixels, abandoned] {
        if (abandoned->load())
            return QImage();
        return decode(path.isEmpty() ? data : readLimited(path), pixels);
    }));
}

void ThumbnailStore::fallBack(const QString &key)
{
    const Request r = _loading.value(key).request;
    const QUrl local = r.svg || !_localCopy ? QUrl() : _localCopy(r.entryId);
    if (local.isLocalFile()) {
        // Empty data with a path makes the job read the file itself, off this thread.
        decodeLater(key, QByteArray(), local.toLocalFile(), Source::LocalCopy);
        return;
    }
    finish(key, placeholder(r.pixels), Source::Placeholder);
}

void ThumbnailStore::finish(const QString &key, const QImage &image, Source source)
{
    _loading.remove(key);
    if (source == Source::Network) {
        _failedAt.remove(key);
    } else {
        if (_failedAt.size() > 4096) // retries are a courtesy: forget them rather than grow
            _failedAt.clear();
        _failedAt.insert(key, QDateTime::currentDateTimeUtc());
    }
    _kept.insert(key, new Picture{image, source}, costOf(image));
    // Emitted last: a tile calls picture() from within this signal and must find the key already
    // in _kept.
    Q_EMIT arrived(key);
}
