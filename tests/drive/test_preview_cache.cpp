// Where the preview keeps its copies: the name rule (hostile names stay inside
// the folder), one folder per entry, a copy of another size is no copy, and the
// thumbnails' offline fallback reads the very file the preview wrote.
#include "core/local_storage.h"
#include "drive/preview_cache.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
// The default size of 3 matches the three bytes written as a copy below. The hash is left unset,
// so a test can set one to stand for other content.
FileEntry entryNamed(qint64 id, const QString &name, const QString &extension, qint64 size = 3)
{
    FileEntry e;
    e.id = id;
    e.name = name;
    e.extension = extension;
    e.fileSize = size;
    e.createdAt = e.updatedAt = QDateTime::currentDateTimeUtc();
    return e;
}
} // namespace

// The name rule is tested without touching any file; the paths and the search for existing copies
// are tested in a temporary folder.
class TestPreviewCache : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void copyName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("copy");
        // Only the part after the last dot is replaced, so "report.final" stays whole.
        QTest::newRow("last extension replaced") << "report.final.pdf" << "pdf" << "report.final.pdf";
        QTest::newRow("extension from the entry") << "photo.jpeg" << "jpg" << "photo.jpg";
        QTest::newRow("parent folders") << "../../etc/passwd" << "txt" << "_..txt";
        // Nothing usable is left of the name, so "file" stands in, and an empty extension adds no
        // dot.
        QTest::newRow("dots only") << ".." << "" << "file";
        // The extension is cleaned too: its slashes become underscores, which leaves one name
        // instead of a path.
        QTest::newRow("extension climbs") << "r.pdf" << "/../../evil" << "r._.._.._evil";
        QTest::newRow("empty") << "" << "" << "file";
    }
    void copyName()
    {
        QFETCH(QString, name);
        QFETCH(QString, extension);
        QFETCH(QString, copy);
        const QString made = PreviewCache::copyName(entryNamed(1, name, extension));
        QCOMPARE(made, copy);
        // This holds for each row whatever its expected text, and covers both kinds of separator.
        QVERIFY(!made.contains(QLatin1Char('/')) && !made.contains(QLatin1Char('\\')));
    }

    void onePathForPreviewAndThumbnail()
    {
        QTemporaryDir dir;
        LocalStorage storage;
        storage.temporary = LocalStorageAdapter(dir.filePath(QStringLiteral("tmp")));
        const PreviewCache cache(storage);
        QCOMPARE(cache.folder(), dir.filePath(QStringLiteral("tmp/open-in-external-cache")));
        const FileEntry a = entryNamed(7, QStringLiteral("same.png"), QStringLiteral("png"));
        const FileEntry b = entryNamed(8, QStringLiteral("same.png"), QStringLiteral("png"));
        QVERIFY(cache.copyPath(a).startsWith(cache.folder() + QStringLiteral("/7/")));
        QVERIFY(cache.copyPath(a).endsWith(QStringLiteral("/same.png")));
        // Two entries may share a name; their ids, 7 and 8, keep the copies in separate folders.
        QVERIFY(cache.copyPath(a) != cache.copyPath(b));
        // Same id and name but another hash: the path changes, so a copy of earlier content is not
        // taken for the new one.
        FileEntry edited = a;
        edited.hash = QStringLiteral("another");
        QVERIFY(cache.copyPath(a) != cache.copyPath(edited));
        QCOMPARE(cache.existingCopy(a), std::nullopt);

        // Opening a file for writing does not create its folder, so the folder is made first.
        QVERIFY(QDir().mkpath(QFileInfo(cache.copyPath(a)).absolutePath()));
        QFile f(cache.copyPath(a));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("abc");
        f.close();
        QCOMPARE(cache.existingCopy(a), std::optional<QString>(cache.copyPath(a)));
        // The other entry has the same name and size, yet the copy just written is not offered for
        // it.
        QCOMPARE(cache.existingCopy(b), std::nullopt);
        // Another size: the file changed since, the copy is not its content.
        FileEntry changed = a;
        changed.fileSize = 4;
        QCOMPARE(cache.existingCopy(changed), std::nullopt);
        // A cache made without a storage finds nothing, although the copy exists on disk.
        QCOMPARE(PreviewCache().existingCopy(a), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestPreviewCache)
#include "test_preview_cache.moc"
