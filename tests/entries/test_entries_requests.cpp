// The exact requests of the entries API, recorded by a small HTTP peer: method,
// path, query, headers and body, including what the local backend cannot tell
// apart (a member sent as null versus left out, a spoofed PUT versus a POST).
#include "entries/file_entries_api.h"
#include "support/await.h"
#include "support/http_fixture.h"
#include "support/json_compare.h"

#include <QFile>
#include <QTest>

namespace {

// ABRINAK_TEST_DATA is a string literal that the preprocessor pastes in front of the path. If the
// file cannot be opened the result is an empty object, so the trouble shows up later, when a call
// tries to read an entry that has no id.
Json sampleEntry()
{
    QFile f(QStringLiteral(ABRINAK_TEST_DATA "/entries/entry_backend.json"));
    if (!f.open(QIODevice::ReadOnly))
        return Json::object();
    return parseJson(f.readAll());
}

// The answer is the same single user whatever was asked, so a test that shares with two addresses
// still gets one user back, with id 7. Tests of the reply check these values, not the ones they
// sent.
Json usersAnswer()
{
    Json user = Json::object();
    user["email"] = "friend@abrinak.test";
    user["id"] = 7;
    user["owns_entry"] = false;
    user["entry_permissions"] = Json{{"edit", false}, {"view", true}, {"download", true}};
    return Json{{"users", Json::array({user})}};
}

// The link sits under a "link" member here, while the tests compare the result of a call with the
// inner object. That is how they check that the API unwraps the answer.
Json linkAnswer()
{
    return Json{{"link", Json{{"id", 3}, {"hash", "abc"}, {"allow_edit", false}}}};
}

/// Answers every call of the API with a body its caller can read.
FixtureResponse answer(const FixtureRequest &r)
{
    // The path comes without the query, so the suffix tests below also work for addresses that
    // carry an access token. Calls that match no branch, such as rename and the listing, get a
    // "fileEntry" body.
    const QString path = r.path();
    Json body = Json::object();
    if (path.endsWith(QLatin1String("/folders")))
        body["folder"] = sampleEntry();
    else if (path.endsWith(QLatin1String("/move")) || path.endsWith(QLatin1String("/duplicate")))
        body["entries"] = Json::array({sampleEntry()});
    else if (path.endsWith(QLatin1String("/share")) || path.endsWith(QLatin1String("/unshare"))
             || path.endsWith(QLatin1String("/change-permissions")))
        body = usersAnswer();
    else if (path.endsWith(QLatin1String("/shareable-link")))
        body = r.method == "DELETE" ? Json{{"status", "success"}} : linkAnswer();
    else if (path.contains(QLatin1String("/file-entries/sync-info")))
        body["entries"] = Json::array({Json{{"updated_at", nullptr}, {"file_name", "a.txt"}}});
    else if (path.startsWith(QLatin1String("/api/v1/uploads/")))
        return {200, "plain text \xd9\x85\xd8\xaa\xd9\x86", "text/plain; charset=utf-8"};
    else
        body["fileEntry"] = sampleEntry();
    // Just the status and the body are given here. The uploads branch above also names a content
    // type, because its reader gets plain text and not JSON.
    return {200, dumpJson(body)};
}

} // namespace

// Each test makes a call, waits for it, and then inspects what the peer recorded. The peer lives
// as long as the test object, while the client and the API are built anew before each test
// function.
class TestEntriesRequests : public QObject
{
    Q_OBJECT
    HttpFixture peer{answer};
    // The API holds a raw pointer to this client, so the client is declared first: members are
    // destroyed in reverse order, and the API goes before what it points to.
    std::unique_ptr<AppHttpClient> client;
    std::unique_ptr<FileEntriesApi> api;

private Q_SLOTS:
    // Qt Test runs this before each test function. The fresh client undoes the token change made
    // in fileContentsRequest, and the cleared record lets linkRequests count its own requests from
    // zero.
    void init()
    {
        // The version is v3 on purpose: the preview address is fixed to v1, and the two could not
        // be told apart if the client were also set to v1.
        client = std::make_unique<AppHttpClient>(peer.url(), QStringLiteral("v3"));
        client->setAccessToken(QStringLiteral("5|tok"));
        api = std::make_unique<FileEntriesApi>(client.get(), nullptr);
        peer.clear();
    }

    void noneIsSentAsNull()
    {
        // The backend treats a null member as "clear it" and a missing one as "keep it":
        // these three calls must send the member, as null.
        awaitTask(api->renameFile(12, QStringLiteral("نام تازه")));
        // last() gives the most recent request, so it has to be read after the awaited call and
        // before the next one.
        FixtureRequest r = peer.last();
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.path(), QStringLiteral("/api/v3/file-entries/12"));
        JSON_COMPARE(r.json(), (Json{{"name", "نام تازه"}, {"description", nullptr}, {"_method", "PUT"}}));

        // The move type picks the end of the path: move goes to "/move" and copy goes to
        // "/duplicate". The body has the same two members in both cases.
        awaitTask(api->moveOrCopyEntries({4, 5}, std::nullopt, EntryMoveType::move));
        r = peer.last();
        QCOMPARE(r.path(), QStringLiteral("/api/v3/file-entries/move"));
        JSON_COMPARE(r.json(), (Json{{"entryIds", {4, 5}}, {"destinationId", nullptr}}));

        // The destination is 2^53 + 1, the first whole number a double cannot hold. If the id
        // passed through floating point it would arrive as 9007199254740992 and the comparison
        // would fail.
        awaitTask(api->moveOrCopyEntries({4}, Q_INT64_C(9007199254740993), EntryMoveType::copy));
        r = peer.last();
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.path(), QStringLiteral("/api/v3/file-entries/duplicate"));
        JSON_COMPARE(r.json(), (Json{{"entryIds", {4}}, {"destinationId", Q_INT64_C(9007199254740993)}}));

        awaitTask(api->createFolder(QStringLiteral("f"), std::nullopt));
        JSON_COMPARE(peer.last().json(), (Json{{"name", "f"}, {"parentId", nullptr}}));
        // The parent id is given as text and must stay text in the body ("31", not 31), unlike
        // destinationId above, which is sent as a number.
        awaitTask(api->createFolder(QStringLiteral("f"), QStringLiteral("31")));
        JSON_COMPARE(peer.last().json(), (Json{{"name", "f"}, {"parentId", "31"}}));
    }

    void sharingBodies()
    {
        // The three flags are edit, view and download in that order, as the expected body shows.
        // Swapping two of them would still compile, so the mixed values here guard the order.
        const QList<FileEntryUser> added = awaitTask(
            api->addUsers(8, {QStringLiteral("a@x.test"), QStringLiteral("b@x.test")}, SharedEntryPermissions(false, true, true)));
        FixtureRequest r = peer.last();
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.path(), QStringLiteral("/api/v3/file-entries/8/share"));
        // The braces for "emails" become an array because their elements are plain strings, while
        // those for "permissions" become an object because each element is a pair that starts with
        // a string.
        JSON_COMPARE(r.json(), (Json{{"emails", {"a@x.test", "b@x.test"}},
                                     {"permissions", {{"edit", false}, {"view", true}, {"download", true}}}}));
        // Two addresses were sent, but the peer's fixed answer holds one user. This checks that
        // the list is read from the answer and not built from the arguments.
        QCOMPARE(added.size(), 1);
        QCOMPARE(added.first().id, std::optional<qint64>(7));
        QVERIFY(added.first().entryPermissions.download);

        // The call takes the entry id first and the user id second: 8 ends up in the path and 7 in
        // the body. Two numbers of the same type are easily swapped, hence the different values.
        awaitTask(api->changePermissions(8, 7, SharedEntryPermissions(true, true, true)));
        r = peer.last();
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.path(), QStringLiteral("/api/v3/file-entries/8/change-permissions"));
        JSON_COMPARE(r.json(), (Json{{"userId", 7},
                                     {"permissions", {{"edit", true}, {"view", true}, {"download", true}}},
                                     {"_method", "PUT"}}));

        // Removing a user is a real POST, so the expected body has no "_method" member, unlike the
        // permission change before it.
        awaitTask(api->removeUser(8, 7));
        r = peer.last();
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.path(), QStringLiteral("/api/v3/file-entries/8/unshare"));
        JSON_COMPARE(r.json(), (Json{{"userId", 7}}));
    }

    void linkRequests()
    {
        // The two null members must reach the backend as null. The API passes the payload on and
        // does not drop or rename its members.
        const Json payload{{"allowEdit", true}, {"allowDownload", false}, {"password", nullptr}, {"expiresAt", nullptr}};

        // No link yet: a plain POST carrying the payload as it is.
        JSON_COMPARE(awaitTask(api->crupdateLink(6, false, payload)), linkAnswer().at("link"));
        FixtureRequest r = peer.last();
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.path(), QStringLiteral("/api/v3/file-entries/6/shareable-link"));
        JSON_COMPARE(r.json(), payload);

        // An existing link: the same path, spoofed as PUT.
        awaitTask(api->crupdateLink(6, true, payload));
        r = peer.last();
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.path(), QStringLiteral("/api/v3/file-entries/6/shareable-link"));
        // The expected body is the same payload plus one member, so the update differs from the
        // creation by nothing but the spoofed method.
        Json spoofed = payload;
        spoofed["_method"] = "PUT";
        JSON_COMPARE(r.json(), spoofed);

        JSON_COMPARE(awaitTask(api->fetchLink(6)), linkAnswer().at("link"));
        r = peer.last();
        QCOMPARE(r.method, QByteArray("GET"));
        QCOMPARE(r.path(), QStringLiteral("/api/v3/file-entries/6/shareable-link"));
        QVERIFY(r.query().isEmpty());

        // The deletion uses the real DELETE method and still carries "_method" in its body, so
        // both places are checked.
        awaitTask(api->deleteLink(6));
        r = peer.last();
        QCOMPARE(r.method, QByteArray("DELETE"));
        QCOMPARE(r.path(), QStringLiteral("/api/v3/file-entries/6/shareable-link"));
        JSON_COMPARE(r.json(), (Json{{"_method", "DELETE"}}));
        // Two link writes, one fetch and one deletion make four requests. A hidden extra call,
        // such as looking up the link before writing it, would raise the count.
        QCOMPARE(peer.requests().size(), 4);
    }

    void fileContentsRequest()
    {
        // The preview address: always "api/v1" in place of "secure/", the token encoded.
        FileEntry e;
        e.url = QStringLiteral("secure/uploads/44");
        // The token holds "|" and "/", which must be escaped in a query value but not in a header.
        // The checks below expect 5%7Ca%2Fb in the address and the raw 5|a/b after "Bearer".
        client->setAccessToken(QStringLiteral("5|a/b"));
        const QString text = awaitTask(api->getFileContents(e));
        QCOMPARE(text, QStringLiteral("plain text متن"));
        const FixtureRequest r = peer.last();
        QCOMPARE(r.method, QByteArray("GET"));
        QCOMPARE(r.path(), QStringLiteral("/api/v1/uploads/44"));
        // The raw target is compared as well as the decoded items, since decoding would hide
        // whether the token had been escaped at all.
        QCOMPARE(r.target, QByteArray("/api/v1/uploads/44?accessToken=5%7Ca%2Fb"));
        QCOMPARE(r.queryItems(), (QList<QPair<QString, QString>>{{QStringLiteral("accessToken"), QStringLiteral("5|a/b")}}));
        QCOMPARE(r.headers.value("content-type"), QByteArray("text/plain"));
        QCOMPARE(r.headers.value("authorization"), QByteArray("Bearer 5|a/b"));

        // Without an address there is nothing to fetch, and nothing is sent.
        peer.clear();
        e.url.reset();
        // The call and the wait are both inside the macro, so the test holds whether the exception
        // is thrown at once or when the task is awaited.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, awaitTask(api->getFileContents(e)));
        QVERIFY(peer.requests().isEmpty());
    }

    void listQueryKeepsOrderAndText()
    {
        Json q = Json::object();
        q["orderBy"] = "updatedAt";
        q["page"] = "2";
        // These characters break a careless encoder: a bare "&" would split the pair, a bare "+"
        // may be read as a space, and a bare "%" would start an escape. The text must come back
        // unchanged after decoding.
        q["query"] = "c++ & 100%/x گزارش";
        // A null member is left out of the query, so three items are expected from four members.
        // In a JSON body, by contrast, null is sent.
        q["type"] = nullptr;
        awaitTask(api->loadEntries(q));
        const FixtureRequest r = peer.last();
        QCOMPARE(r.method, QByteArray("GET"));
        QCOMPARE(r.path(), QStringLiteral("/api/v3/drive/file-entries"));
        QCOMPARE(r.queryItems(), (QList<QPair<QString, QString>>{{QStringLiteral("orderBy"), QStringLiteral("updatedAt")},
                                                                 {QStringLiteral("page"), QStringLiteral("2")},
                                                                 {QStringLiteral("query"), QStringLiteral("c++ & 100%/x گزارش")}}));
        QVERIFY(r.body.isEmpty());
    }

    void syncInfoBody()
    {
        // Two names go out and one entry comes back, with a null update time. The call must accept
        // both the shorter list and the missing time.
        const QList<EntrySyncInfo> info = awaitTask(api->getSyncInfo({QStringLiteral("a.txt"), QStringLiteral("ب.txt")}));
        JSON_COMPARE(peer.last().json(), (Json{{"fileNames", {"a.txt", "ب.txt"}}}));
        QCOMPARE(info.size(), 1);
        QCOMPARE(info.first().fileName, std::optional<QString>(QStringLiteral("a.txt")));
    }
};

// The guiless main still creates a core application, which the networking needs for its event
// loop. The moc output is included below because the Q_OBJECT class is declared in this source
// file.
QTEST_GUILESS_MAIN(TestEntriesRequests)
#include "test_entries_requests.moc"
