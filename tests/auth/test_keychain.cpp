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
        QCOMPARE(awaitTask(other.read(key)), std::optional<QString>(QStringLiteral("17|token-ÅØ-۱۲۳")));
        QVERIFY(awaitTask(store.write(key, QStringLiteral("replaced"))));
        QCOMPARE(awaitTask(other.read(key)), std::optional<QString>(QStringLiteral("replaced")));
        QVERIFY(awaitTask(store.remove(key)));
        QCOMPARE(awaitTask(other.read(key)), std::nullopt);
        // Deleting what is not there is not a failure.
        QVERIFY(awaitTask(store.remove(key)));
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
        QVERIFY(awaitTask(store.remove(QStringLiteral("k"))));
    }
};

QTEST_GUILESS_MAIN(TestKeychain)
#include "test_keychain.moc"
