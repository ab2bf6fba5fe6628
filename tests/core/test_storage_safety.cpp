// Local storage against what others, or an earlier killed run, left in its folders:
// a planted per-user temporary folder and the temporary files of cut-short writes.
#include "core/local_storage.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Uses lstat, so a symlink is reported itself and not its target. The mask drops the file type but
// keeps the setuid, setgid and sticky bits, so comparing with 0700 also rules those out. A path
// that cannot be read gives 0.
mode_t modeOf(const QString &path)
{
    struct stat st{};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

void touch(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("x");
}

} // namespace

class TestStorageSafety : public QObject
{
    Q_OBJECT
    QTemporaryDir home;

    // The folder that init() should prefer, for example tmp/abrinak-1000 for user id 1000.
    // Comparing it with the path really used shows whether a planted one was accepted.
    QString wanted() const
    {
        return home.filePath(QStringLiteral("tmp/abrinak-%1").arg(::getuid()));
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
        qputenv("TMPDIR", home.filePath(QStringLiteral("tmp")).toUtf8());
        QStandardPaths::setTestModeEnabled(false);
    }

    void temporaryFolder_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::addColumn<bool>("used");
        // With true the storage must end up at wanted(), with false at some other path still under
        // tmp.
        QTest::newRow("nothing there") << QString() << true;
        QTest::newRow("own folder, readable by others") << QStringLiteral("own 0755") << true;
        QTest::newRow("symlink to another folder") << QStringLiteral("symlink") << false;
        QTest::newRow("own folder, writable by others") << QStringLiteral("own 0777") << false;
        QTest::newRow("a file") << QStringLiteral("file") << false;
        // Giving a folder to another user needs root, so the row exists only then.
        if (::geteuid() == 0)
            QTest::newRow("another user's folder") << QStringLiteral("other user") << false;
    }

    void temporaryFolder()
    {
        QFETCH(QString, planted);
        QFETCH(bool, used);
        // Each row starts from an empty tmp and a fresh target, or the folder made for the
        // previous row would decide the result of this one.
        QDir(home.filePath(QStringLiteral("tmp"))).removeRecursively();
        QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("tmp"))));
        const QString target = home.filePath(QStringLiteral("target"));
        QDir(target).removeRecursively();
        QVERIFY(QDir().mkpath(target));
        ::chmod(QFile::encodeName(target).constData(), 0755);
        // A witness file: if the storage followed the symlink, deleteContents() would remove it.
        touch(target + QStringLiteral("/keep"));

        const QByteArray w = QFile::encodeName(wanted());
        if (planted == QLatin1String("symlink")) {
            QVERIFY(QFile::link(target, wanted()));
        } else if (planted.startsWith(QLatin1String("own"))) {
            // The mode given to mkdir is cut by the umask, but chmod is not. With a umask of 022,
            // asking mkdir for 0777 would give 0755, and the writable row would test the wrong
            // case.
            QVERIFY(::mkdir(w.constData(), 0700) == 0);
            ::chmod(w.constData(), planted.endsWith(QLatin1String("0777")) ? 0777 : 0755);
        } else if (planted == QLatin1String("file")) {
            touch(wanted());
        } else if (planted == QLatin1String("other user")) {
            QVERIFY(::mkdir(w.constData(), 0700) == 0);
            QVERIFY(::chown(w.constData(), 65534, 65534) == 0);
        }

        LocalStorage storage;
        storage.init();
        const QString t = storage.temporary.path();
        QCOMPARE(t == wanted(), used);
        const QFileInfo info(t);
        // These checks hold for the preferred folder and for the substitute alike: a real
        // directory, owned by the running user, with mode exactly 0700. The row planted with 0755
        // therefore also proves that an accepted folder is tightened.
        QVERIFY(info.isDir());
        QVERIFY(!info.isSymLink());
        QCOMPARE(info.ownerId(), uint(::geteuid()));
        QCOMPARE(modeOf(t), mode_t(0700));
        QVERIFY(t.startsWith(home.filePath(QStringLiteral("tmp/"))));

        // Nothing that was planted is changed or emptied through the app's folder.
        storage.temporary.scopedToUser(42).put(QStringLiteral("a"), QStringLiteral("1"));
        storage.temporary.deleteContents();
        // A chmod made through the symlink would show up here as 0700.
        QCOMPARE(modeOf(target), mode_t(0755));
        QVERIFY(QFile::exists(target + QStringLiteral("/keep")));
        if (planted == QLatin1String("symlink"))
            QVERIFY(QFileInfo(wanted()).isSymLink());
    }

    void leftoversOfWholeFileWritesAreRemovedAtStart()
    {
        // The first storage only creates the permanent folder and reveals its path. The files are
        // planted afterwards, and the second init() has to find them as a new start would.
        LocalStorage first;
        first.init();
        const QString p = first.permanent.path();
        // The shape to remove is a JSON file name followed by a dot and exactly six letters or
        // digits.
        const QStringList leftovers{QStringLiteral("transfer-queue.json.AbCdEf"), QStringLiteral("currentUser.json.qWeRtY"),
                                    QStringLiteral("fa.json.ZzZzZz"), QStringLiteral("zh-Hant_TW.json.a1B2c3")};
        // Near misses that must stay: the real files, another extension, a further suffix, four or
        // seven characters instead of six, and a space in the name. The last one has the right
        // shape but lies in a subfolder, so the clean-up must not descend.
        const QStringList others{QStringLiteral("transfer-queue.json"), QStringLiteral("currentUser.json"),
                                 QStringLiteral("offlined_entries.sql"), QStringLiteral("offlined_entries.sql-journal"),
                                 QStringLiteral("notes.txt.AbCdEf"), QStringLiteral("transfer-queue.json.AbCdEf.partial"),
                                 QStringLiteral("transfer-queue.json.AbCd"), QStringLiteral("fa.json.AbCdEfG"),
                                 QStringLiteral("my file.json.AbCdEf"), QStringLiteral("offlined-files/fa.json.AbCdEf")};
        QVERIFY(QDir().mkpath(p + QStringLiteral("/offlined-files")));
        for (const QString &name : leftovers + others)
            touch(p + QLatin1Char('/') + name);
        // A folder and a link with a leftover's name are not the app's files either.
        QVERIFY(QDir().mkpath(p + QStringLiteral("/currentUser.json.Folder")));
        const QString outside = home.filePath(QStringLiteral("outside"));
        touch(outside);
        QVERIFY(QFile::link(outside, p + QStringLiteral("/fa.json.LinkEd")));

        LocalStorage again;
        again.init();
        for (const QString &name : leftovers)
            QVERIFY2(!QFile::exists(p + QLatin1Char('/') + name), qPrintable(name));
        for (const QString &name : others)
            QVERIFY2(QFile::exists(p + QLatin1Char('/') + name), qPrintable(name));
        // "Folder" and "LinkEd" are six letters each, so the name alone would match and only the
        // kind of entry keeps them.
        QVERIFY(QFileInfo(p + QStringLiteral("/currentUser.json.Folder")).isDir());
        QVERIFY(QFileInfo(p + QStringLiteral("/fa.json.LinkEd")).isSymLink());
        QVERIFY(QFile::exists(outside));
    }
};

QTEST_GUILESS_MAIN(TestStorageSafety)
#include "test_storage_safety.moc"
