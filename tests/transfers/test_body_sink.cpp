// The download body writer: chunks reach the file whole and in order from its
// worker thread, and a failing disk is reported instead of passing for a file.
#include "transfers/body_sink.h"

#include <QAtomicInt>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestBodySink : public QObject
{
    Q_OBJECT
    QThreadPool pool;

private Q_SLOTS:
    void initTestCase() { pool.setMaxThreadCount(1); }

    void chunksArriveInOrder()
    {
        QTemporaryDir dir;
        QAtomicInt drained;
        BodySink sink(&pool, [&drained] { drained.fetchAndAddRelaxed(1); });
        QVERIFY(sink.open(dir.filePath(QStringLiteral("body"))));
        QByteArray expected;
        for (int i = 0; i < 200; ++i) {
            const QByteArray chunk = QByteArray::number(i).repeated(1000 + i);
            expected += chunk;
            sink.write(chunk);
        }
        QCOMPARE(sink.received(), qint64(expected.size()));
        QVERIFY(sink.close());
        QCOMPARE(sink.pending(), qint64(0));
        QCOMPARE(drained.loadRelaxed(), 200);
        QFile f(dir.filePath(QStringLiteral("body")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), expected);
        // Opened again, the file starts empty.
        QVERIFY(sink.open(dir.filePath(QStringLiteral("body"))));
        sink.write("x");
        QVERIFY(sink.close());
        QCOMPARE(QFileInfo(dir.filePath(QStringLiteral("body"))).size(), 1);
    }

    void aFullDiskFails()
    {
        if (!QFileInfo::exists(QStringLiteral("/dev/full")))
            QSKIP("no /dev/full here");
        BodySink sink(&pool, {});
        QVERIFY(sink.open(QStringLiteral("/dev/full")));
        sink.write("x");
        sink.write(QByteArray(1 << 20, 'x'));
        QVERIFY(!sink.close());
        QVERIFY(sink.failed());
        QVERIFY(!sink.errorString().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestBodySink)
#include "test_body_sink.moc"
