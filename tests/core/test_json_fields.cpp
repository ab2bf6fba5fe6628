// The JSON member readers: absent and null give none everywhere; each reader's
// name says what a value of another type does.
#include "core/json_fields.h"

#include <QTest>

using namespace jsonfield;

namespace {
/// "none", "throws" or the value read, as text.
template<class F>
QString outcome(F read, const char *value)
{
    // A null pointer builds an object without the member, while the text "null" builds one whose
    // member is present and holds JSON null, so the two none cases stay distinct. Parsing sits
    // before the try, so malformed text in a row is not reported as "throws".
    const Json j = value ? Json{{"k", parseJson(QByteArray(value))}} : Json::object();
    try {
        const auto v = read(j, "k");
        if (!v)
            return QStringLiteral("none");
        // The branch is picked at compile time because QString::number takes no QString. Both text
        // and integer readers can then share one template.
        if constexpr (std::is_same_v<std::decay_t<decltype(*v)>, QString>)
            return *v;
        else
            return QString::number(*v);
    } catch (const std::runtime_error &) {
        // Only std::runtime_error counts as the expected refusal. An exception of an unrelated
        // type leaves this helper and fails the row.
        return QStringLiteral("throws");
    }
}
} // namespace

class TestJsonFields : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readers_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QByteArray>("value"); // empty: member absent
        QTest::addColumn<QString>("expected");
        const auto row = [](const char *reader, const char *value, const char *expected) {
            QTest::addRow("%s %s", reader, value) << QString::fromLatin1(reader) << QByteArray(value)
                                                  << QString::fromUtf8(expected);
        };
        // Six readers with two rows each give twelve rows. An absent member and a null one must
        // read alike, even for the readers that throw on a wrong type.
        for (const char *r : {"textOrThrow", "textConverting", "textOrNone", "intOrThrow", "intConverting",
                              "intConvertingOrNone"}) {
            row(r, "", "none");
            row(r, "null", "none");
        }
        row("textOrThrow", "\"a\"", "a");
        row("textOrThrow", "5", "throws");
        row("textConverting", "5", "5");
        row("textConverting", "true", "true");
        row("textOrNone", "5", "none");
        row("textOrNone", "\"b\"", "b");
        row("intOrThrow", "7", "7");
        row("intOrThrow", "\"7\"", "throws");
        // A fraction is refused here, while intConverting below cuts 7.9 down to 7 without
        // rounding.
        row("intOrThrow", "7.5", "throws");
        row("intConverting", "7.9", "7");
        row("intConverting", "\" 12 \"", "12");
        row("intConverting", "\"x\"", "throws");
        row("intConverting", "true", "throws");
        row("intConvertingOrNone", "\"12\"", "12");
        row("intConvertingOrNone", "\"x\"", "none");
        row("intConvertingOrNone", "[1]", "none");
    }
    void readers()
    {
        QFETCH(QString, reader);
        QFETCH(QByteArray, value);
        const char *v = value.isEmpty() ? nullptr : value.constData();
        QString got;
        // Readers are matched by name, and a name without a branch of its own ends in the last
        // else. A new reader therefore needs a branch here as well as its rows.
        if (reader == QLatin1String("textOrThrow"))
            got = outcome(textOrThrow, v);
        else if (reader == QLatin1String("textConverting"))
            got = outcome(textConverting, v);
        else if (reader == QLatin1String("textOrNone"))
            got = outcome(textOrNone, v);
        else if (reader == QLatin1String("intOrThrow"))
            got = outcome(intOrThrow, v);
        else if (reader == QLatin1String("intConverting"))
            got = outcome(intConverting, v);
        else
            got = outcome(intConvertingOrNone, v);
        QTEST(got, "expected");
    }

    void requiredMembers()
    {
        const Json j = parseJson(QByteArray("{\"t\":\"x\",\"n\":3,\"z\":null}"));
        QCOMPARE(requiredText(j, "t"), QStringLiteral("x"));
        QCOMPARE(requiredInt(j, "n"), 3);
        // Null counts as missing for the required readers, where the optional ones give none.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, requiredText(j, "z"));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, requiredInt(j, "t"));
        // Comparing with a filled optional tells a stored false from an absent member.
        QCOMPARE(boolOrThrow(parseJson(QByteArray("{\"b\":false}")), "b"), std::optional<bool>(false));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, boolOrThrow(j, "n"));
    }
};

QTEST_GUILESS_MAIN(TestJsonFields)
#include "test_json_fields.moc"
