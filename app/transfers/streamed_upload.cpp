#include "transfers/streamed_upload.h"

#include "transfers/transfers_log.h"
#include "transfers/upload_source.h"

#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QSslSocket>
#include <QTcpSocket>

#include <algorithm>
#include <chrono>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// Large enough that each pass over the event loop moves a real amount of data,
// small enough that a read from disk never stalls the UI thread noticeably.
constexpr qint64 chunkSize = qint64(1) << 20;
// Bound on the answer to an upload (a JSON object); guards memory against a
// misbehaving peer.
constexpr qint64 maxResponseBytes = qint64(16) << 20;
// A kept connection is used again within this time (well before servers close idle ones).
constexpr qint64 idleMs = 2000;
constexpr qsizetype maxIdle = 8;

qint64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QString serverOf(const QUrl &url)
{
    return url.scheme().toLower() + QStringLiteral("://") + url.host().toLower() + QLatin1Char(':')
        + QString::number(url.port(-1));
}

QByteArray newBoundary()
{
    // Four 32-bit words fill the sixteen bytes, which become 32 hex digits. The file is not
    // searched for the boundary, so it is this randomness that keeps the two from colliding.
    QByteArray random(16, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(random.data()), 4);
    return "boundary_.oOo._" + random.toHex();
}

QByteArray quotedFileName(const QString &name)
{
    // A quote or line break in the name must not end the header parameter.
    QByteArray utf8 = name.toUtf8();
    utf8.replace('"', "%22").replace('\r', "").replace('\n', "");
    return '"' + utf8 + '"';
}

// Translates to the reply codes that error() returns. The three TLS errors share one code, and
// whatever is not listed becomes UnknownNetworkError.
QNetworkReply::NetworkError replyError(QAbstractSocket::SocketError e)
{
    switch (e) {
    case QAbstractSocket::ConnectionRefusedError:
        return QNetworkReply::ConnectionRefusedError;
    case QAbstractSocket::RemoteHostClosedError:
        return QNetworkReply::RemoteHostClosedError;
    case QAbstractSocket::HostNotFoundError:
        return QNetworkReply::HostNotFoundError;
    case QAbstractSocket::SocketTimeoutError:
        return QNetworkReply::TimeoutError;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        return QNetworkReply::SslHandshakeFailedError;
    case QAbstractSocket::ProxyConnectionRefusedError:
        return QNetworkReply::ProxyConnectionRefusedError;
    case QAbstractSocket::ProxyNotFoundError:
        return QNetworkReply::ProxyNotFoundError;
    case QAbstractSocket::ProxyAuthenticationRequiredError:
        return QNetworkReply::ProxyAuthenticationRequiredError;
    default:
        return QNetworkReply::UnknownNetworkError;
    }
}

} // namespace

QTcpSocket *UploadConnections::take(const QUrl &url)
{
    const QString server = serverOf(url);
    const qint64 now = nowMs();
    // The most recently kept first: the least likely to have been closed by the server.
    for (qsizetype i = _idle.size() - 1; i >= 0; --i) {
        if (_idle.at(i).server != server)
            continue;
        const Idle idle = _idle.takeAt(i);
        QTcpSocket *socket = idle.socket;
        if (!socket)
            continue;
        socket->disconnect(this);
        if (now - idle.sinceMs > idleMs || socket->state() != QAbstractSocket::ConnectedState
            || socket->bytesAvailable() > 0) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        return socket;
    }
    return nullptr;
}

void UploadConnections::put(const QUrl &url, QTcpSocket *socket)
{
    const qint64 now = nowMs();
    QList<QTcpSocket *> gone;
    for (const Idle &idle : std::as_const(_idle))
        if (idle.socket && now - idle.sinceMs > idleMs)
            gone.append(idle.socket);
    if (_idle.size() - gone.size() >= maxIdle)
        gone.append(_idle.first().socket); // the oldest
    for (QTcpSocket *old : std::as_const(gone))
        drop(old);
    socket->setParent(this);
    // A kept connection's only news is its end, or bytes nobody asked for: either way it goes.
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] { drop(socket); });
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { drop(socket); });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, socket] { drop(socket); });
    _idle.append({serverOf(url), socket, now});
}

void UploadConnections::drop(QTcpSocket *socket)
{
    _idle.removeIf([socket](const Idle &idle) { return !idle.socket || idle.socket == socket; });
    if (!socket)
        return;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

StreamedUpload::StreamedUpload(QUrl url, Headers headers, QList<Field> fields, QByteArray fileField, QString path,
                               QString fileName, QByteArray contentType, QObject *parent)
    : QObject(parent)
    , _url(std::move(url))
    , _headers(std::move(headers))
    , _fileName(std::move(fileName))
    , _file(path)
{
    // The header, the line before each part and the closing line must all carry the same boundary,
    // so they are built together here.
    const QByteArray boundary = newBoundary();
    _headers.append({"Content-Type", "multipart/form-data; boundary=" + boundary});
    for (const Field &f : fields)
        _preamble += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + f.name + "\"\r\n\r\n"
                     + f.value + "\r\n";
    _preamble += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + fileField
                 + "\"; filename=" + quotedFileName(_fileName)
                 + "\r\nContent-Type: " + contentType + "\r\n\r\n";
    // The leading line break belongs to the delimiter, not to the file's content, and the two
    // dashes after the boundary mark the end of the form.
    _epilogue = "\r\n--" + boundary + "--\r\n";
}

StreamedUpload::~StreamedUpload()
{
    if (_socket)
        _socket->abort();
    releaseDescriptor();
}

qint64 StreamedUpload::bodySize() const
{
    // QFile::size() also works on a closed file, so progress can still be computed after pump()
    // has closed it.
    return _preamble.size() + _file.size() + _epilogue.size();
}

bool StreamedUpload::start()
{
    if (_finished)
        return true; // aborted before it started
    // Only a regular file is read: a FIFO would hang the upload, a device never end.
    const int fd = uploadsource::openRegular(_file.fileName());
    if (fd < 0 || !_file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    _fileLeft = _file.size();
    if (QTcpSocket *kept = _pool ? _pool->take(_url) : nullptr) {
        _reused = true;
        attach(kept);
        // Sent from the event loop, as on a new connection once it is up.
        QMetaObject::invokeMethod(this, &StreamedUpload::onConnected, Qt::QueuedConnection);
        return true;
    }
    connectFresh();
    return true;
}

void StreamedUpload::attach(QTcpSocket *socket)
{
    socket->setParent(this);
    _socket = socket;
    connect(socket, &QTcpSocket::bytesWritten, this, &StreamedUpload::onBytesWritten);
    connect(socket, &QTcpSocket::readyRead, this, &StreamedUpload::onReadyRead);
    connect(socket, &QTcpSocket::disconnected, this, &StreamedUpload::onDisconnected);
    connect(socket, &QTcpSocket::errorOccurred, this, &StreamedUpload::onSocketError);
}

void StreamedUpload::connectFresh()
{
    const bool tls = _url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    QTcpSocket *socket = tls ? new QSslSocket(this) : new QTcpSocket(this);
    attach(socket);
    const quint16 port = quint16(_url.port(tls ? 443 : 80));
    if (auto *ssl = qobject_cast<QSslSocket *>(socket)) {
        connect(ssl, &QSslSocket::encrypted, this, &StreamedUpload::onConnected);
        ssl->connectToHostEncrypted(_url.host(), port);
    } else {
        connect(socket, &QTcpSocket::connected, this, &StreamedUpload::onConnected);
        socket->connectToHost(_url.host(), port);
    }
}

bool StreamedUpload::retryFresh()
{
    // Only on a kept connection, and only when nothing of an answer came: the server closed
    // it while it was idle and never read this request (the known race of kept connections),
    // so the request goes again, once, on a new one.
    if (!_reused || _finished || _heard || !_file.isOpen() || !_file.seek(0))
        return false;
    _reused = false;
    releaseDescriptor();
    if (_socket) {
        _socket->disconnect(this);
        _socket->abort();
        _socket->deleteLater();
    }
    _fileLeft = _file.size();
    _written = 0;
    _headSize = 0;
    _epilogueQueued = false;
    _in.clear();
    connectFresh();
    return true;
}

void StreamedUpload::abort()
{
    finish(QNetworkReply::OperationCanceledError, QStringLiteral("Operation canceled"));
}

void StreamedUpload::onConnected()
{
    if (_finished || !_socket)
        return; // aborted before a kept connection's turn came
    // The request's last piece goes out at once, not after the answer to the one before it
    // (on a kept connection that wait is the server's delayed acknowledgement).
    _socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    QByteArray host = _url.host(QUrl::FullyEncoded).toUtf8();
    if (host.contains(':'))
        host = '[' + host + ']';
    if (_url.port() != -1)
        host += ':' + QByteArray::number(_url.port());
    QByteArray target = _url.path(QUrl::FullyEncoded).toUtf8();
    if (target.isEmpty())
        target = "/";
    if (_url.hasQuery())
        target += '?' + _url.query(QUrl::FullyEncoded).toUtf8();

    QByteArray head = "POST " + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    for (const auto &[name, value] : std::as_const(_headers))
        head += name + ": " + value + "\r\n";
    head += "Content-Length: " + QByteArray::number(bodySize()) + "\r\n";
    // Without a pool, one request per connection: its end also ends an answer without a length.
    if (!_pool)
        head += "Connection: close\r\n";
    head += "\r\n";
    _headSize = head.size();
    keepDescriptor();
    _socket->write(head + _preamble);
    pump();
}

void StreamedUpload::pump()
{
    // Keep about one piece queued beyond what the kernel has taken, so memory stays flat.
    while (!_finished && _socket && _socket->bytesToWrite() < chunkSize) {
        if (_fileLeft > 0) {
            _chunk.resize(qsizetype(std::min(chunkSize, _fileLeft)));
            const qint64 n = _file.read(_chunk.data(), _chunk.size());
            if (n <= 0) {
                qCWarning(lcTransfers) << "upload source ended early" << _file.fileName() << _file.errorString();
                finish(QNetworkReply::UnknownContentError, _file.errorString());
                return;
            }
            _fileLeft -= n;
            _chunk.resize(qsizetype(n));
            if (_fileLeft == 0) {
                // The closing boundary with the last piece: one write, one packet for a small file.
                _epilogueQueued = true;
                _chunk += _epilogue;
            }
            _socket->write(_chunk.constData(), _chunk.size());
        } else if (!_epilogueQueued) {
            // The file stays open until the end: a kept connection closed by the server sends it again.
            _epilogueQueued = true;
            _socket->write(_epilogue);
        } else {
            return;
        }
    }
}

void StreamedUpload::onBytesWritten(qint64 n)
{
    _written += n;
    const qint64 total = bodySize();
    const qint64 sent = std::clamp(_written - _headSize, qint64(0), total);
    if (sent > _lastReported) {
        _lastReported = sent;
        Q_EMIT uploadProgress(sent, total);
    }
    pump();
}

void StreamedUpload::onReadyRead()
{
    if (_finished || !_socket)
        return;
    consume(_socket->readAll());
}

void StreamedUpload::consume(const QByteArray &bytes)
{
    hear(bytes);
    // The answer may come before the body is complete (a refusal): it ends the request.
    if (parseResponse())
        finish(QNetworkReply::NoError);
    else if (_in.size() + _body.size() > maxResponseBytes)
        finish(QNetworkReply::ProtocolFailure, QStringLiteral("Response too large"));
}

bool StreamedUpload::parseResponse()
{
    for (;;) {
        switch (_stage) {
        case Stage::head: {
            const qsizetype end = _in.indexOf("\r\n\r\n");
            if (end < 0)
                return false;
            const QList<QByteArray> lines = _in.left(end).split('\n');
            _in.remove(0, end + 4);
            // "HTTP/1.1 413 Payload Too Large"
            const QList<QByteArray> statusLine = lines.first().trimmed().split(' ');
            const int status = statusLine.size() >= 2 ? statusLine.at(1).toInt() : 0;
            if (!statusLine.first().startsWith("HTTP/") || status < 100) {
                _status = 0;
                finish(QNetworkReply::ProtocolInvalidOperationError, QStringLiteral("Malformed response"));
                return false;
            }
            if (status < 200)
                continue; // an interim answer ("100 Continue"); the real one follows
            _status = status;
            bool chunked = false;
            _remaining = -1;
            _peerCloses = statusLine.first() == "HTTP/1.0";
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const QByteArray &line = lines.at(i);
                const qsizetype colon = line.indexOf(':');
                if (colon < 0)
                    continue;
                const QByteArray name = line.left(colon).trimmed().toLower();
                const QByteArray value = line.mid(colon + 1).trimmed();
                if (name == "transfer-encoding")
                    chunked = value.toLower().contains("chunked");
                else if (name == "content-length")
                    _remaining = value.toLongLong();
                else if (name == "connection")
                    _peerCloses = value.toLower().contains("close");
            }
            if (status == 204 || status == 304)
                _remaining = 0;
            _stage = chunked ? Stage::chunkSize : Stage::body;
            break;
        }
        case Stage::body:
            if (_remaining < 0) {
                // Until the connection closes.
                _body += _in;
                _in.clear();
                return false;
            } else {
                const qint64 n = std::min<qint64>(_remaining, _in.size());
                _body += _in.left(n);
                _in.remove(0, n);
                _remaining -= n;
                if (_remaining > 0)
                    return false;
                _stage = Stage::done;
            }
            break;
        case Stage::chunkSize: {
            const qsizetype end = _in.indexOf("\r\n");
            if (end < 0)
                return false;
            // "1a3f;name=value": extensions after the size are ignored.
            const QByteArray size = _in.left(end).split(';').first().trimmed();
            _in.remove(0, end + 2);
            bool ok = false;
            _remaining = size.toLongLong(&ok, 16);
            if (!ok || _remaining < 0) {
                finish(QNetworkReply::ProtocolFailure, QStringLiteral("Malformed chunk"));
                return false;
            }
            _stage = _remaining == 0 ? Stage::chunkTrailer : Stage::chunkData;
            break;
        }
        case Stage::chunkData: {
            // The chunk's data and its closing line break. Compared without adding
            // to the peer's size, which may be as large as a qint64 holds.
            if (_remaining > _in.size() - 2)
                return false;
            _body += _in.left(_remaining);
            _in.remove(0, _remaining + 2);
            _stage = Stage::chunkSize;
            break;
        }
        case Stage::chunkTrailer: {
            // Trailer fields, if any, end with an empty line.
            if (_in.startsWith("\r\n")) {
                _stage = Stage::done;
                break;
            }
            const qsizetype end = _in.indexOf("\r\n\r\n");
            if (end < 0)
                return false;
            _stage = Stage::done;
            break;
        }
        case Stage::done:
            return true;
        }
    }
}

void StreamedUpload::onDisconnected()
{
    if (_finished)
        return;
    if (_socket)
        hear(_socket->readAll());
    if (parseResponse())
        finish(QNetworkReply::NoError);
    else if (!_finished && _stage == Stage::body && _remaining < 0)
        finish(QNetworkReply::NoError); // a body delimited by the connection's end
    else if (!_finished && !retryFresh())
        finish(QNetworkReply::RemoteHostClosedError, QStringLiteral("Connection closed"));
}

void StreamedUpload::onSocketError()
{
    if (_finished || !_socket)
        return;
    // Emitted before the socket discards its buffers: keep what the server said
    // (a refusal arrives just before it resets a connection whose body it will not read).
    hear(_socket->readAll());
    drainDescriptor();
    if (parseResponse() || (_stage == Stage::body && _remaining < 0
                            && _socket->error() == QAbstractSocket::RemoteHostClosedError)) {
        finish(QNetworkReply::NoError);
        return;
    }
    if (!_finished && !retryFresh())
        finish(replyError(_socket->error()), _socket->errorString());
}

void StreamedUpload::keepDescriptor()
{
    releaseDescriptor();
#ifdef Q_OS_UNIX
    // When a write fails on a connection the server reset, the socket closes its
    // descriptor before it has read what arrived ahead of the reset (the server's
    // refusal); a second descriptor of the same connection still reads it.
    if (!qobject_cast<QSslSocket *>(_socket) && _socket->socketDescriptor() >= 0)
        _spareDescriptor = ::fcntl(int(_socket->socketDescriptor()), F_DUPFD_CLOEXEC, 0);
#endif
}

void StreamedUpload::drainDescriptor()
{
#ifdef Q_OS_UNIX
    if (_spareDescriptor < 0)
        return;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::recv(_spareDescriptor, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n <= 0 || _in.size() > maxResponseBytes)
            return;
        hear(QByteArray(buffer, qsizetype(n)));
    }
#endif
}

void StreamedUpload::releaseDescriptor()
{
#ifdef Q_OS_UNIX
    if (_spareDescriptor >= 0)
        ::close(_spareDescriptor);
    // finish() and the destructor both come here. Without the reset, the second call could close a
    // number the system has since given to something else.
    _spareDescriptor = -1;
#endif
}

void StreamedUpload::hear(const QByteArray &bytes)
{
    _heard = _heard || !bytes.isEmpty();
    _in += bytes;
}

bool StreamedUpload::reusable() const
{
    // A whole answer with a length, to a whole request, with nothing after it.
    return _pool && _stage == Stage::done && _epilogueQueued && _fileLeft == 0 && !_peerCloses && _in.isEmpty()
        && _socket->bytesToWrite() == 0 && _socket->state() == QAbstractSocket::ConnectedState;
}

void StreamedUpload::finish(QNetworkReply::NetworkError error, const QString &errorString)
{
    if (_finished)
        return;
    _finished = true;
    _error = error;
    _errorString = errorString;
    if (error != QNetworkReply::NoError)
        qCDebug(lcTransfers) << "upload request ended:" << error << errorString;
    releaseDescriptor();
    if (_socket) {
        _socket->disconnect(this);
        if (error == QNetworkReply::NoError && reusable()) {
            _pool->put(_url, _socket);
        } else {
            _socket->abort();
            _socket->deleteLater();
        }
        _socket = nullptr;
    }
    _file.close();
    _chunk = {};
    Q_EMIT finished();
}
