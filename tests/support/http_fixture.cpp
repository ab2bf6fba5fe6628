/*
 * Serves prepared HTTP/1.1 answers from a loopback socket, driven by the test's event loop. A
 * connection gathers bytes in its own buffer until a full request is there. The request is
 * recorded, then answered by a route for its path, else by the handler, else with a 404. The
 * response's kind decides whether the reply goes out whole, cut short, without end or not at all;
 * since recording comes first, unanswered requests can be counted too.
 */
#include "support/http_fixture.h"

#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

QString FixtureRequest::path() const
{
    return QUrl(QString::fromUtf8(target)).path();
}

QString FixtureRequest::query() const
{
    // Decoded as a whole, so an encoded "&" looks like a separator here; queryItems() splits first
    // and decodes afterwards.
    return QUrl(QString::fromUtf8(target)).query(QUrl::FullyDecoded);
}

QList<QPair<QString, QString>> FixtureRequest::queryItems() const
{
    return QUrlQuery(QUrl(QString::fromUtf8(target))).queryItems(QUrl::FullyDecoded);
}

Json FixtureRequest::json() const
{
    return parseJson(body);
}

HttpFixture::HttpFixture(Handler handler, QObject *parent)
    : QObject(parent)
    , _handler(std::move(handler))
{
    // Port 0 lets the system pick a free port, so fixtures can run side by side; url() tells which
    // one it was.
    _server.listen(QHostAddress::LocalHost, 0);
    connect(&_server, &QTcpServer::newConnection, this, &HttpFixture::onConnection);
}

HttpFixture::HttpFixture(const QHostAddress &address, Handler handler)
    : _handler(std::move(handler))
{
    _server.listen(address, 0);
    connect(&_server, &QTcpServer::newConnection, this, &HttpFixture::onConnection);
}

void HttpFixture::route(const QString &path, FixtureResponse response)
{
    // A second response for the same path replaces the first.
    _routes.insert(path, std::move(response));
}

QString HttpFixture::url() const
{
    return QStringLiteral("http://%1:%2").arg(_server.serverAddress().toString()).arg(_server.serverPort());
}

int HttpFixture::count(const QString &path) const
{
    int n = 0;
    for (const auto &r : _requests)
        n += r.path() == path ? 1 : 0;
    return n;
}

void HttpFixture::onConnection()
{
    while (QTcpSocket *socket = _server.nextPendingConnection()) {
        // Lives across readyRead signals, since a request may arrive in pieces.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            // One read may bring several requests, so this goes on until the buffer holds no
            // complete one.
            for (;;) {
                const qsizetype headerEnd = buffer->indexOf("\r\n\r\n");
                if (headerEnd < 0)
                    return;
                FixtureRequest req;
                // Splitting at "\n" leaves a "\r" on the lines, which trimmed() takes off.
                const QList<QByteArray> lines = buffer->left(headerEnd).split('\n');
                const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
                req.method = first.value(0);
                req.target = first.value(1);
                for (int i = 1; i < lines.size(); ++i) {
                    const QByteArray line = lines.at(i).trimmed();
                    const qsizetype colon = line.indexOf(':');
                    if (colon > 0)
                        req.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
                }
                // A request without this header counts as having no body. With headerEnd at 100
                // and a length of 20, the request takes 100 + 4 + 20 = 124 bytes, the 4 being the
                // blank line's "\r\n\r\n".
                const qsizetype length = req.headers.value("content-length", "0").toLongLong();
                // Nothing has been removed yet, so the next read parses the same headers again
                // with more of the body behind them.
                if (buffer->size() < headerEnd + 4 + length)
                    return;
                req.body = buffer->mid(headerEnd + 4, length);
                buffer->remove(0, headerEnd + 4 + length);
                _requests.append(req);

                FixtureResponse resp;
                if (auto it = _routes.find(req.path()); it != _routes.end())
                    resp = *it;
                else if (_handler)
                    resp = _handler(req);
                else
                    resp = {404, R"({"message":"not found"})"};
                if (resp.kind == FixtureResponse::Kind::never)
                    return; // read, never answered; the connection stays open
                if (resp.kind == FixtureResponse::Kind::endless) {
                    sendEndless(socket, resp);
                    return;
                }
                QByteArray out = "HTTP/1.1 " + QByteArray::number(resp.status) + " X\r\n";
                out += "Content-Type: " + resp.contentType + "\r\n";
                // With a length the client can tell that bytes are missing: a body of 100 with
                // sentBytes 30 announces 100 and delivers 30. Without one, the close itself marks
                // the end of the body.
                if (resp.kind != FixtureResponse::Kind::cutShortNoLength)
                    out += "Content-Length: " + QByteArray::number(resp.body.size()) + "\r\n";
                for (const auto &[name, value] : resp.headers)
                    out += name + ": " + value + "\r\n";
                out += "Connection: keep-alive\r\n\r\n";
                if (resp.kind == FixtureResponse::Kind::cutShort || resp.kind == FixtureResponse::Kind::cutShortNoLength) {
                    socket->write(out + resp.body.left(resp.sentBytes));
                    socket->disconnectFromHost(); // after what was written has gone out
                    return;
                }
                out += resp.body;
                socket->write(out);
            }
        });
    }
}

void HttpFixture::sendEndless(QTcpSocket *socket, const FixtureResponse &resp)
{
    // An empty chunk would double for ever without growing, so a space takes its place. A 3-byte
    // body doubles 15 times, to 98304 bytes, and so still repeats whole.
    QByteArray chunk = resp.body.isEmpty() ? QByteArray(" ") : resp.body;
    while (chunk.size() < 64 * 1024)
        chunk += chunk;
    // No length: the body ends only when the connection does, which the peer never does.
    QByteArray head = "HTTP/1.1 " + QByteArray::number(resp.status) + " X\r\nContent-Type: " + resp.contentType + "\r\n";
    for (const auto &[name, value] : resp.headers)
        head += name + ": " + value + "\r\n"; // a length it may announce is a lie
    socket->write(head + "Connection: close\r\n\r\n");
    socket->write(chunk);
    // Refills only when less than one chunk is waiting, so a slow client cannot make the socket's
    // buffer grow without bound.
    connect(socket, &QTcpSocket::bytesWritten, socket, [socket, chunk] {
        if (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < chunk.size())
            socket->write(chunk);
    });
}

HttpFixture::Handler HttpFixture::neverAnswers()
{
    return [](const FixtureRequest &) {
        FixtureResponse r;
        r.kind = FixtureResponse::Kind::never;
        return r;
    };
}

void FixtureResponse::answerRange(const FixtureRequest &req, const QByteArray &whole)
{
    const QByteArray range = req.headers.value("range");
    // The response stays as it is here, so the caller sets up the full answer beforehand.
    if (!range.startsWith("bytes="))
        return;
    // In "bytes=100-" the dash is at index 9, so mid(6, 3) yields 100. With 250 bytes in whole,
    // the body is the last 150 and the header says "bytes 100-249/250".
    const qint64 from = range.mid(6, range.indexOf('-') - 6).toLongLong();
    status = 206;
    body = whole.mid(from);
    headers.append(qMakePair(QByteArray("Content-Range"), "bytes " + QByteArray::number(from) + '-'
                                                              + QByteArray::number(whole.size() - 1) + '/'
                                                              + QByteArray::number(whole.size())));
}
