#include "ui/picture_provider.h"

#include <QMutex>
#include <QQmlEngine>
#include <QThread>
#include <QThreadPool>

#include <atomic>

namespace {

/// Decoding runs beside the engine's own loader thread on a few threads of its own.
QThreadPool *decoders()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool();
        p->setMaxThreadCount(std::clamp(QThread::idealThreadCount() / 4, 1, 4));
        return p;
    }();
    return pool;
}

/// One request. Lives on the engine's loader thread; the fetch runs on the GUI
/// thread (where the network access manager lives), the decoding on the pool.
/// finished() comes exactly once, also after cancel(); the engine deletes the
/// response only after it, so every step may still reach it until then.
class PictureResponse : public QQuickImageResponse
{
public:
    PictureResponse(const QString &id, QSize requested, QPointer<QQmlEngine> engine)
    {
        const std::optional<pictures::Source> source = pictures::sourceOf(id);
        if (!source) {
            deliver({});
            return;
        }
        const qint64 maxBytes = source->maxBytes;
        if (source->address.isLocalFile()) {
            const QString path = source->address.toLocalFile();
            decoders()->start([this, path, maxBytes, requested] {
                const std::optional<QByteArray> bytes = pictures::readFile(path, maxBytes);
                deliver(bytes ? pictures::decode(*bytes, requested) : QImage());
            });
            return;
        }
        if (!engine) {
            deliver({});
            return;
        }
        const QUrl url = source->address;
        QMetaObject::invokeMethod(engine, [this, engine, url, maxBytes, requested] {
            QMutexLocker lock(&_mutex);
            if (_cancelled || !engine) {
                lock.unlock();
                deliver({});
                return;
            }
            auto *fetch = new PictureFetch(engine->networkAccessManager(), url, maxBytes, engine);
            _fetch = fetch;
            QObject::connect(fetch, &PictureFetch::finished, fetch, [this, fetch, requested] {
                fetch->deleteLater();
                {
                    QMutexLocker lock(&_mutex);
                    _fetch = nullptr;
                }
                if (!fetch->ok()) {
                    deliver({});
                    return;
                }
                const QByteArray body = fetch->body();
                decoders()->start([this, body, requested] { deliver(pictures::decode(body, requested)); });
            });
        }, Qt::QueuedConnection);
    }

    [[nodiscard]] QQuickTextureFactory *textureFactory() const override
    {
        return QQuickTextureFactory::textureFactoryForImage(_image);
    }
    [[nodiscard]] QString errorString() const override
    {
        return _image.isNull() ? QStringLiteral("the picture could not be loaded") : QString();
    }

    void cancel() override
    {
        QMutexLocker lock(&_mutex);
        _cancelled = true;
        if (PictureFetch *fetch = _fetch) {
            _fetch = nullptr;
            // Aborted where it lives; that fetch reports nothing more, so the end is told here.
            QMetaObject::invokeMethod(fetch, [this, fetch] {
                fetch->abort();
                fetch->deleteLater();
                deliver({});
            }, Qt::QueuedConnection);
        }
    }

private:
    /// Hands the picture (null for none) to the response's own thread, once.
    void deliver(const QImage &image)
    {
        if (_delivered.exchange(true))
            return;
        QMetaObject::invokeMethod(this, [this, image] {
            _image = image;
            Q_EMIT finished();
        }, Qt::QueuedConnection);
    }

    QMutex _mutex;
    PictureFetch *_fetch = nullptr;
    bool _cancelled = false;
    std::atomic_bool _delivered = false;
    QImage _image;
};

} // namespace

PictureProvider::PictureProvider(QQmlEngine *engine)
    : _engine(engine)
{
}

QQuickImageResponse *PictureProvider::requestImageResponse(const QString &id, const QSize &requestedSize)
{
    return new PictureResponse(id, requestedSize, _engine);
}

void PictureProvider::install(QQmlEngine *engine)
{
    const QString name = QString::fromLatin1(pictures::providerName);
    if (engine && !engine->imageProvider(name))
        engine->addImageProvider(name, new PictureProvider(engine));
}

PictureSources::PictureSources(QObject *parent)
    : QObject(parent)
{
}

PictureSources *PictureSources::create(QQmlEngine *engine, QJSEngine *)
{
    PictureProvider::install(engine);
    return new PictureSources();
}

QString PictureSources::source(const QString &address) const
{
    return pictures::sourceFor(QUrl(address), pictures::maxThumbnailBytes);
}
