// `ls` reads each page's lines straight from the text; it must print exactly what the
// entry model prints for every page, and refuse every page the model refuses.
#include "cli/cli_entries.h"
#include "cli/cli_listing_page.h"

#include <QTest>

namespace {

/// What `ls` printed before the fast reading: each record through the entry model.
ListingPage throughTheModel(const QByteArray &page)
{
    // The record goes through a table of one entry, of which the first line is taken; value(0)
    // gives an empty string should there be none. The newline is added here, so the fast reading
    // has to end its lines the same way.
    return renderedPage(page, [](const Json &record) {
        return entryTable({FileEntry::fromJson(record)}).value(0).toUtf8() + '\n';
    });
}

// The extra members follow the ready ones, so a name given again stands twice in the object and
// the later value counts: with "file_size":1.5 the record holds 52344 first, then 1.5, and is
// refused. Empty members add no comma, which would break the JSON.
QByteArray record(const QByteArray &members)
{
    return R"({"id":7,"name":"report.pdf","type":"pdf","file_size":52344,"hash":"h7","path":"7",)"
           R"("created_at":"2024-01-01T10:00:00.000000Z","updated_at":"2024-03-05T08:09:10.000000Z")"
        + (members.isEmpty() ? QByteArray() : ',' + members) + '}';
}

// The records are pasted between the brackets as they are: several need their own commas, and an
// empty text gives an empty list.
QByteArray page(const QByteArray &records, const QByteArray &rest = R"("current_page":1,"last_page":3,"per_page":2,"total":5)")
{
    return R"({"data":[)" + records + "]," + rest + '}';
}

} // namespace

class TestListingPage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void theSameLinesAsTheEntryModel_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("readable");
        QTest::newRow("plain") << page(record({}) + ',' + record(R"("extra":[1,{"a":null}])")) << true;
        QTest::newRow("empty page") << page({}) << true;
        QTest::newRow("folder, no size")
            << page(R"({"id":3,"name":"docs","type":"folder","file_size":null,"hash":"h3","path":"3",)"
                    R"("created_at":"2024-01-01T10:00:00Z","updated_at":"2024-01-01T23:59:59+03:30"})")
            << true;
        QTest::newRow("Persian, escapes, a pair") << page(record("\"name\":\"گزارش \\u0627\\n\\\"x\\\"\\ud83d\\ude00.txt\""))
                                                  << true;
        // Here the raw string passes the escapes on: U+009B and U+007F are control characters,
        // U+202E turns the text after it right to left.
        QTest::newRow("controls and direction marks")
            << page(record(R"("name":"a\u009b2J\u007fb\u202etxt.exe")")) << true;
        QTest::newRow("people, tags, rights")
            << page(record(R"("users":[{"id":1,"email":"a@b"}],"tags":[],"permissions":{"files.update":true},)"
                           R"("thumbnail":false,"parent_id":null,"description":null)"))
            << true;
        // This is 2^63 - 1, the largest signed 64-bit number; the refused size further down is ten
        // times as much.
        QTest::newRow("huge size") << page(record(R"("file_size":9223372036854775807)")) << true;
        QTest::newRow("whitespace everywhere")
            << QByteArray(" {\n \"data\" : [ " + record({}) + " ] ,\t\"total\" : 1 } \r\n") << true;
        // The pagination can stand on either side of the list, so its place must not matter.
        QTest::newRow("pagination first") << QByteArray(R"({"last_page":2,"current_page":1,"data":[)" + record({}) + "]}")
                                          << true;
        QTest::newRow("a member twice") << page(record(R"("name":"second.txt","type":"text")")) << true;
        // Records the model refuses, pages that are not JSON or not a listing: both refuse.
        QTest::newRow("size too large for an integer") << page(record(R"("file_size":92233720368547758070)")) << false;
        QTest::newRow("size as a fraction") << page(record(R"("file_size":1.5)")) << false;
        QTest::newRow("id as text") << page(record(R"("id":"7")")) << false;
        QTest::newRow("required member null") << page(record(R"("hash":null)")) << false;
        // Written out in full because record() would put the hash in.
        QTest::newRow("required member missing")
            << page(R"({"id":7,"name":"n","type":"text","path":"7","created_at":"2024-01-01T10:00:00Z",)"
                    R"("updated_at":"2024-01-01T10:00:00Z"})")
            << false;
        QTest::newRow("a record that is not an object") << page("1") << false;
        // Without its last three bytes the page ends at "total", with no value and no closing
        // brace.
        QTest::newRow("cut short") << page(record({})).chopped(3) << false;
        QTest::newRow("trailing text") << page(record({})) + "x" << false;
        // C0 AF is a two-byte form of "/", which UTF-8 forbids. The literal is split because \xaf
        // would otherwise take the b as a further hex digit.
        QTest::newRow("overlong UTF-8") << page(record("\"name\":\"a\xc0\xaf" "b\"")) << false;
        QTest::newRow("lone surrogate") << page(record(R"("name":"a\udc00")")) << false;
        QTest::newRow("raw control character") << page(record("\"name\":\"a\x01\"")) << false;
        QTest::newRow("bad escape") << page(record(R"("name":"a\q")")) << false;
        QTest::newRow("leading zero") << page(record(R"("file_size":012)")) << false;
        QTest::newRow("nested too deep") << page(record("\"extra\":" + QByteArray(100, '[') + QByteArray(100, ']')))
                                         << false;
        QTest::newRow("data not a list") << QByteArray(R"({"data":{"id":1},"total":1})") << false;
        QTest::newRow("no data") << QByteArray(R"({"total":1})") << false;
        QTest::newRow("not an object") << QByteArray("[]") << false;
    }

    void theSameLinesAsTheEntryModel()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, readable);
        const ListingPage model = throughTheModel(bytes);
        const ListingPage fast = listingLines(bytes);
        // The model is held to the row first, so a wrong expectation shows up apart from a
        // difference between the two readings.
        QCOMPARE(model.readable, readable);
        QCOMPARE(fast.readable, model.readable);
        if (!readable)
            return;
        // Compared as QString, so that a failure shows text and not hex bytes.
        QCOMPARE(QString::fromUtf8(fast.text), QString::fromUtf8(model.text));
        QCOMPARE(fast.empty, model.empty);
        QCOMPARE(fast.pagination, model.pagination);
    }
};

QTEST_GUILESS_MAIN(TestListingPage)
#include "test_listing_page.moc"
