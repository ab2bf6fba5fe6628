/*
 * Fetches a preview picture over the network and hands it to the QML engine, scaled down where a
 * smaller size is asked for. A request makes a response, which looks up the address behind the key
 * and starts a job on a small pool. The job downloads and decodes in its worker thread, then
 * signals the image back. The response stores it and emits finished(), on failure too, with an
 * error text.
 */
#include "preview_image_provider.h"

#include "preview/preview_image_keys.h"

#include <QBuffer>
#include <QEventLoop>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThreadPool>

#include <algorithm>

/// The pool the fetches run on: a worker's own event loop never runs inside the
/// engine's image loader thread.
static QThreadPool *fetchPool()
{
    // Two fetches run at once and further ones queue. The pool is never deleted, as its destructor
    // would wait for running jobs.
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool();
        p->setMaxThreadCount(2);
        return p;
    }();
    return pool;
}

PreviewImageJob::PreviewImageJob(QUrl url, QSize requestedSize)
    : _url(std::move(url))
    , _requestedSize(requestedSize)
{
}

void PreviewImageJob::run()
{
    QImage image;
    {
        // Made here because a network manager belongs to the thread that uses it.
        QNetworkAccessManager network;
        network.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
        QNetworkRequest request(_url);
        request.setTransferTimeout(PreviewImageProvider::timeoutMs);
        QNetworkReply *reply = network.get(request);
        QByteArray body;
        bool tooLarge = false;
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
            body += reply->readAll();
            if (body.size() > PreviewImageProvider::maxBytes) {
                // abort() makes the reply finish, which quits the loop; the flag then rejects what
                // was read.
                tooLarge = true;
                reply->abort();
            }
        });
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        if (!reply->isFinished())
            loop.exec();
        if (!tooLarge)
            body += reply->readAll();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // A reply without an HTTP status gives 0 and so counts as failed.
        const bool ok = !tooLarge && reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
        delete reply;
        if (ok) {
            QBuffer buffer(&body);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer);
            reader.setAutoTransform(true);
            // The scaled size has to be set before read(): 4000 x 3000 asked for as 1000 x 0 gives
            // factor 0.25 and 1000 x 750. Without a known size the image is read unscaled.
            const QSize full = reader.size();
            if (full.isValid() && !full.isEmpty()) {
                // Fit inside the requested size (a side of 0 is free), never enlarged.
                double factor = 1.0;
                if (_requestedSize.width() > 0)
                    factor = std::min(factor, double(_requestedSize.width()) / full.width());
                if (_requestedSize.height() > 0)
                    factor = std::min(factor, double(_requestedSize.height()) / full.height());
                if (factor < 1.0)
                    reader.setScaledSize(QSize(std::max(1, qRound(full.width() * factor)),
                                               std::max(1, qRound(full.height() * factor))));
            }
            image = reader.read();
        }
    }
    // Sent on failure too, as a null image, or the response would never finish.
    Q_EMIT done(image);
}

PreviewImageResponse::PreviewImageResponse(const QString &id, const QSize &requestedSize)
{
    const QUrl url = preview_image_keys::addressOf(id);
    if (!url.isValid()) {
        _error = QStringLiteral("no such image");
        // Answered once the loader listens.
        QMetaObject::invokeMethod(this, &QQuickImageResponse::finished, Qt::QueuedConnection);
        return;
    }
    auto *job = new PreviewImageJob(url, requestedSize);
    // The pool deletes the job after run(), so connect before start() and do not touch it
    // afterwards.
    job->setAutoDelete(true);
    // Queued: the job's thread ends its part by emitting; this response may be gone by then.
    connect(job, &PreviewImageJob::done, this, &PreviewImageResponse::_done, Qt::QueuedConnection);
    fetchPool()->start(job);
}

void PreviewImageResponse::_done(const QImage &image)
{
    _image = image;
    if (image.isNull())
        _error = QStringLiteral("the image could not be loaded");
    Q_EMIT finished();
}

QQuickTextureFactory *PreviewImageResponse::textureFactory() const
{
    return QQuickTextureFactory::textureFactoryForImage(_image);
}

// The engine takes ownership of the response.
QQuickImageResponse *PreviewImageProvider::requestImageResponse(const QString &id, const QSize &requestedSize)
{
    return new PreviewImageResponse(id, requestedSize);
}
