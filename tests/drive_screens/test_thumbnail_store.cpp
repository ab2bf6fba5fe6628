// The grid's pictures: decoded to cover their box exactly, fetched from the
// network with the stored copy and then the placeholder standing in for what the
// network cannot give (never a stored copy for SVG), and a download nobody waits
// for any more stopped.
#include "drive/qml/thumbnail_store.h"

#include <QBuffer>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QImageWriter>
#include <QImageReader>
#include <QTest>

namespace {
// PNG is lossless, so a pixel read back after decoding can be compared for exact colour. The JPEG
// cases further down need a tolerance instead.
QByteArray png(const QImage &image)
{
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    image.save(&b, "PNG");
    return bytes;
}

/// Three bands side by side: red, green, blue, each `band` wide.
QImage bands(int band, int height)
{
    // With `band` 40 the image is 120 wide and green fills columns 40 to 79. A crop centred on the
    // picture therefore shows green, and a crop that has slipped sideways shows red or blue.
    QImage image(band * 3, height, QImage::Format_RGB32);
    for (int i = 0; i < 3; ++i)
        for (int x = 0; x < band; ++x)
            for (int y = 0; y < height; ++y)
                image.setPixelColor(i * band + x, y, QColor(i == 0 ? 255 : 0, i == 1 ? 255 : 0, i == 2 ? 255 : 0));
    return image;
}

// The rectangle fills the whole drawing, so the middle pixel is green whatever size it is drawn
// at.
const QByteArray svgBody = "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'>"
                           "<rect width='10' height='10' fill='#00ff00'/></svg>";

/// Answers by path: /ok.png, /ok.svg, /garbage (200, no picture), /huge (a body
/// far over the limit), /slow (never answers); anything else is a 404.
class PicturePeer : public QObject
{
    Q_OBJECT
public:
    PicturePeer()
    {
        // Port 0 lets the system pick a free port, so parallel runs don't collide; url() reads the
        // chosen one back.
        _server.listen(QHostAddress::LocalHost, 0);
        connect(&_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = _server.nextPendingConnection()) {
                // Counts a connection ending from either side. The peer itself never closes one,
                // so in the tests a rise means the client hung up.
                connect(s, &QTcpSocket::disconnected, this, [this] { ++closed; });
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    // A request may arrive in several pieces. They are gathered per socket until
                    // the blank line that ends the headers, and nothing is counted or answered
                    // before that.
                    _buffer[s] += s->readAll();
                    if (!_buffer[s].contains("\r\n\r\n"))
                        return;
                    // The second word of "GET /ok.png HTTP/1.1" is the path. take() also empties
                    // the socket's entry, so a further request on a kept-open connection starts
                    // afresh. value(1) gives an empty path for a malformed line, which ends as a
                    // 404.
                    const QByteArray path = _buffer.take(s).split(' ').value(1);
                    ++requests;
                    answer(s, path);
                });
            }
        });
    }
    QUrl url(const QString &path) const { return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(_server.serverPort()).arg(path)); }
    int requests = 0;
    int closed = 0;

private:
    // The connection stays open after the answer, so Content-Length is what tells the client where
    // the body ends.
    static void reply(QTcpSocket *s, const QByteArray &status, const QByteArray &type, const QByteArray &body)
    {
        s->write("HTTP/1.1 " + status + "\r\nContent-Type: " + type + "\r\nContent-Length: "
                 + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    }
    // "/slow" matches no branch and writes nothing, which leaves the request pending until the
    // client gives up.
    void answer(QTcpSocket *s, const QByteArray &path)
    {
        if (path == "/ok.png")
            reply(s, "200 OK", "image/png", png(bands(40, 60)));
        else if (path == "/ok.svg")
            reply(s, "200 OK", "image/svg+xml", svgBody);
        else if (path == "/garbage")
            reply(s, "200 OK", "image/png", "no picture here");
        else if (path == "/huge") {
            // The declared length is one byte past the store's own limit, so the case follows
            // maxBytes if that changes.
            s->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: "
                     + QByteArray::number(ThumbnailStore::maxBytes + 1) + "\r\n\r\n");
            s->write(QByteArray(1024 * 1024, 'x'));
        } else if (path != "/slow")
            reply(s, "404 Not Found", "text/plain", "gone");
    }
    QTcpServer _server;
    QHash<QTcpSocket *, QByteArray> _buffer;
};
} // namespace

class TestThumbnailStore : public QObject
{
    Q_OBJECT
    QTemporaryDir tmp;

private Q_SLOTS:
    void decodeCoversTheBoxExactly()
    {
        // A 120x60 picture in a 60x60 box: scaled to height 60 already, so the
        // middle band is what covers the box.
        const QImage square = ThumbnailStore::decode(png(bands(40, 60)), QSize(40, 60));
        // The source is already 60 high, so the scale is 1 and columns 40 to 79 are kept. Those
        // are exactly the green band, and checking both opposite corners catches a crop that is
        // off by a single column.
        QCOMPARE(square.size(), QSize(40, 60));
        QCOMPARE(square.format(), QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(square.pixelColor(0, 0), QColor(0, 255, 0));
        QCOMPARE(square.pixelColor(39, 59), QColor(0, 255, 0));
        // Smaller than the box: scaled up to cover it, still centred on green.
        const QImage up = ThumbnailStore::decode(png(bands(10, 15)), QSize(40, 60));
        // The 30x15 source needs a factor of 4 to reach height 60 (width alone would need only
        // 4/3). That gives 120x60, and the middle 40 columns are green again.
        QCOMPARE(up.size(), QSize(40, 60));
        QCOMPARE(up.pixelColor(20, 30), QColor(0, 255, 0));
        // A wide box out of a tall picture crops top and bottom.
        QCOMPARE(ThumbnailStore::decode(png(bands(40, 400)), QSize(120, 40)).size(), QSize(120, 40));
        // SVG is drawn at the box's size.
        const QImage svg = ThumbnailStore::decode(svgBody, QSize(64, 64));
        QCOMPARE(svg.size(), QSize(64, 64));
        QCOMPARE(svg.pixelColor(32, 32), QColor(0, 255, 0));
        // Nothing to draw.
        QVERIFY(ThumbnailStore::decode("no picture here", QSize(40, 40)).isNull());
        QVERIFY(ThumbnailStore::decode(QByteArray(), QSize(40, 40)).isNull());
        // A default QSize is invalid (-1 by -1), so even a good picture has no box to fill and the
        // result is a null image.
        QVERIFY(ThumbnailStore::decode(png(bands(10, 10)), QSize()).isNull());
    }

    void formatsMatchTheFullDecodeScaledDown_data()
    {
        // A checker with a diagonal, so a garbled or turned picture shows.
        QImage rgb(173, 97, QImage::Format_ARGB32);
        // The bluish squares fade from alpha 0 at x = 0 to 255 at x = 172, the last column, while
        // the yellow ones stay opaque. Errors in handling alpha thus show up as a colour
        // difference.
        for (int y = 0; y < rgb.height(); ++y)
            for (int x = 0; x < rgb.width(); ++x)
                rgb.setPixel(x, y, ((x / 24 + y / 24) % 2) ? qRgba(20, 30, 200, (x * 255) / 172) : qRgba(250, 240, 10, 255));
        QImage mono(173, 97, QImage::Format_Mono);
        mono.setColorCount(2);
        mono.setColor(0, qRgb(255, 255, 255));
        mono.setColor(1, qRgb(0, 0, 0));
        for (int y = 0; y < mono.height(); ++y)
            for (int x = 0; x < mono.width(); ++x)
                mono.setPixel(x, y, (x / 24 + y / 24 + (qAbs(x - y) < 3)) % 2);
        // The progressive flag matters only for the JPEG row. Quality 95 keeps JPEG losses small
        // enough for the tolerance.
        const auto save = [](const QImage &image, const char *format, bool progressive = false) {
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, format);
            writer.setProgressiveScanWrite(progressive);
            writer.setQuality(95);
            writer.write(image);
            return buffer.data();
        };
        // The JPEG's EXIF says "turned 90 degrees clockwise" (orientation 6).
        QByteArray rotated = save(rgb.convertToFormat(QImage::Format_RGB32), "jpeg");
        // The length is given explicitly because the data contains zero bytes, at which a plain C
        // string would end.
        const QByteArray exif = QByteArray("Exif\0\0MM\0*\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\x06\0\0\0\0\0\0", 32);
        QByteArray app1("\xff\xe1", 2);
        // A JPEG segment's length counts its own two bytes but not the marker: 32 + 2 = 34,
        // written high byte first.
        app1.append(char((exif.size() + 2) >> 8)).append(char((exif.size() + 2) & 0xff)).append(exif);
        // Offset 2 is just after the start-of-image marker, which must stay first in the file.
        rotated.insert(2, app1);
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<double>("tolerance");
        QTest::newRow("1-bit palette PNG") << save(mono, "png") << 2.0;
        QTest::newRow("8-bit palette PNG") << save(rgb.convertToFormat(QImage::Format_Indexed8), "png") << 2.0;
        QTest::newRow("grey PNG") << save(rgb.convertToFormat(QImage::Format_Grayscale8), "png") << 2.0;
        QTest::newRow("alpha PNG") << save(rgb, "png") << 2.0;
        QTest::newRow("progressive JPEG") << save(rgb.convertToFormat(QImage::Format_RGB32), "jpeg", true) << 12.0;
        QTest::newRow("EXIF-rotated JPEG") << rotated << 12.0;
    }
    void formatsMatchTheFullDecodeScaledDown()
    {
        QFETCH(QByteArray, data);
        QFETCH(double, tolerance);
        const QSize box(40, 40);
        // What the preview shows (the whole picture, turned as its EXIF says), scaled to cover the box.
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        // Must be set before read(), otherwise the rotated row would be compared with an unturned
        // picture.
        reader.setAutoTransform(true);
        QImage full = reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QVERIFY(!full.isNull());
        // For the 173x97 source this gives 71x40, and the crop below starts at x = (71 - 40) / 2 =
        // 15. The rotated JPEG becomes 40x71 and is cropped at y = 15 instead.
        full = full.scaled(full.size().scaled(box, Qt::KeepAspectRatioByExpanding), Qt::IgnoreAspectRatio,
                           Qt::SmoothTransformation);
        const QImage expected = full.copy(QRect(QPoint((full.width() - box.width()) / 2, (full.height() - box.height()) / 2), box));
        const QImage thumb = ThumbnailStore::decode(data, box);
        QCOMPARE(thumb.size(), box);
        double total = 0;
        for (int y = 0; y < box.height(); ++y) {
            for (int x = 0; x < box.width(); ++x) {
                const QRgb a = thumb.pixel(x, y);
                const QRgb b = expected.pixel(x, y);
                total += qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b))
                    + qAbs(qAlpha(a) - qAlpha(b));
            }
        }
        // The average is per channel on the 0 to 255 scale: 40 x 40 pixels x 4 channels = 6400
        // values, so a tolerance of 2 allows a total of 12800.
        const double mean = total / (box.width() * box.height() * 4);
        QVERIFY2(mean <= tolerance, qPrintable(QStringLiteral("mean difference %1").arg(mean)));
    }

    void sourcesInTheirOrder_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("svg");
        QTest::addColumn<bool>("localCopy");
        QTest::addColumn<int>("source");
        using S = ThumbnailStore::Source;
        QTest::newRow("from the network") << "/ok.png" << false << true << int(S::Network);
        QTest::newRow("svg from the network") << "/ok.svg" << true << false << int(S::Network);
        QTest::newRow("missing: the stored copy") << "/missing.png" << false << true << int(S::LocalCopy);
        QTest::newRow("missing, no copy: placeholder") << "/missing.png" << false << false << int(S::Placeholder);
        // A stored copy is on offer here, so the placeholder can only come from the rule for SVG.
        QTest::newRow("missing svg: never the copy") << "/missing.svg" << true << true << int(S::Placeholder);
        QTest::newRow("not a picture: the stored copy") << "/garbage" << false << true << int(S::LocalCopy);
        QTest::newRow("over the limit: placeholder") << "/huge" << false << false << int(S::Placeholder);
        // The address points at the valid picture saved by the test, so a store that read it would
        // not end with the placeholder.
        QTest::newRow("a file address is never read") << "file:copy" << false << false << int(S::Placeholder);
    }

    void sourcesInTheirOrder()
    {
        QFETCH(QString, path);
        QFETCH(bool, svg);
        QFETCH(bool, localCopy);
        QFETCH(int, source);
        PicturePeer peer;
        const QString copy = tmp.filePath(QStringLiteral("copy.png"));
        QVERIFY(bands(5, 5).save(copy, "PNG"));
        QNetworkAccessManager network;
        int asked = 0;
        // Stands in for the lookup of stored copies: an empty URL means there is none. `asked`
        // records whether the store consulted it.
        ThumbnailStore store(&network, [&](qint64 id) {
            ++asked;
            return localCopy && id == 7 ? QUrl::fromLocalFile(copy) : QUrl();
        });
        // The result has to arrive from the event loop, after claim() has returned: the Loading
        // checks come first, and wait() looks only for a new signal.
        QSignalSpy arrived(&store, &ThumbnailStore::arrived);
        const QUrl url = path.startsWith(QLatin1String("file:")) ? QUrl::fromLocalFile(copy) : peer.url(path);
        const ThumbnailStore::Request r{url, svg, 7, QSize(30, 45)};
        store.claim(r);
        // While it loads the placeholder shows, at the box's size.
        QCOMPARE(int(store.picture(ThumbnailStore::keyOf(r)).source), int(ThumbnailStore::Source::Loading));
        QCOMPARE(store.picture(ThumbnailStore::keyOf(r)).image.size(), QSize(30, 45));
        QVERIFY(arrived.wait(10000));
        QCOMPARE(arrived.first().first().toString(), ThumbnailStore::keyOf(r));
        const ThumbnailStore::Picture got = store.picture(ThumbnailStore::keyOf(r));
        QCOMPARE(int(got.source), source);
        QCOMPARE(got.image.size(), QSize(30, 45));
        // The lookup is a fallback: not consulted when the network delivered, even with a copy on
        // offer, nor for SVG. In the other rows it must be asked, even if it has nothing to give.
        QCOMPARE(asked > 0, !svg && source != int(ThumbnailStore::Source::Network));

        // Kept: asked again, it is drawn at once without another request.
        const int requests = peer.requests;
        // The first claim is still held, so this extra claim and release leave one claimant and
        // the picture must stay.
        store.claim(r);
        store.release(ThumbnailStore::keyOf(r));
        QCOMPARE(peer.requests, requests);
        QCOMPARE(int(store.picture(ThumbnailStore::keyOf(r)).source), source);
    }

    void aDownloadNobodyWaitsForStops()
    {
        PicturePeer peer;
        QNetworkAccessManager network;
        ThumbnailStore store(&network, {});
        QSignalSpy arrived(&store, &ThumbnailStore::arrived);
        const ThumbnailStore::Request r{peer.url(QStringLiteral("/slow")), false, 1, QSize(20, 20)};
        const QString key = ThumbnailStore::keyOf(r);
        store.claim(r);
        store.claim(r); // two tiles show it
        // Both claims share one request. Waiting until the peer has read it makes sure there is an
        // open connection whose closing can be observed.
        QTRY_COMPARE(peer.requests, 1);
        store.release(key);
        // Runs the event loop so that a download stopped too early would reach the peer and be
        // counted.
        QTest::qWait(100);
        QCOMPARE(peer.closed, 0); // one still waits
        store.release(key);
        QTRY_COMPARE(peer.closed, 1);
        // Stopping a download is not a result, so nothing is announced for it.
        QCOMPARE(arrived.count(), 0);
        QVERIFY(store.picture(key).image.isNull()); // neither kept nor loading
    }
};

QTEST_MAIN(TestThumbnailStore)
#include "test_thumbnail_store.moc"
