// How an upload request reads the server's answer: a refusal sent before the
// body is complete, an answer in chunked encoding, no server at all, and none
// before the manager goes away.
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
