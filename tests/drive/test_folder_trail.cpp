// A folder's breadcrumbs as a table: the parents its path names that the cache
// holds without a gap, under the user's own files or what is shared, and paths a
// hostile backend may send.
#include "core/text_helpers.h"
#include "drive/folder_trail.h"

#include <QHash>
#include <QTest>

using folder_trail::Crumb;

// Checks how a folder's path becomes a breadcrumb trail. Every row builds a small cache of folders
// and the shown folder 4, asks trailOf for the trail, and compares it in a compact written form.
// The path comes from the backend and is not relied on: parents appear only if the cache holds
// them in an unbroken run up from the shown folder, and a malformed path gives none.
class TestFolderTrail : public QObject
{
    Q_OBJECT

    static FileEntryPtr folder(qint64 id, const QString &path, std::optional<qint64> owner = 7)
    {
        auto e = std::make_shared<FileEntry>();
        e->id = id;
        e->name = QStringLiteral("f%1").arg(id);
        e->type = QStringLiteral("folder");
        e->path = path;
        // Without an owner the entry gets no users at all. The default 7 is the user the trails
        // are made for.
        if (owner) {
            FileEntryUser u;
            u.id = owner;
            u.ownsEntry = true;
            e->users = {u};
        }
        return e;
    }
    /// "r 1 2 3" for root, folders 1, 2, 3; "s" for shared.
    static QString written(const QList<Crumb> &trail)
    {
        // Only kinds and ids are written out; the names are compared separately in the test.
        QStringList parts;
        for (const Crumb &c : trail)
            parts.append(c.kind == Crumb::root ? QStringLiteral("r") : c.kind == Crumb::shared ? QStringLiteral("s")
                                                                                               : QString::number(c.id));
        return parts.join(QLatin1Char(' '));
    }

private Q_SLOTS:
    void trails_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QList<qint64>>("cached");
        QTest::addColumn<qint64>("owner");
        QTest::addColumn<QString>("expected");
        const QList<qint64> all{1, 2, 3};
        QTest::newRow("every parent known") << "1/2/3/4" << all << qint64(7) << "r 1 2 3 4";
        QTest::newRow("at the top of the drive") << "4" << all << qint64(7) << "r 4";
        // The walk goes upward from the shown folder and stops at the first parent the cache
        // lacks, here 1.
        QTest::newRow("the top parent not yet known") << "1/2/3/4" << QList<qint64>{2, 3} << qint64(7) << "r 2 3 4";
        // 1 is cached but 2 is not, so 1 is left out too; showing it would make 3 look like its
        // direct child.
        QTest::newRow("a gap: nothing above it") << "1/2/3/4" << QList<qint64>{1, 3} << qint64(7) << "r 3 4";
        QTest::newRow("another's folder sits under shared") << "1/2/3/4" << QList<qint64>{3} << qint64(9) << "s 3 4";
        QTest::newRow("a path without its own id") << "1/2/3" << all << qint64(7) << "r 1 2 3 4";
        QTest::newRow("a part that is no id: no parents") << "1/x/3/4" << all << qint64(7) << "r 4";
        QTest::newRow("a negative id: no parents") << "1/-2/3/4" << all << qint64(7) << "r 4";
        // One part more than maxDepth, so this path is just over the limit and all its parents are
        // dropped.
        QStringList deep;
        for (int i = 1; i <= folder_trail::maxDepth + 1; ++i)
            deep.append(QString::number(i));
        QTest::newRow("deeper than any real tree: no parents") << deep.join(QLatin1Char('/')) << all << qint64(7)
                                                               << "r 4";
    }
    void trails()
    {
        QFETCH(QString, path);
        QFETCH(QList<qint64>, cached);
        QFETCH(qint64, owner);
        QFETCH(QString, expected);
        // Cached parents all belong to user 7, even in the row owned by 9, so it is the shown
        // folder's owner that picks root or shared.
        QHash<qint64, FileEntryPtr> cache;
        for (qint64 id : cached)
            cache.insert(id, folder(id, QString()));
        const FileEntryPtr shown = folder(4, path, owner);
        // value() gives a null pointer for an id not in the hash, which is how the lookup says
        // that a parent is unknown.
        const QList<Crumb> trail = folder_trail::trailOf(*shown, [&](qint64 id) { return cache.value(id); }, 7);
        QCOMPARE(written(trail), expected);
        // Names as shown: outside names isolated; the tops translated.
        QCOMPARE(trail.last().name, displayName(QStringLiteral("f4")));
        QCOMPARE(trail.first().name, owner == 7 ? QStringLiteral("فایل ها") : QStringLiteral("اشتراک گذاری"));
    }
};

QTEST_GUILESS_MAIN(TestFolderTrail)
#include "test_folder_trail.moc"
