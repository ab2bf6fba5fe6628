// The upload fingerprint, progress values, safe destinations and the stored form of transfers.
#include "transfers/download_destination.h"
#include "transfers/file_transfer.h"
#include "transfers/file_upload.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Checks the plain value types behind transfers: upload fingerprints, slugs, MIME guesses,
// progress arithmetic, status parsing, safe destinations and stored JSON. No server, queue or
// event loop wait is involved; each slot builds its values and compares them with literals. The
// slots share only a temporary folder, which the file helper fills and which goes away with the
// test object. Qt Test feeds a slot from the function of the same name ending in _data, running it
// once per row.
class TestTransferRecords : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;

    // Writes size bytes of 'x'. The data is flushed when f is destroyed on return, so a caller
    // reading the size sees the full count.
    QString file(const QString &name, qint64 size)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(size, 'x'));
        return path;
    }

private Q_SLOTS:
    void fingerprint()
    {
        const QString path = file(QStringLiteral("report 2024 final.pdf"), 1234);
        const FileUpload upload(path, std::nullopt);
        QCOMPARE(upload.fileName(), QStringLiteral("report 2024 final.pdf"));
        QCOMPARE(upload.sizeBytes(), 1234);
        // The fingerprint is Base64 over four parts joined by '|': a fixed prefix, the slug of the
        // name, the MIME type and the size. Changing any part changes the fingerprint of the same
        // file.
        QCOMPARE(QByteArray::fromBase64(upload.fingerprint()->toLatin1()),
                 QByteArray("zu-upload|report-2024-finalpdf|application/pdf|1234"));
        // A missing file gets no fingerprint and size 0.
        const FileUpload gone(dir.filePath(QStringLiteral("missing.txt")), QStringLiteral("7"));
        QVERIFY(!gone.fingerprint());
        QCOMPARE(gone.sizeBytes(), 0);
        QCOMPARE(QString::fromStdString(gone.toJson().dump()),
                 QStringLiteral(R"({"path":"%1","parentId":"7"})").arg(dir.filePath(QStringLiteral("missing.txt"))));
    }

    void slug_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("slug");
        // Outer spaces are trimmed, each inner run of whitespace becomes one hyphen, and the dot
        // is dropped.
        QTest::newRow("spaces") << QStringLiteral("  My  File\tName.TXT ") << QStringLiteral("my-file-nametxt");
        QTest::newRow("latin marks") << QStringLiteral("Crème Brûlée & Æon.doc") << QStringLiteral("creme-brulee-and-aeondoc");
        // Persian letters and the Persian digit vanish; the underscore, the hyphen from the space
        // and the ASCII "2pdf" remain.
        QTest::newRow("persian") << QStringLiteral("گزارش_۱ 2.pdf") << QStringLiteral("_-2pdf");
        QTest::newRow("kept") << QStringLiteral("a_b-c") << QStringLiteral("a_b-c");
    }
    void slug()
    {
        QFETCH(QString, name);
        QFETCH(QString, slug);
        QCOMPARE(slugify(name), slug);
    }

    void unknownMime()
    {
        // An unknown extension gives the text "null", not an empty string.
        QCOMPARE(uploadMimeType(QStringLiteral("/x/file.zzqq9")), QStringLiteral("null"));
        QCOMPARE(uploadMimeType(QStringLiteral("/x/photo.PNG")), QStringLiteral("image/png"));
    }

    void progress()
    {
        // 33 percent of 1000 bytes is 330 sent, so 670 are left.
        const TransferProgress p = TransferProgress::of(1000, 33);
        QCOMPARE(p, TransferProgress(33, 670));
        // With no percentage known, nothing counts as sent.
        QCOMPARE(TransferProgress::of(999, std::nullopt), TransferProgress(0, 999));
        QCOMPARE(TransferProgress::of(7, 100).bytesLeft, 0);
        QCOMPARE(qHash(TransferProgress(3, 4)), qHash(3) ^ qHash(Q_INT64_C(4)));
    }

    void statusNames()
    {
        QCOMPARE(transferStatusFromValue(QStringLiteral("paused")), TransferQueueStatus::paused);
        QCOMPARE(transferStatusFromValue(QStringLiteral("error")), TransferQueueStatus::error);
        QCOMPARE(transferStatusFromValue(QStringLiteral("completed")), TransferQueueStatus::completed);
        // Matching is case-sensitive, and an unrecognised or absent value falls back to
        // inProgress.
        QCOMPARE(transferStatusFromValue(QStringLiteral("Paused")), TransferQueueStatus::inProgress);
        QCOMPARE(transferStatusFromValue(std::nullopt), TransferQueueStatus::inProgress);
    }

    void safeNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("safe");
        QTest::newRow("plain") << QStringLiteral("گزارش.pdf") << QStringLiteral("گزارش.pdf");
        QTest::newRow("parent") << QStringLiteral("../../.bashrc") << QStringLiteral(".bashrc");
        // Separators are removed rather than cut at, so the letters before them survive.
        QTest::newRow("separators") << QStringLiteral("a/b\\c.txt") << QStringLiteral("abc.txt");
        // U+202E makes the text after it display right to left, so this name would read as
        // "evilexe.jpg" while really ending in .exe.
        QTest::newRow("direction controls") << QStringLiteral("evil\u202Egpj.exe\u2066") << QStringLiteral("evilgpj.exe");
        QTest::newRow("only dots") << QStringLiteral("..") << QStringLiteral("download");
        QTest::newRow("empty") << QString() << QStringLiteral("download");
    }
    void safeNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, safe);
        QCOMPARE(safeFileName(name), safe);
        const QString dest = safeDestination(dir.path(), name);
        // The parent of the result must be the folder itself, so no name may climb out of it or
        // add a subfolder.
        QCOMPARE(QFileInfo(dest).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
    }

    void storedForms()
    {
        FileUpload upload(file(QStringLiteral("a.txt"), 10), std::nullopt);
        // A fixed key keeps the expected JSON predictable.
        UploadTransfer up(upload, QStringLiteral("k1"));
        up.taskId = QStringLiteral("123");
        // The upload's key follows the members every stored queue has.
        QCOMPARE(QString::fromStdString(up.toJson().dump()),
                 QStringLiteral(R"({"fileEntry":null,"progress":{"percentage":0,"bytesLeft":10},"status":"inProgress",)"
                                R"("fingerprint":"%1","taskId":"123","backednError":null,"fileUpload":{"path":"%2",)"
                                R"("parentId":null},"type":"upload","uploadKey":"k1"})")
                     .arg(*upload.fingerprint(), upload.path()));
        // A new upload gets a key of its own.
        QVERIFY(UploadTransfer(upload).uploadKey != UploadTransfer(upload).uploadKey);

        auto entry = std::make_shared<FileEntry>();
        entry->fileSize = 50;
        entry->name = QStringLiteral("e");
        DownloadTransfer down(entry, downloadKey(QStringLiteral("/d/e")), QStringLiteral("/d/e"), FileTransferType::offline);
        // A download's task id is not stored: the JSON holds null even though one is set here. An
        // upload's is kept.
        down.taskId = QStringLiteral("ignored");
        down.backednError = BackendError(QStringLiteral("File download failed"));
        const Json j = down.toJson();
        QList<std::string> keys;
        for (auto it = j.begin(); it != j.end(); ++it)
            keys.append(it.key());
        // Comparing the whole list catches a missing, extra or moved member. The order is not
        // alphabetical, so Json has to keep insertion order.
        QCOMPARE(keys, (QList<std::string>{"fileEntry", "progress", "status", "fingerprint", "taskId", "backednError",
                                           "destination", "type"}));
        QVERIFY(j["taskId"].is_null());
        QCOMPARE(j["type"].get<std::string>(), std::string("offline"));
        // Base64 of "/d/e": a download's fingerprint is derived from its destination path.
        QCOMPARE(j["fingerprint"].get<std::string>(), std::string("L2QvZQ=="));
        QCOMPARE(j["backednError"]["message"].get<std::string>(), std::string("File download failed"));
    }
};

QTEST_GUILESS_MAIN(TestTransferRecords)
#include "test_transfer_records.moc"
