// Configuration: the local file, the bootstrap envelope forms and the defaults.
#include "core/app_config.h"
#include "support/await.h"
#include "support/http_fixture.h"

#include <QTemporaryDir>
#include <QTest>

// Starts AppConfig from a local YAML file and a canned HTTP answer, then checks what it holds. A
// slot gives the peer its answer, initAgainst writes YAML pointing at that peer and awaits init,
// and the slot reads languages, menus and settings from the finished object. A missing or
// malformed local file throws, while an unusable server answer ends in built-in defaults. The
// slots share one temporary directory and one config file name, so init has to finish before the
// file is written again.
class TestAppConfig : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;

    // Truncates whatever an earlier slot wrote. The QFile closes, and so flushes, when it goes out
    // of scope, so the caller can read the whole text as soon as it has the path.
    QString writeConfig(const QString &text)
    {
        const QString path = dir.filePath(QStringLiteral("app-config.yaml"));
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(text.toUtf8());
        return path;
    }

    std::unique_ptr<AppConfig> initAgainst(HttpFixture &peer, const QString &extra = {})
    {
        auto config = std::make_unique<AppConfig>();
        config->startupTimeout = std::chrono::milliseconds(1000);
        // The address is written with a trailing slash that envelopeForms expects to be gone from
        // baseAddress(). The line break after it matters, because extra is appended as further
        // YAML lines.
        awaitTask(config->init(writeConfig(QStringLiteral("backend_url: %1/\n").arg(peer.url()) + extra)));
        return config;
    }

    static QByteArray locale(const char *lang, const char *name, const char *updated = "2026-01-01T00:00:00.000000Z")
    {
        const Json l{{"id", 1}, {"name", name}, {"created_at", "2025-01-01T00:00:00Z"}, {"updated_at", updated}, {"language", lang}};
        return dumpJson(l);
    }

private Q_SLOTS:
    void localConfig()
    {
        // The key sentry_dsn is present but has no value, which YAML reads as null, and
        // api_version is absent. The first gives an empty optional, the second falls back to v1.
        const LocalConfig c = LocalConfig::fromYaml("backend_url: http://x.test\nsentry_dsn:\n");
        QCOMPARE(c.apiVersion, QStringLiteral("v1"));
        QCOMPARE(c.backendUrl.value(), QStringLiteral("http://x.test"));
        QVERIFY(!c.sentryDsn);
        // The text is compared as a whole, so it also pins the key order: api_version stays
        // between the other two, which sorting would not give.
        const QString expected = QString::fromUtf8("{\"backend_url\":\"http://x.test\",\"api_version\":\"v1\",\"sentry_dsn\":null}");
        QCOMPARE(QString::fromStdString(c.toJson().dump()), expected);
        // A list is well-formed YAML, so this is refused for its shape; the next text is refused
        // by the parser itself. Both surface as std::runtime_error.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, LocalConfig::fromYaml("- a list\n- not a mapping\n"));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, LocalConfig::fromYaml("key: [unclosed"));
    }

    void missingFileStopsStartUp()
    {
        AppConfig config;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, awaitTask(config.init(dir.filePath(QStringLiteral("absent.yaml")))));
    }

    // The same payload is wrapped in different ways, and envelopeForms expects the same result for
    // each row. The key spelled "boostrapData" is accepted too, and a payload without a wrapper is
    // read from the root.
    void envelopeForms_data()
    {
        QTest::addColumn<QByteArray>("body");
        const QByteArray data = "{\"locales\":[" + locale("fa", "Persian") + "],\"settings\":{\"a\":1}}";
        QTest::newRow("bootstrapData") << QByteArray("{\"status\":\"ok\",\"bootstrapData\":") + data + "}";
        QTest::newRow("boostrapData") << QByteArray("{\"boostrapData\":") + data + "}";
        QTest::newRow("data") << QByteArray("{\"data\":") + data + "}";
        QTest::newRow("the envelope itself") << data;
    }

    void envelopeForms()
    {
        QFETCH(QByteArray, body);
        HttpFixture peer;
        peer.route(QStringLiteral("/api/v1/remote-config/mobile"), {200, body});
        const auto config = initAgainst(peer);
        QCOMPARE(config->languages(), QStringList{QStringLiteral("fa")});
        QCOMPARE(config->settings->at("a").get<int>(), 1);
        // The file gave the peer's address plus "/", so a plain join would yield "//api/v1".
        QCOMPARE(config->httpClient()->baseAddress(), peer.url() + QStringLiteral("/api/v1"));
    }

    void menusLocalesAndSettings()
    {
        HttpFixture peer;
        peer.route(QStringLiteral("/api/v2/remote-config/mobile"),
                   {200, "{\"bootstrapData\":{\"menus\":[{\"name\":\"first\",\"items\":[]},{\"name\":\"second\",\"position\":\"x\",\"items\":[{\"label\":\"L\",\"action\":\"/a\",\"id\":3}]}],\"locales\":["
                             + locale("fa", "Persian") + "," + locale("en", "English") + ","
                             + locale("fa", "Farsi", "2026-02-01T00:00:00Z") + "]}}"});
        const auto config = initAgainst(peer, QStringLiteral("api_version: v2\n"));
        // Two menus go in and one comes out. "second" has the position "x" and is found under
        // aboutSection; "first", which gives no position, is not in the map.
        QCOMPARE(config->menus.size(), size_t(1));
        QCOMPARE(config->menus.at(MenuPosition::aboutSection).name.value(), QStringLiteral("second"));
        // The item had no type or condition, and both are written as explicit nulls.
        const QString menu = QString::fromUtf8("{\"position\":\"aboutSection\",\"items\":[{\"type\":null,\"condition\":null,\"label\":\"L\",\"action\":\"/a\",\"id\":3}],\"name\":\"second\"}");
        QCOMPARE(QString::fromStdString(config->menus.at(MenuPosition::aboutSection).toJson().dump()), menu);
        // The second "fa" replaces the first's values and keeps its place.
        QCOMPARE(config->languages(), (QStringList{QStringLiteral("fa"), QStringLiteral("en")}));
        QCOMPARE(config->locale(QStringLiteral("fa"))->name, QStringLiteral("Farsi"));
        // The answer has no settings key, yet the optional holds an empty object. After a failed
        // start it holds nothing, as defaults() checks, so the two cases can be told apart.
        QVERIFY(config->settings.has_value());
        QVERIFY(config->settings->empty());
    }

    void unplainLanguageCodesAreSkipped()
    {
        // Each code would name a cache file and an address segment.
        QByteArray locales;
        // A refused code drops its own locale and leaves the rest of the answer in use. Of this
        // list "fa" and "zh-Hant_TW" survive, so inner hyphens, underscores and capitals are
        // allowed, but a leading hyphen is not.
        for (const char *code : {"../../../x", "fa/../../y", "fa.json", "", "en us", "%2e%2e", "aaaaaaaaaaaaaaaaaaaaa",
                                 "-x", "fa", "zh-Hant_TW"})
            locales += locale(code, "L") + ",";
        // Removes the comma after the last locale; with it the array would not be valid JSON and
        // start-up would end in the defaults.
        locales.chop(1);
        HttpFixture peer;
        peer.route(QStringLiteral("/api/v1/remote-config/mobile"), {200, "{\"locales\":[" + locales + "]}"});
        const auto config = initAgainst(peer);
        QCOMPARE(config->languages(), (QStringList{QStringLiteral("fa"), QStringLiteral("zh-Hant_TW")}));
    }

    // Each row is an answer that must be given up as a whole, with defaults() expecting the same
    // state after each. The kind travels as an int, a type QTest columns already know, and is cast
    // back to the enum there.
    void defaults_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("kind");
        const int whole = int(FixtureResponse::Kind::whole);
        QTest::newRow("server error") << 500 << QByteArray("{\"message\":\"boom\"}") << whole;
        QTest::newRow("not json") << 200 << QByteArray("<html>maintenance</html>") << whole;
        // Unlike a language code that is merely unfit, a missing one is not skipped: the built-in
        // "en" is what remains.
        QTest::newRow("locale without language") << 200 << QByteArray("{\"locales\":[{\"name\":\"x\"}]}") << whole;
        QTest::newRow("menus of the wrong type") << 200 << QByteArray("{\"menus\":{\"a\":1}}") << whole;
        QTest::newRow("theme of the wrong type") << 200 << QByteArray("{\"themes\":{\"light\":{\"is_dark\":\"yes\"}}}") << whole;
        // The brackets balance, so this is well-formed JSON and its depth is the reason to refuse
        // it.
        QTest::newRow("nested 100000 deep") << 200 << QByteArray("{\"settings\":{\"a\":") + QByteArray(100000, '[')
                                                  + QByteArray(100000, ']') + "}}" << whole;
        // Nothing arrives here, so a time limit has to end the wait; initAgainst sets
        // startupTimeout to one second.
        QTest::newRow("never answered") << 200 << QByteArray() << int(FixtureResponse::Kind::never);
        QTest::newRow("body never ends") << 200 << QByteArray("{\"a\":[") << int(FixtureResponse::Kind::endless);
    }

    void defaults()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, kind);
        HttpFixture peer;
        FixtureResponse answer{status, body};
        answer.kind = static_cast<FixtureResponse::Kind>(kind);
        peer.route(QStringLiteral("/api/v1/remote-config/mobile"), answer);
        // Init must return normally for these answers; an exception would escape the slot.
        const auto config = initAgainst(peer);
        QCOMPARE(config->languages(), QStringList{QStringLiteral("en")});
        QCOMPARE(config->locale(QStringLiteral("en"))->name, QStringLiteral("English"));
        // The built-in locale carries no update time, unlike those built by locale().
        QVERIFY(!config->locale(QStringLiteral("en"))->updatedAt);
        QVERIFY(config->menus.empty());
        QVERIFY(!config->settings.has_value());
        QCOMPARE(config->appName, QStringLiteral("Abrinak"));
        QVERIFY(!config->version.isEmpty());
    }

    void localeRoundTrip()
    {
        const BackendLocale l = BackendLocale::fromJson(
            parseJson("{\"id\":7,\"name\":\"Persian\",\"created_at\":\"2025-01-01T00:00:00Z\",\"updated_at\":\"2026-03-04T05:06:07.000000Z\",\"language\":\"fa\",\"lines\":{\"a\":\"b\",\"n\":null}}"));
        // Two lines go in, but "n" is null and is dropped, which leaves "a".
        QCOMPARE(l.lines.size(), size_t(1));
        const BackendLocale back = BackendLocale::fromRawJson(l.toRawJson());
        QCOMPARE(back.updatedAt.value(), l.updatedAt.value());
        QCOMPARE(back.lines, l.lines);
        // Lines passed as the second argument take the place of those in the JSON: "a" was there,
        // yet the first entry is now "x".
        const BackendLocale replaced = BackendLocale::fromJson(parseJson(l.toRawJson()), parseJson("{\"x\":\"y\"}"));
        QCOMPARE(replaced.lines.front().first, QStringLiteral("x"));
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestAppConfig)
#include "test_app_config.moc"
