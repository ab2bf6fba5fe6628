#pragma once
// Every picture the app shows from outside (thumbnails, the image preview,
// avatars, and local copies of files that came from the backend) goes through
// here: one capped fetch, one bounded decoder and one sanitiser for SVG.
//  - The body stops at its announced length or as soon as it passes its cap.
//  - The decoded picture is bounded too: a small body may announce a huge picture
//    (a "decompression bomb"); it is decoded smaller where the format allows, and
//    refused where it would be decoded whole beyond the bound.
//  - SVG never reaches outside its own bytes: images, styles, scripts and links
//    that name another file or address are dropped before it is drawn (the SVG
//    renderer reads local files an <image> names).
// QML reaches pictures through sourceFor() keys (the addresses carry the access
// token, which must not show in the engine's log lines); ui/picture_provider.h
// serves them.
#include <QByteArray>
#include <QImage>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;

namespace pictures {

/// Largest body read for a thumbnail or an avatar.
inline constexpr qint64 maxThumbnailBytes = 16 * 1024 * 1024;
/// Largest body read for the image preview.
inline constexpr qint64 maxPreviewBytes = 64 * 1024 * 1024;
/// Largest decoded picture: 64 MiB of 32-bit pixels (16.7 megapixels, 4096 × 4096).
inline constexpr qint64 maxDecodedBytes = 64 * 1024 * 1024;
/// SVG documents nested deeper than this are no pictures.
inline constexpr int maxSvgDepth = 256;
/// A pause this long without data ends a fetch.
inline constexpr int fetchTimeoutMs = 30000;

enum class Fit {
    /// Inside the box (a side of 0 is free), never enlarged.
    inside,
    /// Covering the box exactly, cropped around the centre.
    cover,
};

/// `data` decoded for `box` (empty: its natural size) within `maxBytes` of decoded
/// pixels; a null image when it is no picture, an SVG that cannot be made safe, or
/// a picture that cannot be decoded within the bound.
[[nodiscard]] QImage decode(const QByteArray &data, QSize box = {}, Fit fit = Fit::inside,
                            qint64 maxBytes = maxDecodedBytes);

/// Whether the bytes are an SVG document (or compressed SVG) to the image readers.
[[nodiscard]] bool looksLikeSvg(const QByteArray &data);
/// The SVG document with everything that names something outside it dropped
/// (external references of images, links, styles, fonts; scripts, foreign objects,
/// processing instructions and the DTD); none when it is not well-formed XML, too
/// deep, or compressed.
[[nodiscard]] std::optional<QByteArray> sanitizeSvg(const QByteArray &data);

/// At most `maxBytes` of a local file (none when it is larger, or not a plain file).
[[nodiscard]] std::optional<QByteArray> readFile(const QString &path, qint64 maxBytes);

/// The source QML shows for a picture at `address` (http, https or a local file):
/// "image://abrinak-picture/KEY", the same key for the same address; empty for any
/// other address. The oldest keys are forgotten beyond a few thousand.
[[nodiscard]] QString sourceFor(const QUrl &address, qint64 maxBytes = maxThumbnailBytes);
inline constexpr const char *providerName = "abrinak-picture";
struct Source
{
    QUrl address;
    qint64 maxBytes = 0;
};
/// What a key of sourceFor stands for; none for an unknown key. Any thread may ask.
[[nodiscard]] std::optional<Source> sourceOf(const QString &key);

} // namespace pictures

/// One picture's bytes from the network, capped: the body stops at its announced
/// length or as soon as it passes the cap, and is read through a small buffer (the
/// network stack would otherwise read ahead without limit). Only http and https.
/// Lives on the thread of its network access manager; finished() comes once, also
/// after abort() or for an address of another kind (on the next turn of the loop).
class PictureFetch : public QObject
{
    Q_OBJECT
public:
    PictureFetch(QNetworkAccessManager *network, const QUrl &url, qint64 maxBytes, QObject *parent = nullptr);
    ~PictureFetch() override;

    void abort();
    /// A whole body under a success status.
    [[nodiscard]] bool ok() const { return _ok; }
    [[nodiscard]] const QByteArray &body() const { return _body; }
    /// The body passed its cap (announced or read).
    [[nodiscard]] bool tooLarge() const { return _tooLarge; }

Q_SIGNALS:
    void finished();

private:
    void drain();
    void end(bool ok);

    QPointer<QNetworkReply> _reply;
    qint64 _maxBytes;
    QByteArray _body;
    bool _ok = false;
    bool _tooLarge = false;
    bool _done = false;
};
