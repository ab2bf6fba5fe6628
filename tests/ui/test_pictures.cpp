// Pictures from outside: the list's thumbnails stop reading a body at their cap
// (also one that never ends or announces 10 GiB), decoding stays within its bound
// (a small file may announce a huge picture), an SVG never draws a local file it
// names, and the engine's log never sees the address (which carries the token).
#include "core/pictures.h"
#include "drive/qml/thumbnail_store.h"
#include "main/network_image_cache.h"
#include "support/console_recorder.h"
#include "support/http_fixture.h"
#include "support/sample_pictures.h"
#include "ui/picture_provider.h"

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(AbrinakPlugin)

namespace {
/// Pixels that are mostly red: what the planted local picture would paint.
int redPixels(const QImage &image)
{
    int red = 0;
    const QImage rgb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x) {
            const QColor c = rgb.pixelColor(x, y);
            if (c.alpha() > 128 && c.red() > 200 && c.green() < 60 && c.blue() < 60)
                ++red;
        }
    return red;
}

QByteArray encoded(const QImage &image, const char *format, int quality = -1)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return buffer.data();
}
} // namespace

class TestPictures : public QObject
{
    Q_OBJECT
    QTemporaryDir tmp;
    QString redPicture;
    std::unique_ptr<ConsoleRecorder> console;

    /// The picture a response of the engine's provider gives.
    static QImage fromProvider(QQmlEngine &engine, const QString &source, QSize requested = {})
    {
        PictureProvider provider(&engine);
        std::unique_ptr<QQuickImageResponse> response(
            provider.requestImageResponse(source.section(QLatin1Char('/'), -1), requested));
        QSignalSpy finished(response.get(), &QQuickImageResponse::finished);
        if (!finished.wait(20000))
            return {};
        std::unique_ptr<QQuickTextureFactory> factory(response->textureFactory());
        return factory ? factory->image() : QImage();
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("TMPDIR", tmp.path().toUtf8());
        redPicture = tmp.filePath(QStringLiteral("red.png"));
        QImage red(40, 40, QImage::Format_RGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(redPicture));
        console = std::make_unique<ConsoleRecorder>();
    }
    void cleanupTestCase() { console.reset(); }

    void svgNeverDrawsALocalFile_data()
    {
        QTest::addColumn<QByteArray>("svg");
        const QString path = tmp.filePath(QStringLiteral("red.png"));
        QTest::newRow("a path") << svgShowing(path);
        QTest::newRow("a file address") << svgShowing(QUrl::fromLocalFile(path).toString());
        QTest::newRow("another prefix for the link namespace")
            << QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:q=\"http://www.w3.org/1999/xlink\" "
                              "width=\"40\" height=\"40\"><image width=\"40\" height=\"40\" q:href=\"%1\"/></svg>")
                   .arg(path)
                   .toUtf8();
        QTest::newRow("an SVG inside, naming the file")
            << svgShowing(QStringLiteral("data:image/svg+xml;base64,") + QString::fromLatin1(svgShowing(path).toBase64()));
        QTest::newRow("a pattern filled from the file")
            << QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"40\"><defs>"
                              "<pattern id=\"p\" width=\"40\" height=\"40\" patternUnits=\"userSpaceOnUse\">"
                              "<image width=\"40\" height=\"40\" href=\"%1\"/></pattern></defs>"
                              "<rect width=\"40\" height=\"40\" fill=\"url(#p)\"/></svg>")
                   .arg(path)
                   .toUtf8();
    }
    void svgNeverDrawsALocalFile()
    {
        QFETCH(QByteArray, svg);
        // The grid's tiles and every other picture decode alike.
        QCOMPARE(redPixels(ThumbnailStore::decode(svg, QSize(40, 40))), 0);
        QCOMPARE(redPixels(pictures::decode(svg, QSize(40, 40))), 0);
        // What the SVG draws of its own stays.
        const std::optional<QByteArray> safe = pictures::sanitizeSvg(svg);
        QVERIFY(safe);
        QVERIFY(!safe->contains(tmp.path().toUtf8()));
    }

    void svgKeepsWhatItDrawsItself()
    {
        // A gradient by reference, a style, a reused shape and a picture of its own.
        const QByteArray blue = encoded([] { QImage i(4, 4, QImage::Format_RGB32); i.fill(Qt::blue); return i; }(), "PNG");
        const QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                               "width=\"40\" height=\"40\"><style>.g{fill:url(#g)}</style><defs>"
                               "<linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"#00ff00\"/>"
                               "<stop offset=\"1\" stop-color=\"#00ff00\"/></linearGradient>"
                               "<rect id=\"r\" width=\"20\" height=\"40\"/></defs>"
                               "<use xlink:href=\"#r\" class=\"g\"/>"
                               "<image x=\"20\" width=\"20\" height=\"40\" xlink:href=\"data:image/png;base64,"
                               + blue.toBase64() + "\"/></svg>";
        const QImage image = pictures::decode(svg, QSize(40, 40));
        QVERIFY(!image.isNull());
        QCOMPARE(QColor(image.pixel(5, 20)), QColor(0, 255, 0));
        QCOMPARE(QColor(image.pixel(30, 20)), QColor(0, 0, 255));
    }

    void decodingStaysWithinItsBound()
    {
        // 16000 × 16000 pixels in a few tens of kilobytes: a gigabyte as 32-bit pixels.
        const QByteArray bomb = pngOfSize(16000, 16000);
        QVERIFY(bomb.size() < 200 * 1024);
        QVERIFY(ThumbnailStore::decode(bomb, QSize(200, 150)).isNull());
        QVERIFY(pictures::decode(bomb).isNull());
        // A large photo is reduced while it is decoded, to within the bound.
        const QImage photo(6000, 4000, QImage::Format_RGB32);
        const QImage fitted = pictures::decode(encoded(photo, "JPEG", 10));
        QVERIFY(!fitted.isNull());
        QVERIFY(qint64(fitted.width()) * fitted.height() * 4 <= pictures::maxDecodedBytes);
        QCOMPARE(fitted.width() * 4000, fitted.height() * 6000);
        // A small picture comes as it is, or covering a box exactly.
        const QByteArray small = encoded(QImage(300, 200, QImage::Format_RGB32), "PNG");
        QCOMPARE(pictures::decode(small).size(), QSize(300, 200));
        QCOMPARE(pictures::decode(small, QSize(100, 0)).size(), QSize(100, 67));
        QCOMPARE(pictures::decode(small, QSize(50, 50), pictures::Fit::cover).size(), QSize(50, 50));
        // Formats that are no pictures of the drive are not read at all.
        QVERIFY(pictures::decode(encoded(QImage(8, 8, QImage::Format_RGB32), "XPM")).isNull());
        QVERIFY(pictures::decode("%PDF-1.4 not a picture").isNull());
    }

    void listThumbnailStopsReadingAtItsCap_data()
    {
        QTest::addColumn<bool>("announced");
        QTest::newRow("a body that never ends") << false;
        QTest::newRow("a body that announces 10 GiB") << true;
    }
    void listThumbnailStopsReadingAtItsCap()
    {
        QFETCH(bool, announced);
        FixtureResponse endless{200, QByteArray(64 * 1024, 'x'), "image/png", FixtureResponse::Kind::endless};
        if (announced)
            endless.headers = {{"Content-Length", "10737418240"}};
        HttpFixture peer([&](const FixtureRequest &) { return endless; });
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        installNetworkImageCache(engine);
        QQmlComponent component(&engine);
        const QString url = peer.url() + QStringLiteral("/api/v1/file-entries/7?accessToken=secret-77&thumbnail=true");
        component.setData(QStringLiteral("import QtQuick\nimport Abrinak\nFileThumbnail { width: 40; height: 40; "
                                         "thumbnailUrl: \"%1\" }")
                              .arg(url)
                              .toUtf8(),
                          QUrl(QStringLiteral("qrc:/thumbnail-test.qml")));
        std::unique_ptr<QObject> thumbnail(component.create());
        QVERIFY2(thumbnail, qPrintable(component.errorString()));
        auto *image = thumbnail->findChild<QQuickItem *>(QStringLiteral("thumbnailImage"));
        QVERIFY(image);
        QVERIFY(!image->property("source").toString().contains(QLatin1String("secret-77")));
        // Given up at the cap: the placeholder shows.
        QTRY_VERIFY_WITH_TIMEOUT(thumbnail->property("failed").toBool(), 20000);
        QCOMPARE(peer.requests().size(), 1);
        QVERIFY2(console->lineWith(QStringLiteral("secret-77")).isEmpty(), qPrintable(console->lineWith(QStringLiteral("secret-77"))));
    }

    void providerServesNetworkAndLocalPicturesAlike()
    {
        const QByteArray png = encoded([] { QImage i(64, 48, QImage::Format_RGB32); i.fill(Qt::green); return i; }(), "PNG");
        HttpFixture peer([&](const FixtureRequest &r) {
            if (r.path() == QLatin1String("/bomb.png"))
                return FixtureResponse{200, pngOfSize(16000, 16000), "image/png"};
            if (r.path() == QLatin1String("/planted.svg"))
                return FixtureResponse{200, svgShowing(redPicture), "image/svg+xml"};
            return FixtureResponse{200, png, "image/png"};
        });
        QQmlEngine engine;
        installNetworkImageCache(engine);
        const QImage fromNetwork = fromProvider(engine, pictures::sourceFor(QUrl(peer.url() + QStringLiteral("/p.png"))),
                                                QSize(32, 0));
        QCOMPARE(fromNetwork.size(), QSize(32, 24));
        QVERIFY(fromProvider(engine, pictures::sourceFor(QUrl(peer.url() + QStringLiteral("/bomb.png")))).isNull());
        const QImage svg = fromProvider(engine, pictures::sourceFor(QUrl(peer.url() + QStringLiteral("/planted.svg"))));
        QVERIFY(!svg.isNull());
        QCOMPARE(redPixels(svg), 0);
        // A local copy of an SVG is the backend's content too.
        const QString copy = tmp.filePath(QStringLiteral("copy.png"));
        QFile f(copy);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(svgShowing(redPicture));
        f.close();
        QCOMPARE(redPixels(fromProvider(engine, pictures::sourceFor(QUrl::fromLocalFile(copy)))), 0);
        // Other addresses are no pictures; an unknown key fails.
        QVERIFY(pictures::sourceFor(QUrl(QStringLiteral("qrc:/assets/images/default-image.jpg"))).isEmpty());
        QVERIFY(fromProvider(engine, QStringLiteral("image://abrinak-picture/unknown")).isNull());
        // The same address keeps its key; the cap is part of it.
        const QUrl a(peer.url() + QStringLiteral("/a.png"));
        QCOMPARE(pictures::sourceFor(a), pictures::sourceFor(a));
        QVERIFY(pictures::sourceFor(a) != pictures::sourceFor(a, pictures::maxPreviewBytes));
    }
};

QTEST_MAIN(TestPictures)
#include "test_pictures.moc"
