// The real keychain store through QtKeychain against gnome-keyring's Secret
// Service, on a private session bus with a keyring of the test's own.
#include "auth/secret_store.h"
#include "support/await.h"
#include "support/private_keyring.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QDirIterator>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class TestKeychain : public QObject
{
    Q_OBJECT
    QTemporaryDir home;
    PrivateKeyring keyring;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(home.isValid());
        QString why;
        QVERIFY2(keyring.start(home.path(), &why), qPrintable(why));
    }

    void cleanupTestCase()
    {
        keyring.stop();
    }

    void storesReadsAndDeletesTheToken()
    {
        KeychainSecretStore store(QStringLiteral("Abrinak tests"));
        const QString key = QStringLiteral("currentUser.accessToken");
        QCOMPARE(awaitTask(store.read(key)), std::nullopt);
        QVERIFY(awaitTask(store.write(key, QStringLiteral("17|token-ÅØ-۱۲۳"))));
        QCOMPARE(awaitTask(store.read(key)), std::optional<QString>(QStringLiteral("17|token-ÅØ-۱۲۳")));
        // A second store object sees the same entry: it lives in the keyring, not in memory.
        KeychainSecretStore other(QStringLiteral("Abrinak tests"));
        // The mixed Latin letters and Persian digits also show that the text survives its encoding
        // both ways.
        QCOMPARE(awaitTask(other.read(key)), std::optional<QString>(QStringLiteral("17|token-ÅØ-۱۲۳")));
        QVERIFY(awaitTask(store.write(key, QStringLiteral("replaced"))));
        QCOMPARE(awaitTask(other.read(key)), std::optional<QString>(QStringLiteral("replaced")));
        QVERIFY(awaitTask(store.remove(key)));
        QCOMPARE(awaitTask(other.read(key)), std::nullopt);
        // Deleting what is not there is not a failure.
        QVERIFY(awaitTask(store.remove(key)));
    }

    void aPrefetchedReadServesTheNextReadOnce()
    {
        const QString key = QStringLiteral("prefetched.token");
        KeychainSecretStore writer(QStringLiteral("Abrinak tests"));
        QVERIFY(awaitTask(writer.write(key, QStringLiteral("first"))));
        {
            KeychainSecretStore store(QStringLiteral("Abrinak tests"));
            store.prefetch(key);
            QCOMPARE(awaitTask(store.read(key)), std::optional<QString>(QStringLiteral("first")));
            // Taken once: the next read asks the keychain again and sees a change.
            QVERIFY(awaitTask(writer.write(key, QStringLiteral("second"))));
            QCOMPARE(awaitTask(store.read(key)), std::optional<QString>(QStringLiteral("second")));
        }
        {
            // A write of the key drops the earlier answer, even one still on its way.
            KeychainSecretStore store(QStringLiteral("Abrinak tests"));
            store.prefetch(key);
            QVERIFY(awaitTask(store.write(key, QStringLiteral("third"))));
            QCOMPARE(awaitTask(store.read(key)), std::optional<QString>(QStringLiteral("third")));
            store.prefetch(key);
            QVERIFY(awaitTask(store.remove(key)));
            QCOMPARE(awaitTask(store.read(key)), std::nullopt);
        }
        {
            // A store that goes while its prefetched read runs: the keychain's
            // answer must not reach the freed read (it crashed the app at start).
            auto store = std::make_unique<KeychainSecretStore>(QStringLiteral("Abrinak tests"));
            store->prefetch(key);
            store.reset();
            QTest::qWait(300);
        }
        // A key the keychain does not hold reads as none, prefetched or not.
        KeychainSecretStore store(QStringLiteral("Abrinak tests"));
        store.prefetch(QStringLiteral("never.written"));
        QCOMPARE(awaitTask(store.read(QStringLiteral("never.written"))), std::nullopt);
    }

    void keyringFilesNeverHoldTheTokenInTheClear()
    {
        KeychainSecretStore store(QStringLiteral("Abrinak tests"));
        QVERIFY(awaitTask(store.write(QStringLiteral("k"), QStringLiteral("plain-secret-value"))));
        QDirIterator it(home.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly))
                QVERIFY2(!f.readAll().contains("plain-secret-value"), qPrintable(f.fileName()));
        }
        // Removed only after the search, so the entry is still stored while the files are read.
        QVERIFY(awaitTask(store.remove(QStringLiteral("k"))));
    }
};

QTEST_GUILESS_MAIN(TestKeychain)
#include "test_keychain.moc"
