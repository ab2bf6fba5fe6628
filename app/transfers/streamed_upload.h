#pragma once
// One multipart/form-data POST over its own HTTP/1.1 connection, with the file
// part streamed from disk in large pieces on the socket's own pace. Written
// directly to a QTcpSocket (QSslSocket for https) because the network access
// manager pulls an upload body from this thread in 16 KiB steps, which costs
// several times the CPU and keeps large uploads well below the link's speed.
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>

class QTcpSocket;

/// Open connections kept after a whole answer, for the next upload to the same
/// server: a new connection per file cost as much as the rest of sending a small one.
class UploadConnections : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    /// An open idle connection to the address's server (now the caller's), or none.
    QTcpSocket *take(const QUrl &url);
    /// Keeps the connection for a short while; one the server closes meanwhile is dropped.
    void put(const QUrl &url, QTcpSocket *socket);

private:
    struct Idle
    {
        QString server;
        QPointer<QTcpSocket> socket;
        qint64 sinceMs = 0;
    };
    void drop(QTcpSocket *socket);
    QList<Idle> _idle;
};

class StreamedUpload : public QObject
{
    Q_OBJECT
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;
    struct Field
    {
        QByteArray name;
        QByteArray value;
    };

    /// `fields` are sent in order before the file part named `fileField`.
    StreamedUpload(QUrl url, Headers headers, QList<Field> fields, QByteArray fileField, QString path,
                   QString fileName, QByteArray contentType, QObject *parent = nullptr);
    ~StreamedUpload() override;

    /// Connections are taken from and given back to `pool` (set before start()); without
    /// one, each request has its own connection.
    void reuseConnections(UploadConnections *pool) { _pool = pool; }
    /// Opens the file and connects; false (with nothing sent) when the file cannot be read.
    [[nodiscard]] bool start();
    /// Stops the request; finishes with OperationCanceledError unless it already finished.
    void abort();

    [[nodiscard]] bool isFinished() const { return _finished; }
    /// NoError when a whole response arrived (whatever its status).
    [[nodiscard]] QNetworkReply::NetworkError error() const { return _error; }
    [[nodiscard]] QString errorString() const { return _errorString; }
    /// Status of the response, 0 when none arrived.
    [[nodiscard]] int status() const { return _status; }
    [[nodiscard]] const QByteArray &body() const { return _body; }
    [[nodiscard]] const QUrl &url() const { return _url; }
    [[nodiscard]] QString fileErrorString() const { return _file.errorString(); }

    /// Bytes of the form body, for the Content-Length header and progress.
    [[nodiscard]] qint64 bodySize() const;

Q_SIGNALS:
    /// Bytes of the form body handed to the network so far, of `total`.
    void uploadProgress(qint64 sent, qint64 total);
    void finished();

private:
    // The fuzz target feeds answers to consume() without a socket.
    friend struct StreamedUploadFuzzAccess;

    void attach(QTcpSocket *socket);
    void connectFresh();
    /// A kept connection the server had closed before it answered: the request again on a new one.
    bool retryFresh();
    void onConnected();
    void onBytesWritten(qint64 n);
    void onReadyRead();
    /// Takes bytes of the answer; ends the request once it is whole or too large.
    void consume(const QByteArray &bytes);
    void onDisconnected();
    void onSocketError();
    void pump();
    void keepDescriptor();
    void drainDescriptor();
    void releaseDescriptor();
    /// Takes bytes of the answer in.
    void hear(const QByteArray &bytes);
    /// The connection can carry the next request once this one finished.
    [[nodiscard]] bool reusable() const;
    /// Consumes what has arrived; true once the response is complete.
    bool parseResponse();
    void finish(QNetworkReply::NetworkError error, const QString &errorString = {});

    QUrl _url;
    Headers _headers;
    QByteArray _preamble; ///< form parts up to the file's content
    QByteArray _epilogue; ///< closing boundary after the file's content
    QString _fileName;
    QFile _file;
    QPointer<QTcpSocket> _socket;
    QPointer<UploadConnections> _pool;
    bool _reused = false; ///< the connection came from the pool (and no retry happened yet)
    bool _peerCloses = false; ///< the answer said the connection ends with it
    bool _heard = false; ///< a byte of an answer arrived
    int _spareDescriptor = -1; ///< see keepDescriptor()

    qint64 _fileLeft = 0;
    qint64 _headSize = 0; ///< request line and headers, not counted as progress
    qint64 _written = 0;
    qint64 _lastReported = -1;
    bool _epilogueQueued = false;
    QByteArray _chunk;

    // Response parsing.
    enum class Stage { head, body, chunkSize, chunkData, chunkTrailer, done };
    Stage _stage = Stage::head;
    QByteArray _in;
    qint64 _remaining = -1; ///< body or chunk bytes still to come; -1: until the connection closes
    int _status = 0;
    QByteArray _body;

    bool _finished = false;
    QNetworkReply::NetworkError _error = QNetworkReply::NoError;
    QString _errorString;
};
