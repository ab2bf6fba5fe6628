// Network images of the QML engine: a second request for a cacheable picture is
// answered from the disk cache without reaching the server, and neither the
// cache folder nor the console ever holds the access token.
#include "core/local_storage.h"
#include "main/network_image_cache.h"

#include <QDirIterator>
#include <QNetworkDiskCache>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

/// Answers every GET with a small picture body that may be kept privately for an hour.
class CacheablePeer : public QObject
{
    Q_OBJECT
public:
    CacheablePeer()
    {
        // Port 0 lets the system pick a free port, which url() reads back, so parallel runs do not
        // collide.
        _server.listen(QHostAddress::LocalHost, 0);
        connect(&_server, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, hence the loop.
            while (QTcpSocket *s = _server.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    // A request may arrive in pieces, so bytes are gathered per socket until the
                    // blank line that ends the headers. A GET has no body, so that line also ends
                    // the request.
                    _buffer[s] += s->readAll();
                    if (!_buffer[s].contains("\r\n\r\n"))
                        return;
                    ++requests;
                    // Emptied so that the next request on the same connection is gathered and
                    // counted afresh.
                    _buffer.remove(s);
                    const QByteArray body = "picture-bytes";
                    // The max-age lets a cache answer for an hour without asking again. The
                    // length, 13 here, marks the end of the body, as the connection stays open.
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nCache-Control: private, max-age=3600\r\n"
                             "ETag: \"v1\"\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                });
            }
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(_server.serverPort()); }
    int requests = 0;

private:
    QTcpServer _server;
    QHash<QTcpSocket *, QByteArray> _buffer;
};

// A message handler is a plain function pointer and cannot capture, so the lines go to a static
// list.
static QStringList logged;
static void capture(QtMsgType, const QMessageLogContext &, const QString &message)
{
    logged.append(message);
}

class TestNetworkImageCache : public QObject
{
    Q_OBJECT
    QTemporaryDir tmp;

    // The wait runs the event loop, which also serves the local peer in this thread. After five
    // seconds without an end it returns what has arrived, and the caller's comparison fails.
    static QByteArray get(QNetworkAccessManager *nam, const QUrl &url)
    {
        QNetworkReply *reply = nam->get(QNetworkRequest(url));
        QSignalSpy done(reply, &QNetworkReply::finished);
        done.wait(5000);
        const QByteArray body = reply->readAll();
        reply->deleteLater();
        return body;
    }

private Q_SLOTS:
    // Moves the temporary folder into a directory that is deleted with this object, so the cache
    // starts empty.
    void initTestCase() { qputenv("TMPDIR", tmp.path().toUtf8()); }

    void consoleLinesNeverShowTheToken()
    {
        const QtMessageHandler before = qInstallMessageHandler(capture);
        QQmlEngine engine;
        installNetworkImageCache(engine); // the first install wraps `capture`
        qWarning("QML Image: Error transferring http://h/api/v1/file-entries/7?accessToken=abc123&thumbnail=true");
        // Restored before the checks, because a failing check returns at once and would leave the
        // capture installed.
        qInstallMessageHandler(before);
        QVERIFY(!logged.isEmpty());
        QVERIFY(!logged.constLast().contains(QLatin1String("abc123")));
        // Just the token's value is replaced; the parameter after it stays readable.
        QVERIFY(logged.constLast().contains(QLatin1String("accessToken=<hidden>&thumbnail=true")));
    }

    void secondVisitComesFromTheDiskCache()
    {
        CacheablePeer peer;
        QQmlEngine engine;
        installNetworkImageCache(engine);
        QNetworkAccessManager *nam = engine.networkAccessManager();
        QVERIFY(nam && nam->cache());
        const QUrl url(peer.url() + QStringLiteral("/api/v1/file-entries/7?accessToken=very-secret-token&thumbnail=true"));
        QCOMPARE(get(nam, url), QByteArray("picture-bytes"));
        QCOMPARE(get(nam, url), QByteArray("picture-bytes"));
        // Both bodies are equal either way, so the count is what proves that the second came from
        // the cache.
        QCOMPARE(peer.requests, 1);

        // Another manager of the same kind (a later run, or the image loading
        // thread) finds the picture on disk too.
        std::unique_ptr<QNetworkAccessManager> later(
            NetworkImageCacheFactory(LocalStorage::temporaryFolder() + QStringLiteral("/network-images")).create(nullptr));
        // Sharing the folder is what makes this work; with another path the count would rise to 2.
        QCOMPARE(get(later.get(), url), QByteArray("picture-bytes"));
        QCOMPARE(peer.requests, 1);

        // The cache folder holds the picture but never the token.
        int files = 0;
        QDirIterator it(LocalStorage::temporaryFolder() + QStringLiteral("/network-images"), QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY2(!f.readAll().contains("very-secret-token"), qPrintable(f.fileName()));
            ++files;
        }
        // With an empty folder the loop above would check nothing and still pass.
        QVERIFY(files > 0);
    }

    void cacheNeverGoesThroughAPlantedFolder()
    {
        // Another user's link at the predictable per-user name of the temporary folder.
        QTemporaryDir shared;
        // For user id 1000 the name is "abrinak-1000". The link must exist before the cache is
        // installed, so that the folder choice meets it.
        const QString planted = shared.filePath(QStringLiteral("abrinak-%1").arg(::getuid()));
        const QString target = shared.filePath(QStringLiteral("someone-else"));
        QVERIFY(QDir().mkpath(target));
        QVERIFY(QFile::link(target, planted));
        qputenv("TMPDIR", shared.path().toUtf8());

        CacheablePeer peer;
        QQmlEngine engine;
        installNetworkImageCache(engine);
        auto *cache = qobject_cast<QNetworkDiskCache *>(engine.networkAccessManager()->cache());
        QVERIFY(cache);
        // The slash limits the match to paths inside the link; a sibling such as "abrinak-1000-x"
        // does not count.
        QVERIFY2(!cache->cacheDirectory().startsWith(planted + QLatin1Char('/')), qPrintable(cache->cacheDirectory()));
        QVERIFY(cache->cacheDirectory().startsWith(LocalStorage::temporaryFolder() + QLatin1Char('/')));
        QCOMPARE(get(engine.networkAccessManager(), QUrl(peer.url() + QStringLiteral("/p.png"))), QByteArray("picture-bytes"));
        // Looked at after a real download, when anything written through the link would be there.
        QVERIFY(QDir(target).isEmpty());
        // `shared` is deleted when this slot ends, so the variable must not keep pointing at it.
        qputenv("TMPDIR", tmp.path().toUtf8());
    }
};

QTEST_MAIN(TestNetworkImageCache)
#include "test_network_image_cache.moc"
