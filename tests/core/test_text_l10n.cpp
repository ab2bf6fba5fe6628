// Text helpers and the translation table with its per-language cache.
#include "core/app_config.h"
#include "core/localization.h"
#include "core/text_helpers.h"
#include "support/await.h"
#include "support/http_fixture.h"

#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTest>

// Drives the localization delegate against a local HTTP fixture and a temporary cache folder, then
// checks the plain text functions with fixed inputs. The delegate tests share one path: configWith
// serves bootstrap data and returns a started config, a delegate built on it loads "fa", and the
// fixture's request count tells whether the peer or the cache answered. The table set by
// BackendLocalizations::setCurrent is static state that trans reads, so a test that installs one
// ends by setting an empty one. Slots ending in _data supply the rows for the slot of the same
// name.
class TestTextL10n : public QObject
{
    Q_OBJECT

    static QByteArray localeBody(const char *updated, const char *line)
    {
        // The model's updated_at is stored along with the lines, and a cached copy counts as
        // current only while this date is not behind the one in the bootstrap data.
        const Json model{{"id", 2}, {"name", "Persian"}, {"created_at", "2025-01-01T00:00:00Z"}, {"updated_at", updated}, {"language", "fa"}};
        return dumpJson(Json{{"localization", Json{{"model", model}, {"lines", Json{{"Hello", line}}}}}});
    }

    // Starts a config whose bootstrap data lists Persian as the sole locale. Calling it again with
    // the same peer and folder replaces both the route and the YAML file, which is how a test
    // moves the backend's date forward.
    static std::unique_ptr<AppConfig> configWith(HttpFixture &peer, QTemporaryDir &dir, const char *updated)
    {
        const Json locale{{"name", "Persian"}, {"created_at", "2025-01-01T00:00:00Z"}, {"updated_at", updated}, {"language", "fa"}};
        peer.route(QStringLiteral("/api/v1/remote-config/mobile"),
                   {200, dumpJson(Json{{"bootstrapData", Json{{"locales", Json::array({locale})}}}})});
        const QString path = dir.filePath(QStringLiteral("c.yaml"));
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(("backend_url: " + peer.url() + "\n").toUtf8());
        // Closing flushes the text to disk before init opens the same path on its own.
        f.close();
        auto config = std::make_unique<AppConfig>();
        awaitTask(config->init(path));
        return config;
    }

private Q_SLOTS:
    // The steps build on one cache folder and must keep their order: download, cache hit, stale
    // cache, broken cache. The request count is never reset here, so it reads 1, 1, 2, 2 along the
    // way.
    void cacheValidity()
    {
        QTemporaryDir dir;
        HttpFixture peer;
        peer.route(QStringLiteral("/api/v1/localizations/fa"), {200, localeBody("2026-05-01T00:00:00Z", "سلام")});
        auto config = configWith(peer, dir, "2026-05-01T00:00:00Z");
        BackendLocalizationsDelegate delegate(*config, dir.path());
        // The answer follows the locales in the bootstrap data, where "fa" is listed and German is
        // not.
        QVERIFY(delegate.isSupported(QLocale(QLocale::Persian)));
        QVERIFY(!delegate.isSupported(QLocale(QLocale::German)));

        // The folder holds no table yet, so this load has to ask the peer; it leaves fa.json
        // behind, named after the language code.
        QCOMPARE(awaitTask(delegate.load(QStringLiteral("fa"))).trans(QStringLiteral("Hello")), QStringLiteral("سلام"));
        QCOMPARE(peer.count(QStringLiteral("/api/v1/localizations/fa")), 1);
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("fa.json"))));

        // As new as the bootstrap: no request.
        QCOMPARE(awaitTask(delegate.load(QStringLiteral("fa"))).trans(QStringLiteral("Hello")), QStringLiteral("سلام"));
        QCOMPARE(peer.count(QStringLiteral("/api/v1/localizations/fa")), 1);

        // The backend moved forward: downloaded again and the cache rewritten.
        peer.route(QStringLiteral("/api/v1/localizations/fa"), {200, localeBody("2026-06-01T00:00:00Z", "درود")});
        // The cached file still says 2026-05-01 while this config's bootstrap says 2026-06-01, so
        // the cache is older and gets replaced. The table served now carries the June date too;
        // with the May date, the rewritten cache would still be behind the bootstrap.
        auto newer = configWith(peer, dir, "2026-06-01T00:00:00Z");
        BackendLocalizationsDelegate again(*newer, dir.path());
        QCOMPARE(awaitTask(again.load(QStringLiteral("fa"))).trans(QStringLiteral("Hello")), QStringLiteral("درود"));
        QCOMPARE(peer.count(QStringLiteral("/api/v1/localizations/fa")), 2);
        QCOMPARE(awaitTask(again.load(QStringLiteral("fa"))).trans(QStringLiteral("Hello")), QStringLiteral("درود"));
        QCOMPARE(peer.count(QStringLiteral("/api/v1/localizations/fa")), 2);

        // A broken cache counts as none; a failed download gives an empty table.
        QFile broken(dir.filePath(QStringLiteral("fa.json")));
        broken.open(QIODevice::WriteOnly | QIODevice::Truncate);
        broken.write("{not json");
        broken.close();
        // With the cache unreadable and the peer answering 500, neither source can supply a table.
        peer.route(QStringLiteral("/api/v1/localizations/fa"), {500, "{}"});
        const BackendLocalizations empty = awaitTask(again.load(QStringLiteral("fa")));
        QCOMPARE(empty.size(), 0);
        // A text missing from the table comes back unchanged, so an empty table still gives usable
        // labels.
        QCOMPARE(empty.trans(QStringLiteral("Hello")), QStringLiteral("Hello"));
    }

    void unplainLanguageCodeIsNeverRequestedNorWritten()
    {
        QTemporaryDir dir;
        HttpFixture peer;
        auto config = configWith(peer, dir, "2026-05-01T00:00:00Z");
        // Whatever is asked, the peer answers with a valid table.
        peer.setHandler([](const FixtureRequest &) { return FixtureResponse{200, localeBody("2026-05-01T00:00:00Z", "x")}; });
        // Forgets the bootstrap request made by configWith, so the count of 0 below covers the
        // delegate alone.
        peer.clear();
        // Three levels deep on purpose: from a/b/c, "../../../x" plus ".json" lands on x.json
        // directly in the temporary folder, and so does the "fa/" form with its four steps up.
        // That is the file looked for afterwards.
        const QString cache = dir.filePath(QStringLiteral("a/b/c"));
        QVERIFY(QDir().mkpath(cache));
        BackendLocalizationsDelegate delegate(*config, cache);
        for (const QString &code : {QStringLiteral("../../../x"), QStringLiteral("fa/../../../../x"), QStringLiteral("..")}) {
            QCOMPARE(awaitTask(delegate.load(code)).size(), 0);
        }
        QCOMPARE(peer.requests().size(), 0);
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("x.json"))));
        QCOMPARE(QDir(cache).entryList(QDir::Files).size(), 0);
    }

    void silentBackendGivesAnEmptyTableAtStartUp()
    {
        QTemporaryDir dir;
        HttpFixture peer;
        auto config = configWith(peer, dir, "2026-05-01T00:00:00Z");
        FixtureResponse never;
        never.kind = FixtureResponse::Kind::never;
        peer.route(QStringLiteral("/api/v1/localizations/fa"), never);
        // Only the start-up limit can end this request.
        config->httpClient()->setRequestTimeout(std::chrono::hours(1));
        // Set only after configWith has finished its own start, so the short limit applies to the
        // table's request and not to the bootstrap.
        config->startupTimeout = std::chrono::milliseconds(300);
        BackendLocalizationsDelegate delegate(*config, dir.path());
        QCOMPARE(awaitTask(delegate.load(QStringLiteral("fa"))).size(), 0);
        // One recorded request shows that the empty table came from giving up on the peer, not
        // from skipping the download.
        QCOMPARE(peer.count(QStringLiteral("/api/v1/localizations/fa")), 1);
    }

    void placeholders()
    {
        QCOMPARE(replacePlaceHolders(QStringLiteral("تعداد :count فایل به صف دانلود اضافه شد."), {{QStringLiteral("count"), QStringLiteral("3")}}),
                 QStringLiteral("تعداد 3 فایل به صف دانلود اضافه شد."));
        // Entries apply in order, each on the result of the ones before.
        QCOMPARE(replacePlaceHolders(QStringLiteral(":who says"), {{QStringLiteral("who"), QStringLiteral(":name")}, {QStringLiteral("name"), QStringLiteral("Sara")}}),
                 QStringLiteral("Sara says"));
        // Names have no end marker: :count matches the start of :counter.
        QCOMPARE(replacePlaceHolders(QStringLiteral(":counter"), {{QStringLiteral("count"), QStringLiteral("5")}}), QStringLiteral("5er"));
        // A value is inserted literally.
        QCOMPARE(replacePlaceHolders(QStringLiteral("a :x"), {{QStringLiteral("x"), QStringLiteral("\\1$0")}}), QStringLiteral("a \\1$0"));
        // The key is the text with its placeholder still in it. The lookup comes first and the
        // replacement second: "Hi :n" becomes "سلام :n", then "سلام Ali". Replacing first would
        // look up "Hi Ali", which the table lacks.
        BackendLocalizations::setCurrent(BackendLocalizations({{QStringLiteral("Hi :n"), QStringLiteral("سلام :n")}}));
        QCOMPARE(trans(QStringLiteral("Hi :n"), {{QStringLiteral("n"), QStringLiteral("Ali")}}), QStringLiteral("سلام Ali"));
        QCOMPARE(trans(QStringLiteral("untranslated")), QStringLiteral("untranslated"));
        BackendLocalizations::setCurrent({});
    }

    void englishTextsShowInPersian()
    {
        // The few texts the app names in English read Persian, unless the backend translates them.
        for (const char *english : {"File download failed", "Try Again", "Use buttons bellow to move or copy files here.",
                                    "Restore", "To view this folder, you need to restore it first", "Folder is in trash",
                                    "Restored :name", ":current of :total (:percentage%) loaded"}) {
            // No values are passed, so names such as :current stay in the text. They are Latin
            // letters and would trip the next check if left in.
            const QString shown = trans(QString::fromUtf8(english)).remove(QRegularExpression(QStringLiteral(":[a-z]+")));
            QVERIFY2(!shown.contains(QRegularExpression(QStringLiteral("[A-Za-z]{2,}"))), english);
        }
        QCOMPARE(trans(QStringLiteral("Restored :name"), {{QStringLiteral("name"), QStringLiteral("x")}}),
                 QStringLiteral("x بازگردانی شد"));
        BackendLocalizations::setCurrent(BackendLocalizations({{QStringLiteral("Try Again"), QStringLiteral("دوباره")}}));
        QCOMPARE(trans(QStringLiteral("Try Again")), QStringLiteral("دوباره"));
        BackendLocalizations::setCurrent({});
    }

    // Accepted forms all end as eleven digits starting with 09, whatever the prefix, digit script
    // or separators. An empty expected value stands for a refused number.
    void mobile_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("persian digits with spaces") << QStringLiteral("۰۹۱۲ ۱۲۳ ۴۵۶۷") << "09121234567";
        QTest::newRow("+98 with hyphens") << "+98-912-123-4567" << "09121234567";
        QTest::newRow("0098") << "00989121234567" << "09121234567";
        QTest::newRow("bare") << "9121234567" << "09121234567";
        QTest::newRow("arabic-indic and parentheses") << QStringLiteral("(٠٩١٢) ١٢٣٤٥٦٧") << "09121234567";
        QTest::newRow("one digit missing") << "0912123456" << "";
        QTest::newRow("landline") << "02112345678" << "";
        QTest::newRow("letters") << "0912abc4567" << "";
    }

    void mobile()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        // A refused number gives no value, which value_or turns into an empty string to match the
        // row; isMobile has to agree with that outcome.
        QCOMPARE(normalizeMobile(input).value_or(QString()), expected);
        QCOMPARE(isMobile(input), !expected.isEmpty());
        QVERIFY(!normalizeMobile(std::nullopt));
    }

    void formatting()
    {
        QCOMPARE(formatMobile(QStringLiteral("09121234567")), QStringLiteral("0912 123 4567"));
        // One digit short of a full number, so the text is returned without grouping.
        QCOMPARE(formatMobile(QStringLiteral("0912123456")), QStringLiteral("0912123456"));
        QCOMPARE(toEnglishDigits(QStringLiteral("۱۲۳a٤")), QStringLiteral("123a4"));
        QCOMPARE(capitalize(QStringLiteral("abc")), QStringLiteral("Abc"));
        QCOMPARE(capitalize(QString()), QString());
        QVERIFY(isWideLayout(900));
        // The width limit is inclusive: 900 is wide, 899.5 is not.
        QVERIFY(!isWideLayout(899.5));
    }

    void bidiNames()
    {
        // An override inside a name must not reorder what follows it.
        const QString spoof = QStringLiteral("evil") + QChar(0x202E) + QStringLiteral("gpj.exe");
        // U+202E makes the text after it run right to left, so this name would be drawn as
        // "evilexe.jpg". Removing the mark shows the real ending.
        QCOMPARE(stripBidiControls(spoof), QStringLiteral("evilgpj.exe"));
        // The name is stripped first and then wrapped in U+2068 and U+2069, so its direction is
        // settled inside the pair and does not affect the text around it.
        QCOMPARE(displayName(spoof), QChar(0x2068) + QStringLiteral("evilgpj.exe") + QChar(0x2069));
        const QString isolated = QChar(0x2066) + QStringLiteral("a") + QChar(0x2069) + QChar(0x202A);
        QCOMPARE(stripBidiControls(isolated), QStringLiteral("a"));
        QCOMPARE(isolate(QStringLiteral("0912 123 4567")),
                 QChar(0x2068) + QStringLiteral("0912 123 4567") + QChar(0x2069));
    }

    // Units step by 1024, and decimals appear only when needed: 1536 / 1024 gives "1.50", while
    // 2048 / 1024 gives "2". The casts to qint64 come before the shifts because values such as 2
    // << 40 do not fit in 32 bits.
    void sizes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("bytes") << qint64(500) << "500 B";
        QTest::newRow("zero") << qint64(0) << "0 B";
        QTest::newRow("1536") << qint64(1536) << QStringLiteral("1.50 کیلوبایت");
        QTest::newRow("2048") << qint64(2048) << QStringLiteral("2 کیلوبایت");
        QTest::newRow("1.5 MiB keeps decimals") << qint64(1572864) << QStringLiteral("1.50 مگابایت");
        QTest::newRow("5 MiB") << qint64(5) * 1048576 << QStringLiteral("5 مگابایت");
        QTest::newRow("GiB") << (qint64(3) << 30) + (qint64(1) << 29) << QStringLiteral("3.50 گیگابایت");
        QTest::newRow("TB") << (qint64(2) << 40) << "2 TB";
        QTest::newRow("PB") << (qint64(3) << 50) << "3 PB";
    }

    void sizes()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, expected);
        QCOMPARE(sizeText(bytes), expected);
        QCOMPARE(sizeText(QString::number(bytes)), expected);
    }

    void sizeOfNonNumber()
    {
        try {
            // Trailing letters make the whole text invalid; the leading 12 is not used. Reaching
            // the next line means that nothing was thrown.
            sizeText(QStringLiteral("12kb"));
            QFAIL("no error");
        } catch (const std::invalid_argument &e) {
            QVERIFY(QString::fromUtf8(e.what()).startsWith(QStringLiteral("Can not parse the size parameter: ")));
        }
    }
};

// Runs with a QCoreApplication only, so these tests need no display.
QTEST_GUILESS_MAIN(TestTextL10n)
#include "test_text_l10n.moc"
