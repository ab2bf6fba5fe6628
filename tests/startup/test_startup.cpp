// The whole start-up in process, offscreen: against a small peer and against an
// unreachable backend, with and without a stored sign-in record.
#include "support/app_test_main.h"
#include "core/app_http_client.h"
#include "core/local_storage.h"
#include "core/navigator.h"
#include "core/registry.h"
#include "main/app_facade.h"
#include "main/startup.h"
#include "support/http_fixture.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Runs the real app once or more per test and inspects it through its process-wide objects: the
// navigator, the registry, the facade and the QML engine. A test writes a config, calls start(),
// which returns after the first page has been opened, and then checks routes, language or loaded
// pages. cleanup() ends the run and deletes the sign-in record, so each test begins signed out
// unless it stores a record itself. The import makes the statically linked QML module available to
// the engine.
Q_IMPORT_QML_PLUGIN(AbrinakPlugin)

class TestStartup : public QObject
{
    Q_OBJECT
    QTemporaryDir home;

    QString config(const QString &backend)
    {
        const QString path = home.filePath(QStringLiteral("app-config.yaml"));
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(QStringLiteral("backend_url: %1\n").arg(backend).toUtf8());
        return path;
    }

    // Waits in two stages, first for the QML root object and then for a navigation of this run,
    // since a route left by the previous run would satisfy the last check by itself.
    void start(const QString &configPath)
    {
        abrinak::StartOptions o;
        o.configPath = configPath;
        // The navigator outlives an app's run: the route of the run before stays
        // until this one has read its sign-in and opened its first page.
        QSignalSpy firstPage(Navigator::instance(), &Navigator::navigate);
        // The spy is already listening here, so a navigation sent during this call counts too.
        abrinak::startApp(*qApp, o);
        // The engine may not exist yet on the first tries, so the null test comes before the call
        // on it.
        QTRY_VERIFY_WITH_TIMEOUT(abrinak::engine() && !abrinak::engine()->rootObjects().isEmpty(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!firstPage.isEmpty(), 10000);
        QVERIFY(!Navigator::instance()->currentRoute().isEmpty());
    }

    /// The page of the route on top, once its host has loaded it.
    static bool topPageLoaded()
    {
        auto *window = qobject_cast<QQuickWindow *>(abrinak::engine()->rootObjects().first());
        // Page items carry the route in their object name, for example "route:settings", or
        // "route:/" for home.
        const QString name = QStringLiteral("route:") + Navigator::instance()->currentRoute();
        // Visual children: the stack's items are not QObject children of the window.
        QList<QQuickItem *> todo{window->contentItem()};
        // Walks the whole item tree with a list instead of recursion. The order does not matter,
        // as one match is enough.
        while (!todo.isEmpty()) {
            QQuickItem *item = todo.takeLast();
            // The name alone is not enough: the same route can be on the stack twice, as when
            // login is pushed over login, and the covered one must not count as the top page.
            if (item->objectName() == name && item->property("loaded").toBool() && !item->property("covered").toBool())
                return true;
            todo.append(item->childItems());
        }
        return false;
    }

    // A storage key is also the file name inside the permanent folder.
    static QString permanentFile(const QString &key)
    {
        return LocalStorage::permanentFolder() + QLatin1Char('/') + key;
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    }

    // Runs after every test, failed ones included. The app is shut down first, so the record is
    // removed while no run is using it. Having no record to remove is fine.
    void cleanup()
    {
        abrinak::shutdownApp();
        QFile::remove(permanentFile(QStringLiteral("currentUser.json")));
    }

    void unreachableBackendStartsWithDefaults()
    {
        // Listening on port 0 lets the system pick a free port. Once the probe is closed nothing
        // answers there, so connections should be refused quickly instead of timing out.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        // The port has to be read before close(), after which serverPort() gives 0.
        const QString dead = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
        probe.close();
        start(config(dead));
        QCOMPARE(Navigator::instance()->currentRoute(), QStringLiteral("login"));
        QCOMPARE(AppFacade::instance()->language(), QStringLiteral("en"));
        QCOMPARE(AppFacade::instance()->layoutDirection(), Qt::LeftToRight);
        auto *window = qobject_cast<QQuickWindow *>(abrinak::engine()->rootObjects().first());
        QVERIFY(window);
        QCOMPARE(window->property("rightToLeft").toBool(), false);
    }

    void persianBackendRunsRightToLeft()
    {
        HttpFixture peer;
        // Persian comes first in the list and English second, and the app is expected to end up
        // with "fa".
        peer.route(QStringLiteral("/api/v1/remote-config/mobile"),
                   {200, "{\"bootstrapData\":{\"locales\":[{\"name\":\"فارسی\",\"created_at\":\"2025-01-01T00:00:00Z\",\"updated_at\":\"2026-01-01T00:00:00Z\",\"language\":\"fa\"},{\"name\":\"English\",\"created_at\":\"2025-01-01T00:00:00Z\",\"updated_at\":\"2026-01-01T00:00:00Z\",\"language\":\"en\"}]}}"});
        // The lines are empty, so the direction checked below cannot depend on translated text.
        peer.route(QStringLiteral("/api/v1/localizations/fa"),
                   {200, "{\"localization\":{\"model\":{\"name\":\"فارسی\",\"created_at\":\"2025-01-01T00:00:00Z\",\"updated_at\":\"2026-01-01T00:00:00Z\",\"language\":\"fa\"},\"lines\":{}}}"});
        start(config(peer.url()));
        QCOMPARE(AppFacade::instance()->language(), QStringLiteral("fa"));
        QCOMPARE(AppFacade::instance()->layoutDirection(), Qt::RightToLeft);
        // What the QML root sees, not only the C++ side.
        QCOMPARE(abrinak::engine()->rootObjects().first()->property("rightToLeft").toBool(), true);
        // The whole start-up may ask for the remote config only once.
        QCOMPARE(peer.count(QStringLiteral("/api/v1/remote-config/mobile")), 1);
        QCOMPARE(Navigator::instance()->currentRoute(), QStringLiteral("login"));
    }

    void storedUserOpensHome()
    {
        HttpFixture peer; // answers 404 to everything: defaults again
        LocalStorage s;
        s.init();
        // Stored before the start, because the record is read during start-up. It carries its own
        // token, which must end up in the HTTP client.
        s.permanent.put(QStringLiteral("currentUser.json"),
                        QString::fromUtf8("{\"id\":7,\"email\":\"a@b.test\",\"display_name\":\"A\",\"access_token\":\"tok-1\",\"created_at\":\"2025-01-01T00:00:00Z\",\"updated_at\":\"2025-01-01T00:00:00Z\"}"));
        start(config(peer.url()));
        // The peer confirms nothing about the user, so home opens on the strength of the record
        // alone.
        QCOMPARE(Navigator::instance()->currentRoute(), QStringLiteral("/"));
        QCOMPARE(Registry::instance().get<AppHttpClient>()->accessToken().value_or(QString()), QStringLiteral("tok-1"));
    }

    void routesAndTransitions()
    {
        HttpFixture peer;
        start(config(peer.url()));
        Navigator *nav = Navigator::instance();
        // A refused push returns false and leaves the stack alone, which the stack comparison
        // below confirms: only login and forgotPassword are on it after three refusals.
        QVERIFY(!nav->push(QStringLiteral("nope")));
        QVERIFY(!nav->push(QStringLiteral("Login"))); // names are exact
        QVERIFY(!nav->push(QStringLiteral("folder"))); // needs its arguments
        QVERIFY(nav->push(QStringLiteral("register")));
        // Replaces just the top entry: login, register becomes login, forgotPassword, so the next
        // pop lands on login.
        QVERIFY(nav->pushReplacement(QStringLiteral("forgotPassword")));
        QCOMPARE(nav->stack(), (QStringList{QStringLiteral("login"), QStringLiteral("forgotPassword")}));
        QVERIFY(nav->maybePop());
        QCOMPARE(nav->currentRoute(), QStringLiteral("login"));
        QVERIFY(!nav->maybePop()); // the first page stays
        // Drops everything beneath as well, leaving home as the only entry.
        QVERIFY(nav->pushAndClear(QStringLiteral("/")));
        QCOMPARE(nav->stack(), QStringList{QStringLiteral("/")});
        // These flags belong to the route, not to an open page: none of the four routes asked
        // about has been opened here.
        QVERIFY(!nav->animates(QStringLiteral("folder")));
        QVERIFY(nav->animates(QStringLiteral("settings")));
        QVERIFY(!nav->maintains(QStringLiteral("destinationPicker")));
        QVERIFY(nav->maintains(QStringLiteral("trash")));
        // Finds a route whose page is not built into the program's resources, without having to
        // open it.
        for (const auto &r : nav->routes())
            QVERIFY2(QFile::exists(QStringLiteral(":/qt/qml/Abrinak/") + r.page), qPrintable(r.page));
    }

    void routeTableIsWholeAndInOrder()
    {
        HttpFixture peer;
        start(config(peer.url()));
        QStringList names;
        for (const auto &r : Navigator::instance()->routes())
            names << r.name;
        // Pins both the names and their order, so adding, removing or moving a route means
        // changing this list too.
        const QStringList expected{"login", "register", "otpVerify", "forgotPassword", "/", "/files", "recent",
                                   "shared", "starred", "folder", "manageUsers", "shareableLink", "filePreview",
                                   "settings", "transfers", "destinationPicker", "search", "trash", "offlineEntries"};
        QCOMPARE(names, expected);
        // A second start-up in the same process keeps the table as it is.
        abrinak::shutdownApp();
        // If the second start registered the routes again, the table would grow from 19 entries to
        // 38.
        start(config(peer.url()));
        QCOMPARE(Navigator::instance()->routes().size(), expected.size());
    }

    void everyPageWithoutArgumentsLoads()
    {
        HttpFixture peer;
        start(config(peer.url()));
        QTRY_VERIFY(topPageLoaded());
        for (const auto &r : Navigator::instance()->routes()) {
            // push refuses these routes when no arguments are given, as with "folder" above.
            if (r.requiresArguments)
                continue;
            // Pages are pushed on top of one another and never popped, so each one loads over all
            // those before it.
            QVERIFY(Navigator::instance()->push(r.name));
            QTRY_VERIFY2(topPageLoaded(), qPrintable(r.page));
        }
    }

    void backIsRefusedWhileLoading()
    {
        HttpFixture peer;
        start(config(peer.url()));
        Navigator *nav = Navigator::instance();
        // Puts a second page on the stack, so a refused pop is due to the dialog and not to the
        // first-page rule.
        nav->push(QStringLiteral("settings"));
        LoadingDialog *loading = LoadingDialog::instance();
        // With false, going back changes nothing: the dialog stays up and so does the page.
        loading->show(false);
        QVERIFY(!nav->maybePop());
        QCOMPARE(nav->currentRoute(), QStringLiteral("settings"));
        QVERIFY(loading->showing());
        loading->hide();
        // With true, the first back only closes the dialog and still returns false. The page
        // itself goes with the next one, which returns true.
        loading->show(true);
        QVERIFY(!nav->maybePop());
        QVERIFY(!loading->showing());
        QCOMPARE(nav->currentRoute(), QStringLiteral("settings"));
        QVERIFY(nav->maybePop());
        QCOMPARE(nav->currentRoute(), QStringLiteral("login"));
    }
};

ABRINAK_APP_TEST_MAIN(TestStartup)
#include "test_startup.moc"
