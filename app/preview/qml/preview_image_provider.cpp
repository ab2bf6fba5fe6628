#include "preview_image_provider.h"

#include "preview/file_preview_state.h"

#include <QBuffer>
#include <QEventLoop>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>

PreviewImageProvider::PreviewImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Image, QQmlImageProviderBase::ForceAsynchronousImageLoading)
{
}

QImage PreviewImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    const QUrl url = FilePreviewState::imageAddress(id);
    if (!url.isValid())
        return {};
    // Runs on the loader thread: a manager and an event loop of this call's own.
    QNetworkAccessManager network;
    network.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutMs);
    QNetworkReply *reply = network.get(request);
    QByteArray body;
    bool tooLarge = false;
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        body += reply->readAll();
        if (body.size() > maxBytes) {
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
    const bool ok = !tooLarge && reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
    delete reply;
    if (!ok)
        return {};

    QBuffer buffer(&body);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    if (full.isValid() && !full.isEmpty()) {
        // Fit inside the requested size (a side of 0 is free), never enlarged.
        double factor = 1.0;
        if (requestedSize.width() > 0)
            factor = std::min(factor, double(requestedSize.width()) / full.width());
        if (requestedSize.height() > 0)
            factor = std::min(factor, double(requestedSize.height()) / full.height());
        if (factor < 1.0)
            reader.setScaledSize(QSize(std::max(1, qRound(full.width() * factor)), std::max(1, qRound(full.height() * factor))));
    }
    QImage image = reader.read();
    if (size)
        *size = image.size();
    return image;
}
