#pragma once
// The image preview's loader: fetches the address behind an image source key
// (preview_image_keys.h) on a worker thread, with limits on size and time, and fails
// without naming the address (it carries the access token).
#include <QImage>
#include <QObject>
#include <QQuickAsyncImageProvider>
#include <QRunnable>
#include <QSize>
#include <QUrl>

/// One fetch and decode, on the provider's thread pool.
class PreviewImageJob : public QObject, public QRunnable
{
    Q_OBJECT
public:
    PreviewImageJob(QUrl url, QSize requestedSize);
    void run() override;
Q_SIGNALS:
    void done(const QImage &image);

private:
    QUrl _url;
    QSize _requestedSize;
};

class PreviewImageResponse : public QQuickImageResponse
{
    Q_OBJECT
public:
    PreviewImageResponse(const QString &id, const QSize &requestedSize);
    [[nodiscard]] QQuickTextureFactory *textureFactory() const override;
    [[nodiscard]] QString errorString() const override { return _error; }

private:
    void _done(const QImage &image);
    QImage _image;
    QString _error;
};

class PreviewImageProvider : public QQuickAsyncImageProvider
{
public:
    /// Larger bodies are not images the preview should decode.
    static constexpr qint64 maxBytes = 64 * 1024 * 1024;
    static constexpr int timeoutMs = 30000;

    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override;
};
