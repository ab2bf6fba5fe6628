// Local storage folders, preferences and the download folder.
#include "core/download_location.h"
#include "core/local_storage.h"
#include "core/preference_state.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// The tests share one storage and one home folder, and Qt Test runs the slots in declaration order
// after initTestCase(). What one test leaves in a folder is there for the next.
class TestStoragePrefs : public QObject
{
    Q_OBJECT
    QTemporaryDir home;
    LocalStorage storage;

private Q_SLOTS:
    void initTestCase()
    {
        // The variables must be set before storage.init() and before the first QSettings, so that
        // data, settings and temporary files land inside home. The home folder itself was made
        // earlier, with the member, and so lies in the system's usual temporary folder.
        qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
        qputenv("TMPDIR", home.filePath(QStringLiteral("tmp")).toUtf8());
        QDir().mkpath(home.filePath(QStringLiteral("tmp")));
        // In test mode QStandardPaths uses its own folders and ignores the XDG variables set
        // above.
        QStandardPaths::setTestModeEnabled(false);
        storage.init();
    }

    void folders()
    {
        QVERIFY(storage.permanent.path().startsWith(home.filePath(QStringLiteral("data"))));
        // main() sets other organisation and application names, so this ending shows that the data
        // path does not depend on them.
        QVERIFY(storage.permanent.path().endsWith(QStringLiteral("/Abrinak/Abrinak")));
        QVERIFY(storage.temporary.path().startsWith(home.filePath(QStringLiteral("tmp"))));
        QVERIFY(QFileInfo(storage.temporary.path()).isDir());
    }

    void keys()
    {
        const LocalStorageAdapter &p = storage.permanent;
        // A key never written gives no value, while one written with empty text gives a value that
        // is empty. Callers can tell the two apart.
        QVERIFY(!p.get(QStringLiteral("never.json")).has_value());
        QVERIFY(!p.exists(QStringLiteral("never.json")));
        p.put(QStringLiteral("empty.json"), QString());
        QCOMPARE(p.get(QStringLiteral("empty.json")).value(), QString());
        p.put(QStringLiteral("fa.json"), QStringLiteral("سلام"));
        QCOMPARE(p.get(QStringLiteral("fa.json")).value(), QStringLiteral("سلام"));
        p.remove(QStringLiteral("fa.json"));
        p.remove(QStringLiteral("fa.json")); // harmless when gone
        QVERIFY(!p.exists(QStringLiteral("fa.json")));
    }

    void scopedToUserAndDeleteContents()
    {
        const LocalStorageAdapter user = storage.temporary.scopedToUser(42);
        QCOMPARE(user.path(), storage.temporary.path() + QStringLiteral("/42"));
        // Checked before the first put(), so scoping alone has to create the folder.
        QVERIFY(QFileInfo(user.path()).isDir());
        user.put(QStringLiteral("a"), QStringLiteral("12345"));
        storage.temporary.scopedToSubDir(QStringLiteral("open-in-external-cache")).put(QStringLiteral("b"), QStringLiteral("123"));
        // The sum covers both subfolders: 5 bytes in 42/a plus 3 in open-in-external-cache/b make
        // 8. It holds only while no earlier test leaves files in the temporary storage, and keys()
        // writes to the permanent one.
        QCOMPARE(storage.temporary.spaceUsed(), 8);

        // Something beside the app's temporary folder must survive.
        const QString outside = home.filePath(QStringLiteral("tmp/outside.txt"));
        QFile f(outside);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("keep");
        f.close();

        storage.temporary.deleteContents();
        // The folder itself must remain, since the same storage object keeps using its path.
        QVERIFY(QFileInfo(storage.temporary.path()).isDir());
        QCOMPARE(QDir(storage.temporary.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 0);
        QCOMPARE(storage.temporary.spaceUsed(), 0);
        QVERIFY(QFile::exists(outside));
        QCOMPARE(LocalStorageAdapter(home.filePath(QStringLiteral("missing"))).spaceUsed(), 0);
    }

    void sanitizing()
    {
        // Each forbidden character becomes one underscore and runs are not merged, so ">:" turns
        // into two. The trailing dots and spaces are dropped instead of replaced.
        QCOMPARE(LocalStorage::sanitizeName(QStringLiteral("A<b>:c\"d/e\\f|g?h*i. . ")), QStringLiteral("A_b__c_d_e_f_g_h_i"));
        QCOMPARE(LocalStorage::sanitizeName(QString(300, u'x')).size(), 255);
    }

    void preferences_data()
    {
        QTest::addColumn<QVariant>("theme");
        QTest::addColumn<QVariant>("list");
        QTest::addColumn<int>("themeMode");
        QTest::addColumn<int>("listMode");
        using T = PreferenceState::ThemeMode;
        using L = PreferenceState::FileListMode;
        // An invalid QVariant means that preferences() leaves the key unwritten, so this row
        // checks the defaults.
        QTest::newRow("nothing stored") << QVariant() << QVariant() << int(T::system) << int(L::list);
        QTest::newRow("dark and grid") << QVariant("dark") << QVariant("grid") << int(T::dark) << int(L::grid);
        // Stored names match by exact case. "Dark" is an unknown value and gives the same result
        // as nothing stored.
        QTest::newRow("other case") << QVariant("Dark") << QVariant("Grid") << int(T::system) << int(L::list);
        QTest::newRow("light") << QVariant("light") << QVariant("list") << int(T::light) << int(L::list);
    }

    void preferences()
    {
        QFETCH(QVariant, theme);
        QFETCH(QVariant, list);
        QFETCH(int, themeMode);
        QFETCH(int, listMode);
        {
            // Clearing removes what the previous row stored. The inner scope destroys this
            // QSettings, and so writes out its changes, before PreferenceState reads them.
            QSettings s;
            s.clear();
            if (theme.isValid())
                s.setValue(QStringLiteral("themeMode"), theme);
            if (list.isValid())
                s.setValue(QStringLiteral("fileListMode"), list);
        }
        PreferenceState prefs;
        // The mode before init() is grid, yet the default after init() is list, so the "nothing
        // stored" row also proves that init() sets it.
        QCOMPARE(prefs.fileListMode(), PreferenceState::FileListMode::grid); // before init
        prefs.init();
        QCOMPARE(int(prefs.themeMode()), themeMode);
        QCOMPARE(int(prefs.fileListMode()), listMode);
    }

    void setThemeModePersists()
    {
        PreferenceState prefs;
        prefs.init();
        prefs.setThemeMode(PreferenceState::ThemeMode::dark);
        QCOMPARE(QSettings().value(QStringLiteral("themeMode")).toString(), QStringLiteral("dark"));
        // A second object has only the stored settings to go by, so it shows that the choice
        // outlives the first one.
        PreferenceState again;
        again.init();
        QCOMPARE(again.themeMode(), PreferenceState::ThemeMode::dark);
    }

    void downloadLocation()
    {
        // The instance is shared by the whole process, so the chosen folder stays set until the
        // empty string at the end clears it.
        DownloadLocation *d = DownloadLocation::instance();
        const QString chosen = home.filePath(QStringLiteral("chosen"));
        QCOMPARE(d->set(chosen), chosen);
        QVERIFY(d->isCustom());
        QVERIFY(QFileInfo(chosen).isDir());
        QCOMPARE(d->current(), chosen);

        // A folder that can no longer be made falls back to the default one.
        QFile blocker(home.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // The parent is a regular file, so creating the subfolder fails whatever rights the test
        // runs with.
        d->set(home.filePath(QStringLiteral("blocker/sub")));
        QCOMPARE(d->current(), DownloadLocation::defaultPath());
        QVERIFY(QFileInfo(DownloadLocation::defaultPath()).isDir());

        QCOMPARE(d->set(QString()), DownloadLocation::defaultPath());
        QVERIFY(!d->isCustom());
        QVERIFY(DownloadLocation::defaultPath().endsWith(QStringLiteral("/Abrinak")));
    }
};

int main(int argc, char **argv)
{
    // The names come first because a QSettings made without arguments takes its file from them.
    // That is why this test has its own main().
    QCoreApplication::setOrganizationName(QStringLiteral("AbrinakTest"));
    QCoreApplication::setApplicationName(QStringLiteral("StoragePrefs"));
    QCoreApplication app(argc, argv);
    TestStoragePrefs t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_storage_prefs.moc"
