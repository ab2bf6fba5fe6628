// The start-up half without a QML engine, as a test, a benchmark harness or a
// command-line front end calls it: against the real local backend, with no screens.
#include "auth/auth_state.h"
#include "core/app_config.h"
#include "core/local_storage.h"
#include "core/preference_state.h"
#include "core/registry.h"
#include "drive/drive_state.h"
#include "drive/entry_cache.h"
#include "drive/file_page.h"
#include "notifications/notifications.h"
#include "setup/app_setup.h"
#include "support/await.h"
#include "support/test_server.h"
#include "transfers/transfer_queue.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Checks what setUpApp leaves in a Registry: which objects exist at once, which appear on first
// use, and what survives from one start to the next. Each start pairs a new Registry with an
// options() result and is awaited before anything is checked. The server and the temporary home
// are shared by all tests, so files written by one start are still there for later ones.
class TestAppSetup : public QObject
{
    Q_OBJECT
    QTemporaryDir home;
    TestServer server;

    // The config file has one path and is rewritten on each call, so it names the backend of the
    // latest call. An empty argument means the test server.
    AppSetupOptions options(QString backend = {})
    {
        const QString path = home.filePath(QStringLiteral("app-config.yaml"));
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(QStringLiteral("backend_url: %1\n").arg(backend.isEmpty() ? server.url() : backend).toUtf8());
        AppSetupOptions o;
        o.configPath = path;
        // A new, empty store each time: a token from an earlier start is gone unless the test
        // writes it in again.
        o.secrets = std::make_unique<MemorySecretStore>();
        o.desktopNotifications = false;
        o.pushMessaging = false;
        return o;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // On Linux, Qt derives its per-application data and config paths from these names and the
        // two XDG variables, so they are set before the first start.
        QCoreApplication::setOrganizationName(QStringLiteral(ABRINAK_COMPANY));
        QCoreApplication::setApplicationName(QStringLiteral(ABRINAK_PRODUCT));
        qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
        QVERIFY(server.start());
    }

    void readyMadeObjectsAndLazyOnesOnFirstUse()
    {
        Registry registry;
        awaitTask(setUpApp(registry, options()));
        QVERIFY(registry.isCreated<AppConfig>());
        QVERIFY(registry.isCreated<LocalStorage>());
        QVERIFY(registry.isCreated<Notifications>());
        QVERIFY(registry.isCreated<PreferenceState>());
        QVERIFY(!registry.get<AuthState>()->hasUser());
        // One shared client, not two equal ones: the pointers themselves are compared.
        QCOMPARE(registry.get<AppHttpClient>(), registry.get<AppConfig>()->httpClient());
        // isCreated only asks, while get makes a lazy object, so these checks must come before any
        // get of the two types.
        QVERIFY(!registry.isCreated<DriveState>());
        QVERIFY(!registry.isCreated<TransferQueue>());

        // Signed in through the state the app uses, the lazy objects work without screens.
        Json form = Json::object();
        form["email"] = TestServer::demoEmail;
        form["password"] = TestServer::demoPassword;
        awaitTask(registry.get<AuthState>()->login(form));
        QVERIFY(registry.get<AuthState>()->hasUser());
        DriveState *drive = registry.get<DriveState>();
        QVERIFY(drive);
        QVERIFY(registry.isCreated<TransferQueue>());
        // The first listing loads in the background, so the error flag is read only once loading
        // has ended.
        QTRY_VERIFY_WITH_TIMEOUT(!drive->isLoading(), 10000);
        QVERIFY(!drive->hasError());
    }

    void listingsSavedForOneBackendAreNotShownForAnother()
    {
        // Both halves look up this same key, so only the backend address differs between them.
        const Json root = RootFolderPage().getQueryParams(1);
        {
            Registry registry;
            awaitTask(setUpApp(registry, options()));
            Json form = Json::object();
            form["email"] = TestServer::demoEmail;
            form["password"] = TestServer::demoPassword;
            awaitTask(registry.get<AuthState>()->login(form));
            DriveState *drive = registry.get<DriveState>();
            QTRY_VERIFY_WITH_TIMEOUT(!drive->isLoading(), 10000);
            // The listing may reach the cache after loading has ended, so the read is repeated
            // until it finds a value.
            QTRY_VERIFY(awaitTask(registry.get<EntryCache>()->getResponse(root)).has_value());
        }
        // The same stored user (same id) with the app pointed at another backend.
        Registry registry;
        awaitTask(setUpApp(registry, options(QStringLiteral("http://127.0.0.2:9"))));
        QCOMPARE(awaitTask(registry.get<EntryCache>()->getResponse(root)), std::nullopt);
    }

    void transfersAreRestoredOnlyWhenAskedAndSignedIn()
    {
        // A stored sign-in: the record on disk, the token in the secret store.
        QString token;
        {
            Registry registry;
            awaitTask(setUpApp(registry, options()));
            Json form = Json::object();
            form["email"] = TestServer::demoEmail;
            form["password"] = TestServer::demoPassword;
            awaitTask(registry.get<AuthState>()->login(form));
            // The secret store was moved into the options, so the token is taken from the client.
            // A missing one becomes an empty string and fails the check below.
            token = registry.get<AppHttpClient>()->accessToken().value_or(QString());
        }
        QVERIFY(!token.isEmpty());
        const QString record = LocalStorage::permanentFolder() + QLatin1Char('/') + QLatin1String(AuthState::recordKey);
        QVERIFY(QFile::exists(record));

        struct Case
        {
            // queueMade is the expected result and holds only when both other flags do: a sign-in
            // without restore gives no queue, nor does restore without a sign-in.
            bool signedIn;
            bool restore;
            bool queueMade;
        };
        // The signed-out case must stay last, because it deletes the record and nothing writes it
        // back.
        for (const Case c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}}) {
            if (!c.signedIn)
                QVERIFY(QFile::remove(record));
            AppSetupOptions o = options();
            auto secrets = std::make_unique<MemorySecretStore>();
            // The token is stored in the signed-out case too, so the missing record alone decides
            // that there is no user.
            awaitTask(secrets->write(QString::fromLatin1(AuthState::tokenKey), token));
            o.secrets = std::move(secrets);
            o.restoreTransfers = c.restore;
            Registry registry;
            awaitTask(setUpApp(registry, std::move(o)));
            QCOMPARE(registry.get<AuthState>()->hasUser(), c.signedIn);
            // Made by set-up itself, before any screen could ask for it.
            QCOMPARE(registry.isCreated<TransferQueue>(), c.queueMade);
        }
    }
};

QTEST_GUILESS_MAIN(TestAppSetup)
#include "test_app_setup.moc"
