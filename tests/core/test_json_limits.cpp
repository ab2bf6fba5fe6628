// The one parse of outside and stored JSON: nesting is limited, so a hostile document
// fails like malformed text instead of overflowing the stack later.
#include "core/bootstrap_data.h"
#include "core/json.h"

#include <QTest>

namespace {

QByteArray nested(int depth, const QByteArray &open, const QByteArray &close, const QByteArray &inner = "1")
{
    return open.repeated(depth) + inner + close.repeated(depth);
}

} // namespace

class TestJsonLimits : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void depth_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("accepted");
        const int max = maxJsonDepth;
        QTest::newRow("objects 100000 deep") << nested(100000, "{\"a\":", "}") << false;
        QTest::newRow("arrays 100000 deep") << nested(100000, "[", "]") << false;
        QTest::newRow("arrays at the limit") << nested(max, "[", "]") << true;
        QTest::newRow("arrays one past the limit") << nested(max + 1, "[", "]") << false;
        QTest::newRow("mixed one past the limit") << nested(max / 2, "{\"k\":[", "]}", "{\"x\":1}") << false;
        QTest::newRow("unclosed 100000 deep") << QByteArray(100000, '[') << false;
        // Brackets inside strings are text, escaped quotes included.
        QTest::newRow("brackets in a string")
            << "[\"" + QByteArray(100000, '[') + "\\\"" + QByteArray(100000, '{') + "\"]" << true;
        QTest::newRow("many siblings") << "[" + QByteArray("[1],").repeated(100000) + "[1]]" << true;
        QTest::newRow("malformed stays malformed") << QByteArray("{\"a\": [1, 2") << false;
    }

    void depth()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, accepted);
        if (accepted) {
            const Json j = parseJson(text);
            const Json copy = j; // what overflowed before: copies and printing recurse
            QVERIFY(parseJson(dumpJson(copy)) == j);
        } else {
            QVERIFY_THROWS_EXCEPTION(Json::parse_error, parseJson(text));
        }
    }

    void recordsFromTextFailCleanly()
    {
        // A record read from a stored file, nested deep inside a member it keeps.
        const QByteArray locale = "{\"name\":\"n\",\"created_at\":\"2025-01-01T00:00:00Z\",\"updated_at\":"
                                  "\"2025-01-01T00:00:00Z\",\"language\":\"fa\",\"lines\":"
                                  + nested(100000, "{\"a\":", "}") + "}";
        QVERIFY_THROWS_EXCEPTION(std::exception, BackendLocale::fromRawJson(locale));
    }

    void scriptNumbersAtTheBoundary()
    {
        // Numbers from the screens are doubles; whole ones come back as integers
        // (an entry handed over by a screen must read like one from the backend).
        const QVariantMap plain{{QStringLiteral("id"), 9007199254740992.0},
                                {QStringLiteral("size"), 2.0},
                                {QStringLiteral("ratio"), 0.5},
                                {QStringLiteral("huge"), 1e300}};
        const Json j = variantToJson(plain);
        QVERIFY(j["id"].is_number_integer());
        QCOMPARE(j["id"].get<long long>(), 9007199254740992LL);
        QVERIFY(j["size"].is_number_integer());
        QVERIFY(j["ratio"].is_number_float());
        QVERIFY(j["huge"].is_number_float());
    }
};

QTEST_GUILESS_MAIN(TestJsonLimits)
#include "test_json_limits.moc"
