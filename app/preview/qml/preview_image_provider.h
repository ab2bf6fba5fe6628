#pragma once
// The image preview's loader: fetches the address behind an image source key of
// FilePreviewState on the engine's loader thread, with limits on size and time,
// and fails without naming the address (it carries the access token).
#include <QQuickImageProvider>

class PreviewImageProvider : public QQuickImageProvider
{
public:
    /// Larger bodies are not images the preview should decode.
    static constexpr qint64 maxBytes = 64 * 1024 * 1024;
    static constexpr int timeoutMs = 30000;

    PreviewImageProvider();
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};
