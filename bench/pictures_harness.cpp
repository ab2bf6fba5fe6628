// Pictures and texts from a hostile backend, offscreen, one case per process:
//   pictures_harness thumbnail raw|capped [SECONDS]  a list thumbnail whose body never ends (100 MB/s)
//   pictures_harness preview raw|capped               an image preview of 5000 × 5000 pixels in 3 KB
//   pictures_harness text raw|wrapped                 a text preview of 256 KiB on one line
// "raw" is the engine's plain Image on the address (how the screens loaded pictures
// before) or the unwrapped text; the other is the app's way. Prints
// `peak_rss_mb=…` (pictures) or `layout_ms=…` (text) on its last line.
#include "core/pictures.h"
#include "main/network_image_cache.h"
#include "preview/preview_text.h"
#include "support/sample_pictures.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <functional>

Q_IMPORT_QML_PLUGIN(AbrinakPlugin)

namespace {

double rssMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

/// Answers every request with `body`, or with a body that never ends when empty.
class Peer : public QObject
{
public:
    explicit Peer(QByteArray body)
        : _body(std::move(body))
    {
        _server.listen(QHostAddress::LocalHost, 0);
        connect(&_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = _server.nextPendingConnection())
                connect(s, &QTcpSocket::readyRead, s, [this, s] { answer(s); });
        });
    }
    [[nodiscard]] QString url() const { return QStringLiteral("http://127.0.0.1:%1/p?accessToken=t").arg(_server.serverPort()); }

private:
    void answer(QTcpSocket *s)
    {
        if (s->property("answered").toBool() || !s->readAll().contains("\r\n\r\n"))
            return;
        s->setProperty("answered", true);
        if (!_body.isEmpty()) {
            s->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " + QByteArray::number(_body.size())
                     + "\r\n\r\n" + _body);
            return;
        }
        // 100 MB/s, the pace of the reported case (loopback alone would fill the machine).
        const QByteArray chunk(1024 * 1024, 'x');
        s->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\n\r\n");
        auto *pace = new QTimer(s);
        connect(pace, &QTimer::timeout, s, [s, chunk] {
            if (s->state() == QAbstractSocket::ConnectedState && s->bytesToWrite() < chunk.size())
                s->write(chunk);
        });
        pace->start(10);
    }
    QTcpServer _server;
    QByteArray _body;
};

/// Runs the loop for `ms`, or until `done`, sampling the resident memory.
double peakWhile(int ms, const std::function<bool()> &done)
{
    double peak = rssMb();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms && !(done && done())) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        peak = std::max(peak, rssMb());
    }
    // A little longer: what a decode leaves behind shows after it ends.
    QElapsedTimer after;
    after.start();
    while (after.elapsed() < 500) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        peak = std::max(peak, rssMb());
    }
    return peak;
}

int pictureCase(const QString &kind, bool raw, int seconds)
{
    const bool thumbnail = kind == QLatin1String("thumbnail");
    Peer peer(thumbnail ? QByteArray() : pngOfSize(5000, 5000));
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    installNetworkImageCache(engine);
    const QString source = raw ? peer.url()
                               : pictures::sourceFor(QUrl(peer.url()), thumbnail ? pictures::maxThumbnailBytes
                                                                                  : pictures::maxPreviewBytes);
    // A row's thumbnail is decoded for its 40-pixel box; the preview at its own size.
    const QString size = thumbnail ? QStringLiteral("sourceSize.width: 60; ") : QString();
    QQmlComponent component(&engine);
    component.setData(QStringLiteral("import QtQuick\nimport Abrinak\nImage { asynchronous: true; cache: false; %1"
                                     "source: \"%2\" }")
                          .arg(size, source)
                          .toUtf8(),
                      QUrl(QStringLiteral("qrc:/bench-picture.qml")));
    std::unique_ptr<QObject> image(component.create());
    if (!image) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    const double before = rssMb();
    const double peak = peakWhile(seconds * 1000, [&] { return image->property("status").toInt() != 2; }); // not Loading
    std::printf("status=%d width=%d height=%d\n", image->property("status").toInt(),
                image->property("implicitWidth").toInt(), image->property("implicitHeight").toInt());
    std::printf("start_rss_mb=%.0f peak_rss_mb=%.0f\n", before, peak);
    return 0;
}

int textCase(bool raw)
{
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport QtQuick.Controls\nWindow { width: 1000; height: 700; visible: true\n"
                      "ScrollView { id: s; anchors.fill: parent\n TextArea { objectName: 'text'; width: s.availableWidth;"
                      " readOnly: true; wrapMode: TextEdit.Wrap; textFormat: TextEdit.PlainText } } }",
                      QUrl(QStringLiteral("qrc:/bench-text.qml")));
    std::unique_ptr<QObject> window(component.create());
    if (!window) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    QObject *text = window->findChild<QObject *>(QStringLiteral("text"));
    const QString line(256 * 1024, QLatin1Char('a'));
    bool cut = false;
    const QString shown = raw ? line : preview_text::wrapped(line, &cut);
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    QElapsedTimer t;
    t.start();
    text->setProperty("text", shown);
    (void)text->property("contentHeight");
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    std::printf("layout_ms=%lld\n", t.elapsed());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: pictures_harness thumbnail|preview|text raw|capped|wrapped [SECONDS]\n");
        return 2;
    }
    const bool raw = args.at(2) == QLatin1String("raw");
    if (args.at(1) == QLatin1String("text"))
        return textCase(raw);
    return pictureCase(args.at(1), raw, args.size() > 3 ? args.at(3).toInt() : 10);
}
