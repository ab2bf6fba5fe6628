#include "ui/picture_provider.h"

#include <QMutex>
#include <QQmlEngine>
#include <QThread>
#include <QThreadPool>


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

class PictureResponse;

/// What the steps of one request share: the response may go (the engine deletes a
/// cancelled one whenever it likes) while a step still runs on another thread, so
/// no step holds the response itself, only this.
struct ResponseState
{
    QMutex mutex;
    PictureResponse *response = nullptr; // none once it is gone
    PictureFetch *fetch = nullptr;       // on the GUI thread while it runs
    bool cancelled = false;
    bool delivered = false;
};
using ResponseStatePtr = std::shared_ptr<ResponseState>;

void deliver(const ResponseStatePtr &state, const QImage &image);

/// One request. Lives on the engine's loader thread; the fetch runs on the GUI
/// thread (where the network access manager lives), the decoding on the pool.
/// finished() comes once, also after cancel(), unless the response went first.
class PictureResponse : public QQuickImageResponse
{
public:
    PictureResponse(const QString &id, QSize requested, QPointer<QQmlEngine> engine)
    {
        _state->response = this;
        const ResponseStatePtr state = _state;
        const std::optional<pictures::Source> source = pictures::sourceOf(id);
        if (!source || (!source->address.isLocalFile() && !engine)) {
            deliver(state, {});
            return;
        }
        const qint64 maxBytes = source->maxBytes;
        if (source->address.isLocalFile()) {
            const QString path = source->address.toLocalFile();
            decoders()->start([state, path, maxBytes, requested] {
                const std::optional<QByteArray> bytes = pictures::readFile(path, maxBytes);
                deliver(state, bytes ? pictures::decode(*bytes, requested) : QImage());
            });
            return;
        }
        const QUrl url = source->address;
        QMetaObject::invokeMethod(engine, [state, engine, url, maxBytes, requested] {
            QMutexLocker lock(&state->mutex);
            if (state->cancelled || !state->response || !engine) {
                lock.unlock();
                deliver(state, {});
                return;
            }
            auto *fetch = new PictureFetch(engine->networkAccessManager(), url, maxBytes, engine);
            state->fetch = fetch;
            QObject::connect(fetch, &PictureFetch::finished, fetch, [state, fetch, requested] {
                fetch->deleteLater();
                {
                    QMutexLocker lock(&state->mutex);
                    state->fetch = nullptr;
                }
                if (!fetch->ok()) {
                    deliver(state, {});
                    return;
                }
                const QByteArray body = fetch->body();
                decoders()->start([state, body, requested] { deliver(state, pictures::decode(body, requested)); });
            });
        }, Qt::QueuedConnection);
    }

    ~PictureResponse() override
    {
        QMutexLocker lock(&_state->mutex);
        _state->response = nullptr;
        stopFetch();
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
        QMutexLocker lock(&_state->mutex);
        _state->cancelled = true;
        if (stopFetch()) {
            // That fetch reports nothing more: the end is told here.
            lock.unlock();
            deliver(_state, {});
        }
    }

    /// On the response's own thread, once.
    void finish(const QImage &image)
    {
        _image = image;
        Q_EMIT finished();
    }

private:
    /// Aborts a running fetch where it lives (the state's lock held); whether one ran.
    bool stopFetch()
    {
        PictureFetch *fetch = _state->fetch;
        if (!fetch)
            return false;
        _state->fetch = nullptr;
        QMetaObject::invokeMethod(fetch, [fetch] {
            fetch->abort();
            fetch->deleteLater();
        }, Qt::QueuedConnection);
        return true;
    }

    ResponseStatePtr _state = std::make_shared<ResponseState>();
    QImage _image;
};

/// Hands the picture (null for none) to the response's own thread, once; nothing
/// when the response has gone.
void deliver(const ResponseStatePtr &state, const QImage &image)
{
    QMutexLocker lock(&state->mutex);
    if (state->delivered || !state->response)
        return;
    state->delivered = true;
    // Posted while the response lives; a response deleted before it runs drops it.
    PictureResponse *response = state->response;
    QMetaObject::invokeMethod(response, [response, image] { response->finish(image); }, Qt::QueuedConnection);
}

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
