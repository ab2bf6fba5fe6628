#include "core/pictures.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace pictures {

namespace {

/// The raster formats pictures may come in. Others the readers know (PDF pages,
/// icon files, X bitmaps) are no thumbnails and not read at all.
bool isAllowedRaster(const QByteArray &format)
{
    return format == "png" || format == "jpeg" || format == "jpg" || format == "gif" || format == "bmp"
           || format == "webp";
}

qint64 bytesOf(QSize size, int bitsPerPixel)
{
    return qint64(size.width()) * qint64(size.height()) * std::max(4, bitsPerPixel / 8);
}

/// `size` made small enough for `maxBytes`, keeping its shape.
QSize bounded(QSize size, int bitsPerPixel, qint64 maxBytes)
{
    const qint64 bytes = bytesOf(size, bitsPerPixel);
    if (bytes <= maxBytes)
        return size;
    const double factor = std::sqrt(double(maxBytes) / double(bytes));
    return QSize(std::max(1, int(size.width() * factor)), std::max(1, int(size.height() * factor)));
}

/// The size a picture of `natural` size is decoded at for `box`.
QSize targetSize(QSize natural, QSize box, Fit fit, bool vector)
{
    if (box.width() <= 0 && box.height() <= 0)
        return natural;
    if (fit == Fit::cover && box.width() > 0 && box.height() > 0)
        return natural.scaled(box, Qt::KeepAspectRatioByExpanding);
    double factor = std::numeric_limits<double>::max();
    if (box.width() > 0)
        factor = std::min(factor, double(box.width()) / natural.width());
    if (box.height() > 0)
        factor = std::min(factor, double(box.height()) / natural.height());
    // A vector picture is drawn at the size shown; a raster one is never enlarged.
    if (!vector)
        factor = std::min(factor, 1.0);
    return QSize(std::max(1, int(std::lround(natural.width() * factor))),
                 std::max(1, int(std::lround(natural.height() * factor))));
}

/// A picture covering `box`, cut to it around its centre.
QImage cropped(QImage image, QSize box)
{
    if (image.size() == box)
        return image;
    const QSize cover = image.size().scaled(box, Qt::KeepAspectRatioByExpanding);
    if (cover != image.size())
        image = image.scaled(cover, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image.copy(QRect(QPoint((image.width() - box.width()) / 2, (image.height() - box.height()) / 2), box));
}

QByteArray formatOf(const QByteArray &data)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader::imageFormat(&buffer).toLower();
}

// ---- SVG ---------------------------------------------------------------------

QStringView localPart(QStringView qualified)
{
    const qsizetype colon = qualified.lastIndexOf(u':');
    return colon < 0 ? qualified : qualified.mid(colon + 1);
}

/// Whether a value names something outside the document: a url(...) whose target
/// is not "#id" in this document.
bool hasOutsideUrl(QStringView value)
{
    for (qsizetype at = value.indexOf(u"url(", 0, Qt::CaseInsensitive); at >= 0;
         at = value.indexOf(u"url(", at + 4, Qt::CaseInsensitive)) {
        qsizetype i = at + 4;
        while (i < value.size() && (value.at(i).isSpace() || value.at(i) == u'"' || value.at(i) == u'\''))
            ++i;
        if (i >= value.size() || value.at(i) != u'#')
            return true;
    }
    return false;
}

/// A picture embedded as "data:image/...;base64,..." that the SVG renderer may
/// decode itself: only PNG, JPEG or GIF (never another SVG, which would bring its
/// own references), and no larger than a quarter of the decoding bound.
bool isSafeEmbeddedPicture(QStringView href)
{
    const QString value = href.trimmed().toString();
    if (!value.startsWith(QLatin1String("data:image/"), Qt::CaseInsensitive))
        return false;
    const qsizetype comma = value.indexOf(u',');
    if (comma < 0 || !value.left(comma).endsWith(QLatin1String(";base64"), Qt::CaseInsensitive))
        return false;
    const auto decoded = QByteArray::fromBase64Encoding(value.mid(comma + 1).toLatin1());
    if (!decoded)
        return false;
    const QByteArray &bytes = decoded.decoded;
    const bool raster = bytes.startsWith("\x89PNG") || bytes.startsWith("\xFF\xD8\xFF") || bytes.startsWith("GIF8");
    if (!raster)
        return false;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const QSize size = QImageReader(&buffer).size();
    return size.isValid() && bytesOf(size, 32) <= maxDecodedBytes / 4;
}

bool isLink(QStringView attribute)
{
    const QStringView local = localPart(attribute);
    return local == u"href" || local == u"src";
}

/// Elements that never belong in a picture from outside, or that only reach out.
bool isDroppedElement(QStringView local)
{
    static const QStringList dropped{QStringLiteral("script"),        QStringLiteral("foreignObject"),
                                     QStringLiteral("feImage"),       QStringLiteral("font-face-uri"),
                                     QStringLiteral("font-face-src"), QStringLiteral("animation"),
                                     QStringLiteral("handler"),       QStringLiteral("listener"),
                                     QStringLiteral("iframe"),        QStringLiteral("video"),
                                     QStringLiteral("audio"),         QStringLiteral("prefetch")};
    return dropped.contains(local.toString());
}

} // namespace

bool looksLikeSvg(const QByteArray &data)
{
    if (data.startsWith("\x1f\x8b"))
        return formatOf(data).startsWith("svg");
    const QByteArray head = data.left(4096).toLower();
    return head.contains("<svg") || formatOf(data).startsWith("svg");
}

std::optional<QByteArray> sanitizeSvg(const QByteArray &data)
{
    // Compressed SVG would be inflated by the renderer without a limit.
    if (data.startsWith("\x1f\x8b"))
        return std::nullopt;
    QXmlStreamReader reader(data);
    // Plain names: a prefix bound to any namespace is seen as written ("x:href").
    reader.setNamespaceProcessing(false);
    QByteArray out;
    QXmlStreamWriter writer(&out);
    int depth = 0;
    int skipFrom = 0; // the depth of a dropped element being skipped; 0 when none
    bool root = false;
    QString styleText;
    bool inStyle = false;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartDocument:
            writer.writeStartDocument();
            break;
        case QXmlStreamReader::StartElement: {
            if (++depth > maxSvgDepth)
                return std::nullopt;
            if (skipFrom)
                break;
            const QStringView name = reader.qualifiedName();
            const QStringView local = localPart(name);
            if (!root) {
                if (local != u"svg")
                    return std::nullopt;
                root = true;
            }
            const QXmlStreamAttributes attributes = reader.attributes();
            bool drop = isDroppedElement(local);
            if (local == u"image" || local == u"use" || local == u"tref") {
                // What they show is what they name: without a safe target they go.
                bool safe = false;
                for (const QXmlStreamAttribute &a : attributes) {
                    if (!isLink(a.qualifiedName()))
                        continue;
                    safe = local == u"image" ? isSafeEmbeddedPicture(a.value())
                                             : a.value().trimmed().startsWith(u'#');
                }
                drop = drop || !safe;
            }
            if (drop) {
                skipFrom = depth;
                break;
            }
            writer.writeStartElement(name.toString());
            for (const QXmlStreamAttribute &a : attributes) {
                const QStringView attribute = a.qualifiedName();
                const QStringView value = a.value();
                const bool link = isLink(attribute) && !value.trimmed().startsWith(u'#')
                                  && !(local == u"image" && isSafeEmbeddedPicture(value));
                if (link || hasOutsideUrl(value) || localPart(attribute).startsWith(u"on")
                    || attribute == u"xml:base")
                    continue;
                writer.writeAttribute(attribute.toString(), value.toString());
            }
            inStyle = local == u"style";
            styleText.clear();
            break;
        }
        case QXmlStreamReader::EndElement:
            if (skipFrom == depth) {
                skipFrom = 0;
            } else if (!skipFrom) {
                if (inStyle) {
                    // A style sheet may import another or name outside pictures.
                    if (!styleText.contains(QLatin1String("@import"), Qt::CaseInsensitive) && !hasOutsideUrl(styleText))
                        writer.writeCharacters(styleText);
                    inStyle = false;
                }
                writer.writeEndElement();
            }
            --depth;
            break;
        case QXmlStreamReader::Characters:
            if (skipFrom)
                break;
            if (inStyle)
                styleText += reader.text();
            else if (reader.isCDATA())
                writer.writeCDATA(reader.text().toString());
            else
                writer.writeCharacters(reader.text().toString());
            break;
        case QXmlStreamReader::EndDocument:
            writer.writeEndDocument();
            break;
        default:
            // The DTD (external entities), comments, processing instructions (style
            // sheets named by address) and unresolved entities are left out.
            break;
        }
    }
    if (reader.hasError() || !root)
        return std::nullopt;
    return out;
}

QImage decode(const QByteArray &data, QSize box, Fit fit, qint64 maxBytes)
{
    if (data.isEmpty())
        return {};
    QByteArray bytes = data;
    QByteArray format = formatOf(data);
    const bool vector = format.startsWith("svg") || (format.isEmpty() && looksLikeSvg(data));
    if (vector) {
        std::optional<QByteArray> safe = sanitizeSvg(data);
        if (!safe)
            return {};
        bytes = std::move(*safe);
        format = "svg";
    } else if (!isAllowedRaster(format)) {
        return {};
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // The format is fixed: what was checked (or sanitised) is what gets decoded.
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(false);
    reader.setAutoTransform(true);
    const QSize natural = reader.size();
    if (!natural.isValid() || natural.isEmpty())
        return {};
    const QImage::Format decodedFormat = reader.imageFormat();
    const int bits = decodedFormat == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(decodedFormat).bitsPerPixel();
    // A picture its EXIF turns by a quarter is stored the other way round.
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    // The picture handed on is bounded as 32-bit pixels (what it becomes on screen).
    QSize target = bounded(targetSize(natural, turned ? box.transposed() : box, fit, vector), 32, maxBytes);
    if (format == "jpeg" || format == "jpg") {
        // The JPEG decoder reduces by 1/2, 1/4 or 1/8 while it decodes, to the
        // smallest of those at least as large as asked for, then scales: that first
        // picture must fit the bound too, else it is reduced further.
        int reduce = 1;
        while (reduce < 8 && natural.width() / (reduce * 2) >= target.width()
               && natural.height() / (reduce * 2) >= target.height())
            reduce *= 2;
        while (reduce <= 8 && bytesOf(natural / reduce, std::max(32, bits)) > maxBytes)
            reduce *= 2;
        if (reduce > 8)
            return {};
        if (bytesOf(target, 32) > bytesOf(natural / reduce, 32))
            target = natural / reduce;
    } else if (!vector && bytesOf(natural, std::max(32, bits)) > maxBytes) {
        // Every other raster format is decoded whole first (and scaling it makes a
        // 32-bit copy of that whole): the whole picture must fit the bound.
        return {};
    }
    // Only JPEG and SVG make a smaller picture while they decode; the other readers
    // would shrink palette, 1-bit and grey pictures without smoothing (a garbled
    // thumbnail), so those are decoded whole and scaled in full colour.
    const bool scalesWhileDecoding = vector || format == "jpeg" || format == "jpg";
    if (target != natural && scalesWhileDecoding)
        reader.setScaledSize(target);
    QImage image = reader.read();
    if (image.isNull())
        return {};
    if (target != natural && !scalesWhileDecoding) {
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32)
                    .scaled(turned ? target.transposed() : target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    if (fit == Fit::cover && box.width() > 0 && box.height() > 0)
        image = cropped(std::move(image), box);
    return image;
}

std::optional<QByteArray> readFile(const QString &path, qint64 maxBytes)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > maxBytes)
        return std::nullopt;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = f.read(maxBytes + 1);
    if (bytes.size() > maxBytes)
        return std::nullopt;
    return bytes;
}

// ---- keys ----------------------------------------------------------------------

namespace {
/// The provider asks from the engine's loader thread, hence the lock. Keys are
/// numbers; each address keeps its key while it is in use, the least recently
/// asked for go beyond the limit.
struct Keys
{
    QMutex mutex;
    QHash<QString, Source> byKey;
    QHash<QString, QString> byAddress;
    QHash<QString, quint64> lastUse;
    quint64 clock = 0;
    quint64 next = 1;
    static constexpr qsizetype limit = 8192;
};
Keys &keys()
{
    static Keys k;
    return k;
}
} // namespace

QString sourceFor(const QUrl &address, qint64 maxBytes)
{
    const QString scheme = address.scheme();
    const bool web = (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !address.host().isEmpty();
    if (!address.isValid() || (!web && !address.isLocalFile()))
        return {};
    Keys &k = keys();
    QMutexLocker lock(&k.mutex);
    const QString addressKey = address.toString(QUrl::FullyEncoded) + QLatin1Char(' ') + QString::number(maxBytes);
    QString key = k.byAddress.value(addressKey);
    if (key.isEmpty()) {
        key = QString::number(k.next++);
        k.byAddress.insert(addressKey, key);
        k.byKey.insert(key, Source{address, maxBytes});
    }
    k.lastUse.insert(key, ++k.clock);
    if (k.byKey.size() > Keys::limit) {
        // Forget the older half at once, so this stays rare.
        QList<quint64> uses = k.lastUse.values();
        std::nth_element(uses.begin(), uses.begin() + uses.size() / 2, uses.end());
        const quint64 cut = uses.at(uses.size() / 2);
        for (auto it = k.byAddress.begin(); it != k.byAddress.end();) {
            if (k.lastUse.value(it.value()) < cut) {
                k.byKey.remove(it.value());
                k.lastUse.remove(it.value());
                it = k.byAddress.erase(it);
            } else {
                ++it;
            }
        }
    }
    return QStringLiteral("image://") + QLatin1String(providerName) + QLatin1Char('/') + key;
}

std::optional<Source> sourceOf(const QString &key)
{
    Keys &k = keys();
    QMutexLocker lock(&k.mutex);
    const auto it = k.byKey.constFind(key);
    if (it == k.byKey.cend())
        return std::nullopt;
    k.lastUse.insert(key, ++k.clock);
    return *it;
}

} // namespace pictures

// ---- fetch -------------------------------------------------------------------------

PictureFetch::PictureFetch(QNetworkAccessManager *network, const QUrl &url, qint64 maxBytes, QObject *parent)
    : QObject(parent)
    , _maxBytes(maxBytes)
{
    const bool web = url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
                     && !url.host().isEmpty();
    if (!web || !network) {
        // Later, as every answer comes: the caller connects to finished() first.
        QMetaObject::invokeMethod(this, [this] { end(false); }, Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(pictures::fetchTimeoutMs);
    QNetworkReply *reply = network->get(request);
    _reply = reply;
    reply->setReadBufferSize(256 * 1024);
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        if (announced.isValid() && announced.toLongLong() > _maxBytes) {
            _tooLarge = true;
            QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
        }
    });
    connect(reply, &QIODevice::readyRead, this, &PictureFetch::drain);
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        drain();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        end(!_tooLarge && reply->error() == QNetworkReply::NoError && status >= 200 && status < 300);
    });
}

PictureFetch::~PictureFetch()
{
    abort();
}

void PictureFetch::drain()
{
    if (!_reply)
        return;
    while (!_tooLarge && _reply->bytesAvailable() > 0) {
        _body += _reply->read(std::min<qint64>(_reply->bytesAvailable(), _maxBytes + 1 - _body.size()));
        if (_body.size() > _maxBytes) {
            _tooLarge = true;
            _body.clear();
            QMetaObject::invokeMethod(_reply, &QNetworkReply::abort, Qt::QueuedConnection);
        }
    }
}

void PictureFetch::abort()
{
    _done = true;
    if (QNetworkReply *reply = _reply) {
        _reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void PictureFetch::end(bool ok)
{
    if (_done)
        return;
    _done = true;
    _ok = ok;
    if (!ok)
        _body.clear();
    if (QNetworkReply *reply = _reply) {
        _reply = nullptr;
        reply->disconnect(this);
        reply->deleteLater();
    }
    Q_EMIT finished();
}
