// Crash reports: DSN parsing, the event posted to the store endpoint, page changes.
#include "core/crash_reporter.h"
#include "core/navigator.h"
#include "setup/app_registration.h"
#include "support/http_fixture.h"

#include <QTest>

// Checks how a DSN becomes a store address and what a captured exception sends there. The second
// part works on the shared CrashReporter and Navigator instances, so its order counts: capture
// while off, init, page changes, then the capture that is sent.
class TestCrashReporter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void dsn_data()
    {
        QTest::addColumn<QString>("dsn");
        QTest::addColumn<QString>("store");
        QTest::newRow("plain") << "https://abc@errors.test/42" << "https://errors.test/api/42/store/";
        // The last path segment is the project and what precedes it stays in front of "/api":
        // "/sub/7" becomes "/sub/api/7/store/".
        QTest::newRow("path and port") << "http://k@h.test:9000/sub/7" << "http://h.test:9000/sub/api/7/store/";
        // An empty store address stands for a DSN that parse refuses.
        QTest::newRow("no key") << "https://errors.test/42" << "";
        QTest::newRow("no project") << "https://abc@errors.test/" << "";
        QTest::newRow("not an address") << "nonsense" << "";
    }

    void dsn()
    {
        QFETCH(QString, dsn);
        QFETCH(QString, store);
        const auto parsed = CrashReporter::Dsn::parse(dsn);
        QCOMPARE(parsed ? parsed->storeUrl.toString() : QString(), store);
    }

    void reportCarriesKeyAndPageChanges()
    {
        HttpFixture peer([](const FixtureRequest &) { return FixtureResponse{200, "{}"}; });
        const QString dsn = peer.url().replace(QStringLiteral("http://"), QStringLiteral("http://pubkey@")) + QStringLiteral("/5");
        CrashReporter *r = CrashReporter::instance();
        QVERIFY(!r->enabled());
        r->captureException(QStringLiteral("X"), QStringLiteral("ignored while off"));
        QCOMPARE(peer.requests().size(), 0);

        // The reporter is given the navigator before the pages change, so those changes can become
        // breadcrumbs.
        QVERIFY(r->init(dsn, QStringLiteral("1.0.8"), Navigator::instance()));
        registerAppRoutes(*Navigator::instance());
        Navigator::instance()->setInitialRoute(QStringLiteral("login"));
        Navigator::instance()->push(QStringLiteral("register"));
        r->captureException(QStringLiteral("StartupError"), QStringLiteral("boom"));

        // There is no wait here, so the report must have arrived before captureException returns.
        // A count of one also shows that the earlier capture was not kept and sent later.
        QCOMPARE(peer.requests().size(), 1);
        const FixtureRequest &req = peer.requests().first();
        QCOMPARE(req.path(), QStringLiteral("/api/5/store/"));
        QVERIFY(req.headers.value("x-sentry-auth").contains("sentry_key=pubkey"));
        const Json event = parseJson(req.body);
        QCOMPARE(event.at("exception").at("values").at(0).at("value").get<std::string>(), std::string("boom"));
        QCOMPARE(event.at("release").get<std::string>(), std::string("1.0.8"));
        const Json &crumbs = event.at("breadcrumbs").at("values");
        QVERIFY(crumbs.size() >= 2);
        // The newest breadcrumb is last, so it names the page pushed just before the capture.
        QCOMPARE(crumbs.back().at("data").at("to").get<std::string>(), std::string("register"));
    }
};

QTEST_GUILESS_MAIN(TestCrashReporter)
#include "test_crash_reporter.moc"
