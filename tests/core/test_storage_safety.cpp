// Local storage against what others, or an earlier killed run, left in its folders:
// a planted per-user temporary folder and the temporary files of cut-short writes.
#include "core/local_storage.h"
#include "core/sql_database.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Permission bits of the path itself: lstat does not follow a link, so a link never shows its
// target's mode. A path that cannot be read gives 0, which fails every comparison with an expected
// mode here. The mask keeps the setuid, setgid and sticky bits, so comparing with 0700 also
// demands that none of those is set.
mode_t modeOf(const QString &path)
{
    struct stat st{};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

// Leaves a file holding the single byte x, cutting off any earlier content. The parent folder must
// exist already, since QFile creates none.
void touch(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("x");
}

} // namespace

// The test slots share one temporary home and the files left in it, so each slot first clears or
// builds the folders it depends on. Planting happens before init(), because the checks and the
// sweeping under test run at that point.
class TestStorageSafety : public QObject
{
    Q_OBJECT
    QTemporaryDir home;

    // The per-user path the app should prefer. For uid 1000 it ends in tmp/abrinak-1000. A planted
    // entry has to sit at exactly this path to stand in the app's way.
    QString wanted() const
    {
        return home.filePath(QStringLiteral("tmp/abrinak-%1").arg(::getuid()));
    }

private Q_SLOTS:
    // Qt Test calls this before the other slots, so both variables are set before the first
    // LocalStorage exists and the real home stays untouched. Test mode must be off, because with
    // it on QStandardPaths ignores XDG_DATA_HOME.
    void initTestCase()
    {
        qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
        qputenv("TMPDIR", home.filePath(QStringLiteral("tmp")).toUtf8());
        QStandardPaths::setTestModeEnabled(false);
    }

    void temporaryFolder_data()
    {
        // The text selects what temporaryFolder() creates at wanted(); the null string of the
        // first row matches no branch and plants nothing. The flag says whether the app should
        // settle on that path or avoid it.
        QTest::addColumn<QString>("planted");
        QTest::addColumn<bool>("used");
        QTest::newRow("nothing there") << QString() << true;
        QTest::newRow("own folder, readable by others") << QStringLiteral("own 0755") << true;
        QTest::newRow("symlink to another folder") << QStringLiteral("symlink") << false;
        QTest::newRow("own folder, writable by others") << QStringLiteral("own 0777") << false;
        QTest::newRow("a file") << QStringLiteral("file") << false;
        // Giving a folder to another user takes root, so this row exists only in a root run.
        if (::geteuid() == 0)
            QTest::newRow("another user's folder") << QStringLiteral("other user") << false;
    }

    void temporaryFolder()
    {
        QFETCH(QString, planted);
        QFETCH(bool, used);
        // Runs for each row, so what the previous row planted or the app created cannot decide
        // this one.
        QDir(home.filePath(QStringLiteral("tmp"))).removeRecursively();
        QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("tmp"))));
        // Lies beside tmp rather than in it, so clearing tmp does not reset it and it is rebuilt
        // separately. Its known mode and one file later show whether anything reached it through
        // the link.
        const QString target = home.filePath(QStringLiteral("target"));
        QDir(target).removeRecursively();
        QVERIFY(QDir().mkpath(target));
        ::chmod(QFile::encodeName(target).constData(), 0755);
        touch(target + QStringLiteral("/keep"));

        const QByteArray w = QFile::encodeName(wanted());
        if (planted == QLatin1String("symlink")) {
            QVERIFY(QFile::link(target, wanted()));
        } else if (planted.startsWith(QLatin1String("own"))) {
            // mkdir is subject to the umask: with 022, asking for 0777 would yield 0755 and turn
            // the rejected row into the accepted one. The chmod afterwards sets the exact mode.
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
        // Checks both directions: an acceptable folder must be used, and an unacceptable one must
        // be avoided. In the second case t is a different path, which still has to pass the checks
        // below.
        QCOMPARE(t == wanted(), used);
        // Every other user of the temporary folder (image cache, local copies,
        // installers) gets the same checked folder.
        QCOMPARE(LocalStorage::temporaryFolder(), t);
        // isDir() and ownerId() look through a link, so a link to an own folder would satisfy
        // both; isSymLink() is what rules it out.
        const QFileInfo info(t);
        QVERIFY(info.isDir());
        QVERIFY(!info.isSymLink());
        QCOMPARE(info.ownerId(), uint(::geteuid()));
        // Holds for the 0755 row too, so a folder that is accepted while readable by others must
        // have been tightened by init().
        QCOMPARE(modeOf(t), mode_t(0700));
        QVERIFY(t.startsWith(home.filePath(QStringLiteral("tmp/"))));

        // Nothing that was planted is changed or emptied through the app's folder.
        storage.temporary.scopedToUser(42).put(QStringLiteral("a"), QStringLiteral("1"));
        storage.temporary.deleteContents();
        // In the symlink row, a tightened mode or a missing keep file would mean the app had
        // worked through the link.
        QCOMPARE(modeOf(target), mode_t(0755));
        QVERIFY(QFile::exists(target + QStringLiteral("/keep")));
        if (planted == QLatin1String("symlink"))
            QVERIFY(QFileInfo(wanted()).isSymLink());
    }

    void privateFolderBesideAPlantedOneIsReusedAndEarlierOnesSwept()
    {
        const QString tmp = home.filePath(QStringLiteral("tmp"));
        QDir(tmp).removeRecursively();
        QVERIFY(QDir().mkpath(tmp));
        const QString target = home.filePath(QStringLiteral("target"));
        QVERIFY(QDir().mkpath(target));
        QVERIFY(QFile::link(target, wanted()));

        // Spares of earlier starts: two of ours, and look-alikes that are not.
        const QStringList ours{wanted() + QStringLiteral("-AAAAAA"), wanted() + QStringLiteral("-bbbbbb")};
        for (const QString &p : ours)
            QVERIFY(::mkdir(QFile::encodeName(p).constData(), 0700) == 0);
        // Makes the second spare non-empty, so sweeping it needs more than a plain rmdir.
        touch(ours.at(1) + QStringLiteral("/old"));
        // Look-alikes that each miss one condition: this one is writable by others, the next is a
        // link, and the last has seven characters after the dash.
        const QString open = wanted() + QStringLiteral("-CCCCCC");
        QVERIFY(::mkdir(QFile::encodeName(open).constData(), 0700) == 0);
        ::chmod(QFile::encodeName(open).constData(), 0777);
        const QString linked = wanted() + QStringLiteral("-DDDDDD");
        QVERIFY(QFile::link(target, linked));
        const QString longer = wanted() + QStringLiteral("-EEEEEEE");
        QVERIFY(::mkdir(QFile::encodeName(longer).constData(), 0700) == 0);

        LocalStorage first;
        first.init();
        // Of the two valid spares, the first by name is kept and the other is removed.
        QCOMPARE(first.temporary.path(), ours.at(0));
        QVERIFY(!QFileInfo::exists(ours.at(1)));
        for (const QString &p : {open, longer})
            QVERIFY2(QFileInfo(p).isDir(), qPrintable(p));
        QVERIFY(QFileInfo(linked).isSymLink());
        QVERIFY(QFileInfo::exists(target));

        // Later starts use the same folder: no new one each time.
        LocalStorage second;
        second.init();
        QCOMPARE(second.temporary.path(), ours.at(0));
        // The five are the planted link at wanted(), the kept AAAAAA spare and the three
        // look-alikes. A sixth would mean that a start had made another folder.
        QCOMPARE(QDir(tmp).entryList(QStringList{QStringLiteral("abrinak-*")}, QDir::AllEntries | QDir::System).size(), 5);

        // Once the planted name is gone, the app's own folder is used and the spare swept.
        QVERIFY(QFile::remove(wanted()));
        LocalStorage third;
        third.init();
        QCOMPARE(third.temporary.path(), wanted());
        QVERIFY(!QFileInfo::exists(ours.at(0)));
    }

    void permanentFilesAreTheUsersAlone()
    {
        // What an earlier version left: a folder and files readable by everyone.
        const QString p = LocalStorage::permanentFolder();
        QDir(p).removeRecursively();
        QVERIFY(QDir().mkpath(p + QStringLiteral("/offlined-files/7")));
        const QStringList files{QStringLiteral("currentUser.json"), QStringLiteral("transfer-queue.json"),
                                QStringLiteral("offlined_entries.sql"), QStringLiteral("fa.json"),
                                QStringLiteral("offlined-files/7/photo.jpg")};
        for (const QString &f : files) {
            // The mode of a new file depends on the umask, so it is set explicitly afterwards. The
            // same goes for the folders below.
            touch(p + QLatin1Char('/') + f);
            ::chmod(QFile::encodeName(p + QLatin1Char('/') + f).constData(), 0644);
        }
        for (const QString &d : {p, p + QStringLiteral("/offlined-files"), p + QStringLiteral("/offlined-files/7")})
            ::chmod(QFile::encodeName(d).constData(), 0755);
        const QString outside = home.filePath(QStringLiteral("shared.txt"));
        touch(outside);
        ::chmod(QFile::encodeName(outside).constData(), 0644);
        QVERIFY(QFile::link(outside, p + QStringLiteral("/link")));

        LocalStorage storage;
        storage.init();
        QCOMPARE(modeOf(p), mode_t(0700));
        QCOMPARE(modeOf(p + QStringLiteral("/offlined-files")), mode_t(0700));
        QCOMPARE(modeOf(p + QStringLiteral("/offlined-files/7")), mode_t(0700));
        // Includes the photo two folders down, so tightening has to descend into subfolders.
        for (const QString &f : files)
            QVERIFY2(modeOf(p + QLatin1Char('/') + f) == 0600, qPrintable(f));
        QCOMPARE(modeOf(outside), mode_t(0644)); // a link is not followed

        // Written again, and written new: 0600 whatever the old file's mode was.
        ::chmod(QFile::encodeName(p + QStringLiteral("/currentUser.json")).constData(), 0644);
        // init() had already tightened this file, so it was loosened again just above; otherwise
        // put() could pass by merely keeping the old mode.
        storage.permanent.put(QStringLiteral("currentUser.json"), QStringLiteral("{}"));
        storage.permanent.put(QStringLiteral("new.json"), QStringLiteral("{}"));
        QCOMPARE(modeOf(p + QStringLiteral("/currentUser.json")), mode_t(0600));
        QCOMPARE(modeOf(p + QStringLiteral("/new.json")), mode_t(0600));
        QCOMPARE(modeOf(storage.permanent.scopedToSubDir(QStringLiteral("fresh")).path()), mode_t(0700));
        {
            // The inner block destroys the database object before the mode of its file is read.
            SqlDatabase db(p + QStringLiteral("/fresh.sql"), 1, [](SqlDatabase &d, int) {
                d.execute(QStringLiteral("CREATE TABLE t (a INTEGER)"));
            });
        }
        QCOMPARE(modeOf(p + QStringLiteral("/fresh.sql")), mode_t(0600));

        // A folder made from nothing is the user's alone from the start.
        QDir(home.filePath(QStringLiteral("data"))).removeRecursively();
        LocalStorage fresh;
        fresh.init();
        QCOMPARE(modeOf(p), mode_t(0700));
        // The parent was deleted as well, so this catches intermediate folders created with
        // default permissions.
        QCOMPARE(modeOf(QFileInfo(p).absolutePath()), mode_t(0700));
    }

    void leftoversOfWholeFileWritesAreRemovedAtStart()
    {
        LocalStorage first;
        first.init();
        const QString p = first.permanent.path();
        // The pattern is a .json name, a dot and six letters or digits; the last entry shows that
        // hyphens and underscores may occur in the name.
        const QStringList leftovers{QStringLiteral("transfer-queue.json.AbCdEf"), QStringLiteral("currentUser.json.qWeRtY"),
                                    QStringLiteral("fa.json.ZzZzZz"), QStringLiteral("zh-Hant_TW.json.a1B2c3")};
        // Near misses that must survive: no suffix, a base that is not .json, text after the
        // suffix, four or seven characters instead of six, a space in the name, and a match inside
        // a subfolder.
        const QStringList others{QStringLiteral("transfer-queue.json"), QStringLiteral("currentUser.json"),
                                 QStringLiteral("offlined_entries.sql"), QStringLiteral("offlined_entries.sql-journal"),
                                 QStringLiteral("notes.txt.AbCdEf"), QStringLiteral("transfer-queue.json.AbCdEf.partial"),
                                 QStringLiteral("transfer-queue.json.AbCd"), QStringLiteral("fa.json.AbCdEfG"),
                                 QStringLiteral("my file.json.AbCdEf"), QStringLiteral("offlined-files/fa.json.AbCdEf")};
        // Must precede the loop, as touch() cannot create the folder for the last name.
        QVERIFY(QDir().mkpath(p + QStringLiteral("/offlined-files")));
        for (const QString &name : leftovers + others)
            touch(p + QLatin1Char('/') + name);
        // A folder and a link with a leftover's name are not the app's files either.
        QVERIFY(QDir().mkpath(p + QStringLiteral("/currentUser.json.Folder")));
        const QString outside = home.filePath(QStringLiteral("outside"));
        touch(outside);
        QVERIFY(QFile::link(outside, p + QStringLiteral("/fa.json.LinkEd")));

        // A second start on the same folder, now with the leftovers in place, does the sweeping.
        LocalStorage again;
        again.init();
        for (const QString &name : leftovers)
            QVERIFY2(!QFile::exists(p + QLatin1Char('/') + name), qPrintable(name));
        for (const QString &name : others)
            QVERIFY2(QFile::exists(p + QLatin1Char('/') + name), qPrintable(name));
        // Folder and LinkEd are six letters long, so these names fit the pattern and only the kind
        // of entry protects them.
        QVERIFY(QFileInfo(p + QStringLiteral("/currentUser.json.Folder")).isDir());
        QVERIFY(QFileInfo(p + QStringLiteral("/fa.json.LinkEd")).isSymLink());
        QVERIFY(QFile::exists(outside));
    }
};

QTEST_GUILESS_MAIN(TestStorageSafety)
#include "test_storage_safety.moc"
