// File downloads must carry the file's own bytes: against a peer that compresses
// whenever the request allows it (and applies ranges to the compressed form, as
// HTTP says), a fresh download and a resumed one both give the file unchanged.
#include "support/http_fixture.h"
#include "transfers/download_facility.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestDownloadEncoding : public QObject
{
    Q_OBJECT
    QByteArray content;

    /// A peer that deflates when allowed and answers "bytes=N-" ranges.
    FixtureResponse answer(const FixtureRequest &req) const
    {
        const QByteArray accepted = req.headers.value("accept-encoding");
        const bool compress = accepted.contains("deflate") || accepted.contains("gzip");
        // qCompress gives a zlib stream after a 4-byte length prefix.
        const QByteArray body = compress ? qCompress(content, 9).mid(4) : content;
        FixtureResponse r{200, body, "application/octet-stream"};
        if (compress)
            r.headers.append(qMakePair(QByteArray("Content-Encoding"), QByteArray("deflate")));
        r.answerRange(req, body);
        return r;
    }

    QByteArray download(HttpFixture &peer, const QString &dest)
    {
        DownloadFacility facility;
        DownloadTask *task = facility.add(peer.url() + QStringLiteral("/file.txt"), dest);
        (void)QTest::qWaitFor([&] {
            return task->status() == DownloadTask::Status::completed || task->status() == DownloadTask::Status::failed;
        }, 10000);
        // This text takes the place of the file's bytes, so the caller's compare fails and shows
        // the reason.
        if (task->status() != DownloadTask::Status::completed)
            return "download did not complete";
        QFile f(dest);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The lines add up to 162890 bytes, so the 50000-byte part used below is a true beginning
        // with much left to fetch.
        for (int i = 0; i < 4000; ++i)
            content += "line " + QByteArray::number(i) + " of a text that compresses well\n";
    }

    void freshAndResumedDownloadsKeepTheBytes_data()
    {
        QTest::addColumn<int>("partialBytes");
        QTest::newRow("fresh") << 0;
        QTest::newRow("resumed") << 50000;
    }
    void freshAndResumedDownloadsKeepTheBytes()
    {
        QFETCH(int, partialBytes);
        QTemporaryDir dir;
        const QString dest = dir.filePath(QStringLiteral("file.txt"));
        if (partialBytes > 0) {
            // The facility looks for an earlier part under this name beside the destination. The
            // file object ends with the block, which flushes and closes the part before the
            // download starts.
            QFile partial(dest + QStringLiteral(".partial"));
            QVERIFY(partial.open(QIODevice::WriteOnly));
            partial.write(content.left(partialBytes));
        }
        HttpFixture peer([this](const FixtureRequest &req) { return answer(req); });
        QCOMPARE(download(peer, dest), content);
        // A single request shows that the result did not come from a second attempt after a bad
        // first one.
        QCOMPARE(peer.requests().size(), 1);
        QCOMPARE(peer.requests().first().headers.value("accept-encoding"), QByteArray("identity"));
        // A fresh download must send no range at all, which reads as an empty value here; the
        // resumed one must send "bytes=50000-".
        QCOMPARE(peer.requests().first().headers.value("range"),
                 partialBytes ? "bytes=" + QByteArray::number(partialBytes) + '-' : QByteArray());
    }
};

QTEST_GUILESS_MAIN(TestDownloadEncoding)
#include "test_download_encoding.moc"
