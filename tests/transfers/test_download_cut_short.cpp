// A download whose answer ends before the length it gave (the peer closed the
// connection mid-file) is a failure, never a finished file: the bytes that came
// stay in the partial file, and the next attempt continues from there.
#include "support/http_fixture.h"
#include "support/wait_until.h"
#include "transfers/download_facility.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

class TestDownloadCutShort : public QObject
{
    Q_OBJECT
    QByteArray content;

    /// Answers "bytes=N-" ranges; the first answer is cut short as `cut` says.
    HttpFixture::Handler peer(FixtureResponse::Kind cut, qsizetype sent) const
    {
        auto first = std::make_shared<bool>(true);
        return [this, first, cut, sent](const FixtureRequest &req) {
            FixtureResponse r{200, content, "application/octet-stream"};
            r.answerRange(req, content);
            if (std::exchange(*first, false)) {
                r.kind = cut;
                r.sentBytes = sent;
            }
            return r;
        };
    }

private Q_SLOTS:
    void initTestCase()
    {
        content.resize(3 << 20);
        QRandomGenerator gen(7);
        gen.fillRange(reinterpret_cast<quint32 *>(content.data()), content.size() / 4);
    }

    void cutShortFailsAndTheRetryContinues_data()
    {
        QTest::addColumn<qsizetype>("partial");
        QTest::addColumn<FixtureResponse::Kind>("cut");
        QTest::addColumn<qsizetype>("sent");
        // A body without a length ends with the connection (HTTP says so); only a
        // range answer then tells by its Content-Range how long it should have been.
        QTest::newRow("whole file, length given") << qsizetype(0) << FixtureResponse::Kind::cutShort << qsizetype(1 << 20);
        QTest::newRow("range, length given") << qsizetype(1 << 20) << FixtureResponse::Kind::cutShort << qsizetype(512 << 10);
        QTest::newRow("range, no length") << qsizetype(1 << 20) << FixtureResponse::Kind::cutShortNoLength << qsizetype(512 << 10);
        QTest::newRow("range, a few bytes") << qsizetype(100) << FixtureResponse::Kind::cutShortNoLength << qsizetype(10);
    }
    void cutShortFailsAndTheRetryContinues()
    {
        QFETCH(qsizetype, partial);
        QFETCH(FixtureResponse::Kind, cut);
        QFETCH(qsizetype, sent);
        QTemporaryDir dir;
        const QString dest = dir.filePath(QStringLiteral("file.bin"));
        const QString partialPath = dest + QStringLiteral(".partial");
        if (partial > 0) {
            QFile f(partialPath);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content.left(partial));
        }
        HttpFixture fixture(peer(cut, sent));
        DownloadFacility facility;
        DownloadTask *task = facility.add(fixture.url() + QStringLiteral("/file.bin"), dest);
        const auto ended = [&] {
            return task->status() == DownloadTask::Status::completed || task->status() == DownloadTask::Status::failed;
        };
        QVERIFY(waitUntil(ended));
        QCOMPARE(task->status(), DownloadTask::Status::failed);
        QVERIFY(!QFile::exists(dest));
        QCOMPARE(QFileInfo(partialPath).size(), partial + sent);

        facility.resume(task->address());
        QVERIFY(waitUntil(ended));
        QCOMPARE(task->status(), DownloadTask::Status::completed);
        QFile f(dest);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll() == content);
        // The retry asks for the rest. (Qt itself may have sent the first request once
        // more when it saw the close early; that answer goes nowhere.)
        QVERIFY(fixture.requests().size() >= 2);
        QCOMPARE(fixture.requests().last().headers.value("range"), "bytes=" + QByteArray::number(partial + sent) + '-');
    }
};

QTEST_GUILESS_MAIN(TestDownloadCutShort)
#include "test_download_cut_short.moc"
