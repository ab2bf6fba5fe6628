// How an upload request reads the server's answer: a refusal sent before the
// body is complete, an answer in chunked encoding, no server at all, and none
// before the manager goes away; connections kept for the next upload.
#include "transfers/support_transfers.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace {

struct Outcome
{
    QList<UploadTaskStatus> statuses;
    std::optional<BackendError> error;
    FileEntryPtr entry;
    [[nodiscard]] bool ended() const
    {
        return !statuses.isEmpty() && statuses.last() != UploadTaskStatus::running;
    }
};

UploadCallback recordInto(Outcome *out)
{
    return [out](UploadTaskStatus s, std::optional<int>, const QString &, FileEntryPtr e,
                 const std::optional<BackendError> &error) {
        out->statuses.append(s);
        out->entry = std::move(e);
        out->error = error;
    };
}

QString sparseFile(const QTemporaryDir &dir, const QString &name, qint64 size)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.resize(size);
    return path;
}

/// A server that reads whole requests (heads with a length) and answers each, in one of
/// three ways: keeping the connection, saying it closes it, or keeping it for one request
/// only and closing it when the next one starts (a server that ended an idle connection
/// just as the client used it again).
class AnsweringServer : public QObject
{
public:
    enum class Mode { keeps, saysClose, dropsTheSecond };
    explicit AnsweringServer(Mode mode)
        : mode(mode)
    {
        listening = server.listen(QHostAddress::LocalHost);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *peer = server.nextPendingConnection()) {
                ++connections;
                auto in = std::make_shared<QByteArray>();
                auto served = std::make_shared<int>(0);
                connect(peer, &QTcpSocket::readyRead, peer, [this, peer, in, served] {
                    *in += peer->readAll();
                    for (;;) {
                        if (*served == 1 && this->mode == Mode::dropsTheSecond && !in->isEmpty()) {
                            peer->abort();
                            return;
                        }
                        const qsizetype end = in->indexOf("\r\n\r\n");
                        if (end < 0)
                            return;
                        const qsizetype at = in->indexOf("Content-Length: ");
                        const qsizetype length = in->mid(at + 16, in->indexOf("\r\n", at) - at - 16).toLongLong();
                        if (in->size() < end + 4 + length)
                            return;
                        bodies.append(in->mid(end + 4, length));
                        heads.append(in->left(end));
                        in->remove(0, end + 4 + length);
                        ++*served;
                        const QByteArray answer = "{\"fileEntry\":null}";
                        peer->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                                    + QByteArray::number(answer.size()) + "\r\n"
                                    + (this->mode == Mode::saysClose ? "Connection: close\r\n" : "") + "\r\n"
                                    + answer);
                        if (this->mode == Mode::saysClose)
                            peer->disconnectFromHost();
                    }
                });
            }
        });
    }
    [[nodiscard]] QString address() const { return QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()); }

    Mode mode;
    QTcpServer server;
    bool listening = false;
    int connections = 0;
    QList<QByteArray> heads;
    QList<QByteArray> bodies;
};

} // namespace

class TestUploadAnswers : public QObject
{
    Q_OBJECT
    // Uploads above 4 MiB are refused with 413.
    TransferRig rig{{QStringLiteral("--max-upload-bytes"), QString::number(4 << 20)}};

private Q_SLOTS:
    void initTestCase() { QVERIFY(rig.start()); }

    void backendRefusesLargeFileBeforeReadingIt()
    {
        // Far above the limit the backend answers 413 from the headers and
        // closes the connection without reading the body.
        UploadManager uploads(rig.api.get());
        Outcome out;
        uploads.enqueue(FileUpload(sparseFile(rig.work, QStringLiteral("huge.bin"), qint64(2) << 30), std::nullopt),
                        recordInto(&out));
        QVERIFY(waitUntil([&] { return out.ended(); }, 30000));
        QCOMPARE(out.statuses.last(), UploadTaskStatus::failed);
        QCOMPARE(out.error->status, 413);
        QVERIFY(!out.error->noInternet);
        QCOMPARE(out.error->message, UploadManager::fileTooLargeMessage());
    }

    void answerBeforeBodyEnds_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("413 chunked")
            << QByteArray("HTTP/1.1 413 Payload Too Large\r\nContent-Type: application/json\r\n"
                          "Transfer-Encoding: chunked\r\n\r\n"
                          "d\r\n{\"message\":\"x\r\n2\r\n\"}\r\n0\r\n\r\n")
            << 413 << UploadManager::fileTooLargeMessage();
        QTest::newRow("500 chunked in pieces, with extension and trailer")
            << QByteArray("HTTP/1.1 500 Internal Server Error\r\ntransfer-encoding: Chunked\r\n\r\n"
                          "b;x=1\r\n{\"message\":\r\n7\r\n\"disk f\r\n5\r\null\"}\r\n0\r\nX-T: 1\r\n\r\n")
            << 500 << QStringLiteral("disk full");
        QTest::newRow("401 with length, after an interim answer")
            << QByteArray("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 401 Unauthorized\r\nContent-Length: 27\r\n\r\n"
                          "{\"message\":\"Signed out.\"}\r\n")
            << 401 << QStringLiteral("Signed out.");
        QTest::newRow("200 whose body is not an answer")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 8\r\n\r\n{\"fileEn")
            << 500 << BackendError::unknownMessage;
    }

    void answerBeforeBodyEnds()
    {
        // A server that answers after the request's headers and then reads nothing
        // more, while the client still has most of the body to send.
        QFETCH(QByteArray, answer);
        QFETCH(int, status);
        QFETCH(QString, message);
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QByteArray head;
        QPointer<QTcpSocket> peer;
        connect(&server, &QTcpServer::newConnection, this, [&] {
            peer = server.nextPendingConnection();
            peer->setReadBufferSize(64 << 10);
            connect(peer, &QTcpSocket::readyRead, peer, [&] {
                if (head.contains("\r\n\r\n"))
                    return;
                head += peer->read(64 << 10);
                if (head.contains("\r\n\r\n"))
                    peer->write(answer);
            });
        });
        AppHttpClient client(QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()), QStringLiteral("v1"));
        client.setAccessToken(QStringLiteral("tok"));
        FileEntriesApi api(&client, &rig.storage);
        UploadManager uploads(&api);
        Outcome out;
        const QString taskId = uploads.enqueue(
            FileUpload(sparseFile(rig.work, QStringLiteral("early.bin"), qint64(256) << 20), QStringLiteral("5")),
            recordInto(&out));
        QVERIFY(waitUntil([&] { return out.ended(); }, 30000));
        QCOMPARE(out.statuses.last(), UploadTaskStatus::failed);
        QCOMPARE(out.error->status, status);
        QCOMPARE(out.error->message, message);
        QVERIFY(!uploads.isRunning(taskId));
        QVERIFY(head.startsWith("POST /api/v1/uploads HTTP/1.1\r\n"));
        QVERIFY(head.contains("\r\nAuthorization: Bearer tok\r\n"));
        QVERIFY(head.contains("\r\nContent-Type: multipart/form-data; boundary="));
    }

    void endingTheManagerEndsItsUploads()
    {
        // A server that reads the whole request and never answers.
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QByteArray received;
        connect(&server, &QTcpServer::newConnection, this, [&] {
            QTcpSocket *peer = server.nextPendingConnection();
            connect(peer, &QTcpSocket::readyRead, peer, [&, peer] { received += peer->readAll(); });
        });
        AppHttpClient client(QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()), QStringLiteral("v1"));
        FileEntriesApi api(&client, &rig.storage);
        auto uploads = std::make_unique<UploadManager>(&api);
        Outcome out;
        // Held by the callback, so by the task's frame too: once the manager is gone
        // only this one may remain, or the task is still suspended.
        const auto frameProbe = std::make_shared<int>(0);
        UploadCallback record = recordInto(&out);
        uploads->enqueue(FileUpload(sparseFile(rig.work, QStringLiteral("unanswered.bin"), 1000), std::nullopt),
                         [record, frameProbe](auto... args) { record(args...); });
        QVERIFY(waitUntil([&] { return received.endsWith("--\r\n"); }, 30000));

        uploads.reset();
        QCOMPARE(frameProbe.use_count(), 1);
        // Ended without a report: the manager's end is nobody's failure.
        QVERIFY(!out.statuses.isEmpty());
        QVERIFY(!out.ended());
        QVERIFY(!out.error);
    }

    void connectionsAreKeptForTheNextUpload_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("connections");
        QTest::newRow("kept: one connection for all") << int(AnsweringServer::Mode::keeps) << 1;
        QTest::newRow("the server says it closes: one each") << int(AnsweringServer::Mode::saysClose) << 3;
        // Uploads 2 and 3 find their kept connection closed, and go again on a new one.
        QTest::newRow("closed as it was used again: sent again") << int(AnsweringServer::Mode::dropsTheSecond) << 3;
    }

    void connectionsAreKeptForTheNextUpload()
    {
        QFETCH(int, mode);
        QFETCH(int, connections);
        AnsweringServer server{AnsweringServer::Mode(mode)};
        QVERIFY(server.listening);
        AppHttpClient client(server.address(), QStringLiteral("v1"));
        FileEntriesApi api(&client, &rig.storage);
        UploadManager uploads(&api);
        QList<QByteArray> contents;
        for (int i = 0; i < 3; ++i) {
            const QString path = rig.work.filePath(QStringLiteral("kept-%1-%2.bin").arg(mode).arg(i));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            contents.append(QByteArray(1000 + i, char('a' + i)));
            f.write(contents.last());
            f.close();
            Outcome out;
            uploads.enqueue(FileUpload(path, std::nullopt), recordInto(&out));
            QVERIFY(waitUntil([&] { return out.ended(); }, 10000));
            QCOMPARE(out.statuses.last(), UploadTaskStatus::complete);
        }
        QCOMPARE(server.connections, connections);
        // Each file arrived whole, once.
        QCOMPARE(server.bodies.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QVERIFY(server.bodies.at(i).contains(contents.at(i)));
            QVERIFY(server.bodies.at(i).endsWith("--\r\n"));
            QVERIFY(!server.heads.at(i).contains("Connection: close"));
        }
    }

    void unreadableFileFails()
    {
        // A folder where the file was: it fails at once, it is not left running.
        UploadManager uploads(rig.api.get());
        Outcome out;
        const QString folder = rig.work.filePath(QStringLiteral("not-a-file"));
        QVERIFY(QDir().mkpath(folder));
        uploads.enqueue(FileUpload(folder, std::nullopt), recordInto(&out));
        QVERIFY(waitUntil([&] { return out.ended(); }, 5000));
        QCOMPARE(out.statuses.last(), UploadTaskStatus::failed);
        QCOMPARE(out.error->message, UploadManager::unreadableFileMessage());
    }

    void noServerIsNoInternet()
    {
        QTcpServer probe; // a port that was free a moment ago and has no listener now
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();
        AppHttpClient client(QStringLiteral("http://127.0.0.1:%1").arg(port), QStringLiteral("v1"));
        FileEntriesApi api(&client, &rig.storage);
        UploadManager uploads(&api);
        Outcome out;
        uploads.enqueue(FileUpload(sparseFile(rig.work, QStringLiteral("small.bin"), 1000), std::nullopt),
                        recordInto(&out));
        QVERIFY(waitUntil([&] { return out.ended(); }, 30000));
        QCOMPARE(out.statuses.last(), UploadTaskStatus::failed);
        QVERIFY(out.error->noInternet);
        QCOMPARE(out.error->message, BackendError::noInternetMessage);
    }
};

QTEST_GUILESS_MAIN(TestUploadAnswers)
#include "test_upload_answers.moc"
