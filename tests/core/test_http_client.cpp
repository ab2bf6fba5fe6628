// The backend client against a local HTTP peer: error building, method spoofing,
// addresses, listeners, cancellation and the client's end.
#include "core/app_http_client.h"
#include "support/http_fixture.h"
#include "support/support_signin.h"
#include "support/json_compare.h"
#include "support/await.h"

#include <QCoroTask>
#include <QHostAddress>
#include <QTcpServer>
#include <QTest>

// Each test builds its own peer and client, so nothing carries over from one to the next. Where a
// test has both, the peer is declared first and so outlives the client that talks to it. Failures
// are looked at from two sides: the BackendError thrown to the caller and the requestFailed signal
// heard by listeners.
class TestHttpClient : public QObject
{
    Q_OBJECT

    template<class T>
    static BackendError failureOf(QCoro::Task<T> task)
    {
        // Runs the task to its end and hands back a copy of the error it threw, so that a test can
        // check the fields one by one. An exception of another type passes through.
        try {
            awaitTask(std::move(task));
        } catch (const BackendError &e) {
            return e;
        }
        // QVERIFY cannot be used here, as it returns without a value. qFatal ends the whole run,
        // so a request that wrongly succeeds cannot go on as an empty error.
        qFatal("request did not fail");
    }

private Q_SLOTS:
    void errorBodies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        // Empty means that no field errors at all are expected, not just none for the email.
        QTest::addColumn<QString>("emailError");

        // The email has a list and the password a plain string; both shapes have to be accepted.
        // The message becomes "first", the first entry of the first field, and not the general
        // message of the body.
        QTest::newRow("422 first field error wins") << 422
            << QByteArray("{\"message\":\"The given data was invalid.\",\"errors\":{\"email\":[\"first\",\"second\"],\"password\":\"short\"}}")
            << "first" << "first";
        // An empty message counts as none, so the user still gets a text.
        QTest::newRow("500 empty message") << 500 << QByteArray("{\"message\":\"\"}") << BackendError::unknownMessage
                                           << QString();
        QTest::newRow("body message") << 403 << QByteArray("{\"message\":\"forbidden\"}") << "forbidden" << QString();
        QTest::newRow("html page from a proxy") << 502 << QByteArray("<html><body>Bad gateway</body></html>")
                                                << BackendError::unknownMessage << QString();
        QTest::newRow("no body") << 500 << QByteArray() << BackendError::unknownMessage << QString();
    }

    void errorBodies()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QFETCH(QString, emailError);
        HttpFixture peer;
        // A body that starts with "<" is sent as text/html, as a proxy would send it; the rest,
        // the empty body too, goes out as JSON.
        peer.route(QStringLiteral("/api/v1/thing"), {status, body, body.startsWith('<') ? "text/html" : "application/json"});
        AppHttpClient client(peer.url(), QStringLiteral("v1"));
        // A failing QCOMPARE in the listener leaves just the lambda. The count, checked after the
        // request, is what shows that the signal came, and came once.
        int heard = 0;
        QObject::connect(&client, &AppHttpClient::requestFailed, [&](const BackendError &e) {
            ++heard;
            QCOMPARE(e.status, status);
        });
        const BackendError e = failureOf(client.get(QStringLiteral("/thing")));
        QCOMPARE(heard, 1);
        QCOMPARE(e.status, status);
        QCOMPARE(e.message, message);
        QVERIFY(!e.isCancel);
        QVERIFY(!e.noInternet);
        // The error names the full address, with the host and /api/v1, though the caller gave only
        // "/thing".
        QCOMPARE(e.uri.value_or(QString()), peer.url() + QStringLiteral("/api/v1/thing"));
        // The list of messages is reduced to one string per field: "second" is dropped and
        // at("email") holds "first".
        if (!emailError.isEmpty())
            QCOMPARE(toQt(e.errors.at("email").get<std::string>()), emailError);
        else
            QVERIFY(e.errors.empty());
    }

    void noConnection()
    {
        // Listening on port 0 makes the system pick a free port. Once closed, it refuses
        // connections at once, so the test needs no timeout.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const quint16 port = probe.serverPort();
        probe.close(); // nothing listens there now
        AppHttpClient client(QStringLiteral("http://127.0.0.1:%1").arg(port), QStringLiteral("v1"));
        const BackendError e = failureOf(client.get(QStringLiteral("/remote-config/mobile")));
        // There was no HTTP answer, yet the status is 500; noInternet is what tells this case from
        // a real 500 of the backend.
        QCOMPARE(e.status, 500);
        QVERIFY(e.noInternet);
        QCOMPARE(e.message, BackendError::noInternetMessage);
    }

    void noBackendAddressFailsLikeUnreachable()
    {
        // With no address there is nothing to connect to, but callers see the same kind of error
        // as for an unreachable backend and need no case of their own.
        AppHttpClient client(QString(), QStringLiteral("v1"));
        const BackendError e = failureOf(client.get(QStringLiteral("/remote-config/mobile")));
        QVERIFY(e.noInternet);
        QCOMPARE(e.status, 500);
    }

    void methodSpoofingAndHeaders()
    {
        HttpFixture peer([](const FixtureRequest &) { return FixtureResponse{200, "{}"}; });
        AppHttpClient client(peer.url(), QStringLiteral("v2"));
        client.setAccessToken(QStringLiteral("tok-1"));
        awaitTask(client.put(QStringLiteral("/file-entries/5"), Json{{"name", "x"}}));
        // Given without a leading slash, unlike the others; the path checked below has exactly one
        // slash at that place.
        awaitTask(client.delete_(QStringLiteral("file-entries/5/shareable-link")));
        awaitTask(client.post(QStringLiteral("/folders"), Json{{"name", "n"}, {"parentId", nullptr}}));
        // The null query is left out of the address altogether, whereas the null parentId in the
        // post above is sent as null. A null in a body carries meaning for the backend, so the two
        // must not be treated alike.
        awaitTask(client.get(QStringLiteral("/drive/file-entries"),
                                  Json{{"orderBy", "updatedAt"}, {"page", "2"}, {"query", nullptr}}));
        const auto &r = peer.requests();
        QCOMPARE(r.size(), 4);
        // A PUT travels as a POST whose body has "_method" added after the caller's own members.
        QCOMPARE(r[0].method, QByteArray("POST"));
        QCOMPARE(r[0].path(), QStringLiteral("/api/v2/file-entries/5"));
        JSON_COMPARE(parseJson(r[0].body), (Json{{"name", "x"}, {"_method", "PUT"}}));
        // A DELETE keeps its own verb and still carries "_method" in a body that the client makes
        // itself.
        QCOMPARE(r[1].method, QByteArray("DELETE"));
        QCOMPARE(r[1].path(), QStringLiteral("/api/v2/file-entries/5/shareable-link"));
        JSON_COMPARE(parseJson(r[1].body), (Json{{"_method", "DELETE"}}));
        JSON_COMPARE(parseJson(r[2].body), (Json{{"name", "n"}, {"parentId", nullptr}}));
        QCOMPARE(r[3].query(), QStringLiteral("orderBy=updatedAt&page=2"));
        // The GET is checked as well: it has the same three headers although it sends no body.
        for (const auto &req : r) {
            QCOMPARE(req.headers.value("authorization"), QByteArray("Bearer tok-1"));
            QCOMPARE(req.headers.value("accept"), QByteArray("application/json"));
            QCOMPARE(req.headers.value("content-type"), QByteArray("application/json"));
        }
        // An absent token leaves the header as it was.
        client.setAccessToken(std::nullopt);
        // Passing nullopt is not a sign-out: the old token goes on being sent. The check also
        // relies on the authorization header being the last of the defaults.
        QCOMPARE(client.defaultHeaders().last().second, QByteArray("Bearer tok-1"));
        QCOMPARE(client.authHeaders().size(), 1);
    }

    void redirectsCarryTheTokenOnlyWithinTheOrigin_data()
    {
        // Either "self", for a redirect back to the backend, or the address on which the second
        // peer listens.
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("followed");
        QTest::newRow("same origin") << QStringLiteral("self") << true;
        QTest::newRow("another address") << QStringLiteral("127.0.0.2") << false;
        // Same host, but both peers run at the same time and so have different ports. An origin is
        // scheme, host and port together, so this is another origin.
        QTest::newRow("another port") << QStringLiteral("127.0.0.1") << false;
    }
    void redirectsCarryTheTokenOnlyWithinTheOrigin()
    {
        QFETCH(QString, to);
        QFETCH(bool, followed);
        HttpFixture other(QHostAddress(to == QLatin1String("self") ? QStringLiteral("127.0.0.1") : to),
                          [](const FixtureRequest &) { return FixtureResponse{200, "{\"where\":\"other\"}"}; });
        // The backend's own address is known only once it listens, so the target is filled in
        // afterwards. The handler holds it by reference and reads it when a request comes.
        QString target;
        HttpFixture backend([&](const FixtureRequest &r) {
            if (r.path() == QLatin1String("/api/v1/moved"))
                return FixtureResponse{200, "{\"where\":\"backend\"}"};
            // A 307 asks for the same method at the new address.
            return FixtureResponse{307, "{}", "application/json", FixtureResponse::Kind::whole,
                                   {{"Location", target.toUtf8()}}};
        });
        target = (to == QLatin1String("self") ? backend.url() : other.url()) + QStringLiteral("/api/v1/moved");
        AppHttpClient client(backend.url(), QStringLiteral("v1"));
        client.setAccessToken(QStringLiteral("secret-token"));
        int heard = 0;
        QObject::connect(&client, &AppHttpClient::requestFailed, [&] { ++heard; });
        if (followed) {
            JSON_COMPARE(awaitTask(client.get(QStringLiteral("/drive/file-entries"))), (Json{{"where", "backend"}}));
            // (Qt may send a request again on a fresh connection: count by path.)
            QVERIFY(backend.count(QStringLiteral("/api/v1/moved")) >= 1);
            // Both the first request and the followed one must carry the token; dropping it within
            // the origin would sign the user out halfway.
            for (const FixtureRequest &r : backend.requests())
                QCOMPARE(r.headers.value("authorization"), QByteArray("Bearer secret-token"));
        } else {
            const BackendError e = failureOf(client.get(QStringLiteral("/drive/file-entries")));
            // The redirect that was not followed is reported with its own status and not turned
            // into 500.
            QCOMPARE(e.status, 307);
            QVERIFY(!e.isCancel);
            QVERIFY(!e.noInternet);
            QCOMPARE(e.message, QStringLiteral("خطای ناشناخته در شبکه رخ داده است"));
            QCOMPARE(heard, 1);
            // The other origin never hears from the client, let alone its token.
            QCOMPARE(other.requests().size(), 0);
        }
    }

    void fullAddressIsUsedUnchanged()
    {
        HttpFixture peer([](const FixtureRequest &) { return FixtureResponse{200, "plain text", "text/plain"}; });
        // Names under .invalid never resolve, so an answer can only come from the full address
        // that was passed in.
        AppHttpClient client(QStringLiteral("http://unused.invalid"), QStringLiteral("v1"));
        const QString text = awaitTask(client.getText(peer.url() + QStringLiteral("/elsewhere")));
        // getText gives the body as it is; the same body through get() would fail, as it is not
        // JSON.
        QCOMPARE(text, QStringLiteral("plain text"));
        QCOMPARE(peer.requests().at(0).path(), QStringLiteral("/elsewhere"));
    }

    void cancellation()
    {
        HttpFixture peer([](const FixtureRequest &) { return FixtureResponse{200, "{}"}; });
        AppHttpClient client(peer.url(), QStringLiteral("v1"));
        auto token = std::make_shared<CancelToken>();
        auto task = client.getText(QStringLiteral("/drive/file-entries"), Json::object(), {}, token);
        // No event loop runs between starting the request and this line, so the answer cannot have
        // arrived before the cancel.
        token->cancel();
        const BackendError e = failureOf(std::move(task));
        // Callers tell the two apart by these flags: a cancelled request must not look like a lost
        // connection.
        QVERIFY(e.isCancel);
        QVERIFY(!e.noInternet);
    }

    void prefixUrl_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("expected");
        // The root has a path of its own, which shows that the prefix is the whole address and not
        // just the host.
        const QString b = QStringLiteral("http://b.test/root");
        QTest::newRow("leading slash") << "/storage/a.png" << b + "/storage/a.png";
        QTest::newRow("no slash") << "storage/a.png" << b + "/storage/a.png";
        // An address that begins with "api" is given back as it is, without the root or a slash in
        // front.
        QTest::newRow("api stays") << "api/v1/x" << "api/v1/x";
        QTest::newRow("full stays") << "https://cdn.test/a.png" << "https://cdn.test/a.png";
        // Already complete, so it must not get the root a second time.
        QTest::newRow("backend prefix stays") << b + "/x" << b + "/x";
    }

    void prefixUrl()
    {
        QFETCH(QString, address);
        QFETCH(QString, expected);
        AppHttpClient client(QStringLiteral("http://b.test/root"), QStringLiteral("v1"));
        QCOMPARE(client.prefixUrl(address), expected);
        // The base for requests adds /api/v1 to the root, while prefixUrl adds the root alone.
        QCOMPARE(client.baseAddress(), QStringLiteral("http://b.test/root/api/v1"));
    }

    void paginationAndToBool()
    {
        // The per_page value comes as a string here and the others as numbers; it is read as 25
        // and written back as a number.
        const Pagination p = Pagination::fromJson(parseJson("{\"current_page\":2,\"per_page\":\"25\",\"last_page\":4,\"total\":90}"));
        QCOMPARE(p.perPage, 25);
        QCOMPARE(p.currentPage, 2);
        QVERIFY(p.toJson().at("per_page") == Json(25));
        // The dump is compared as text, so the order of the members matters too.
        QCOMPARE(Pagination::empty().toJson().dump(),
                 std::string("{\"current_page\":1,\"from\":0,\"last_page\":1,\"per_page\":25,\"to\":0,\"total\":0}"));

        // True are just the number 1, the boolean and the word "true". The string "1" and the
        // number 2 are false, unlike in C++ or PHP.
        const std::vector<std::pair<Json, bool>> cases{{Json(1), true},  {Json(true), true}, {Json("true"), true},
                                                       {Json(0), false}, {Json("1"), false}, {Json("false"), false},
                                                       {Json(nullptr), false}, {Json(2), false}};
        for (const auto &[value, expected] : cases)
            QVERIFY2(toBool(value) == expected, value.dump().c_str());
    }

    void answersThatNeverCompleteFail_data()
    {
        // Carries a FixtureResponse::Kind as its number; the test casts it back.
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("noInternet");
        // Accepted and never answered: runs out of time, like no connection.
        QTest::newRow("never answered") << int(FixtureResponse::Kind::never) << true;
        // A body that never ends: stopped at the size limit, long before the time limit.
        QTest::newRow("endless body") << int(FixtureResponse::Kind::endless) << false;
    }

    void answersThatNeverCompleteFail()
    {
        QFETCH(int, kind);
        QFETCH(bool, noInternet);
        // The start of a list that is never closed, so no part of it could be taken for a whole
        // answer.
        FixtureResponse answer{200, "[1,2,3,"};
        answer.kind = static_cast<FixtureResponse::Kind>(kind);
        HttpFixture peer;
        peer.route(QStringLiteral("/api/v1/drive/file-entries"), answer);
        AppHttpClient client(peer.url(), QStringLiteral("v1"));
        // The silent peer should run into the time limit, so that one is short. The endless one
        // gets 20 seconds, so that the limit of 1 MiB is reached first and the two causes stay
        // apart.
        client.setRequestTimeout(noInternet ? std::chrono::milliseconds(300) : std::chrono::milliseconds(20000));
        client.setMaxResponseBytes(1024 * 1024);
        int heard = 0;
        QObject::connect(&client, &AppHttpClient::requestFailed, [&] { ++heard; });

        const BackendError e = failureOf(client.get(QStringLiteral("/drive/file-entries")));
        QCOMPARE(heard, 1);
        QVERIFY(!e.isCancel);
        // Running out of time counts as no connection. Too large a body does not, since the
        // backend was there and answered.
        QCOMPARE(e.noInternet, noInternet);
        QCOMPARE(e.status, 500);
        QCOMPARE(e.message, noInternet ? BackendError::noInternetMessage : BackendError::unknownMessage);
        // The text form fails the same way.
        QCOMPARE(failureOf(client.getText(QStringLiteral("/drive/file-entries"))).noInternet, noInternet);
    }

    void announcedOversizeBodyFails()
    {
        // The body has 4096 spaces and "{}", 4098 bytes against a limit of 1024. Leading spaces
        // are valid JSON, so the same answer reads as an empty object once the default limit is
        // back: size alone made it fail.
        HttpFixture peer([](const FixtureRequest &) { return FixtureResponse{200, QByteArray(4096, ' ') + "{}"}; });
        AppHttpClient client(peer.url(), QStringLiteral("v1"));
        client.setMaxResponseBytes(1024);
        QVERIFY(!failureOf(client.get(QStringLiteral("/x"))).noInternet);
        client.setMaxResponseBytes(AppHttpClient::defaultMaxResponseBytes);
        JSON_COMPARE(awaitTask(client.get(QStringLiteral("/x"))), Json::object());
    }

    void queryValuesArriveAsGiven_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("plus") << QStringLiteral("c++ notes");
        QTest::newRow("delimiters") << QStringLiteral("c++ & 100%/x=y?#z;");
        QTest::newRow("persian") << QStringLiteral("گزارش ۱۴۰۳ + پیوست");
        QTest::newRow("emoji") << QStringLiteral("\U0001F600 a+b");
        // Text that looks encoded is still plain text: its "%" has to be sent as %25, or the
        // server would read "+ " where the user typed %2B%20.
        QTest::newRow("encoded look-alike") << QStringLiteral("%2B%20+");
    }

    void queryValuesArriveAsGiven()
    {
        QFETCH(QString, value);
        HttpFixture peer([](const FixtureRequest &) { return FixtureResponse{200, "{}"}; });
        AppHttpClient client(peer.url(), QStringLiteral("v1"));
        // Beyond the value under test this covers a plus in a key, a null that must vanish and a
        // number that is sent as text.
        awaitTask(client.get(QStringLiteral("/drive/file-entries"),
                             Json{{"query", toStd(value)}, {"a+b", "1"}, {"skipped", nullptr}, {"page", 2}}));
        // Read back as a server reads a query: "+" is a space, then percent-decoding.
        const QByteArray target = peer.requests().at(0).target;
        // Split before decoding: an "&" inside a value is still %26 here and must not start a new
        // pair.
        const QList<QByteArray> pairs = target.mid(target.indexOf('?') + 1).split('&');
        QStringList keys, values;
        for (QByteArray pair : pairs) {
            // This has to come before the percent-decoding. The other way round, a %2B would first
            // become "+" and then wrongly a space.
            pair.replace('+', ' ');
            const qsizetype eq = pair.indexOf('=');
            keys << QString::fromUtf8(QByteArray::fromPercentEncoding(pair.left(eq)));
            values << QString::fromUtf8(QByteArray::fromPercentEncoding(pair.mid(eq + 1)));
        }
        // The order is checked as well: the parameters go out in the order in which they were
        // given, without the null one.
        QCOMPARE(keys, (QStringList{QStringLiteral("query"), QStringLiteral("a+b"), QStringLiteral("page")}));
        QCOMPARE(values, (QStringList{value, QStringLiteral("1"), QStringLiteral("2")}));
    }

    void searchByNameFindsExactlyTheName()
    {
        TestServer server;
        QVERIFY(server.start());
        AppHttpClient client(server.url(), QStringLiteral("v1"));
        testsupport::signIn(&client);
        // Each look-alike is what a mangled query would find instead.
        const QStringList names{QStringLiteral("c++ notes"), QStringLiteral("c   notes"),
                                QStringLiteral("c++ & 100% x"), QStringLiteral("گزارش + \U0001F600"),
                                QStringLiteral("گزارش   \U0001F600")};
        for (const QString &name : names)
            awaitTask(client.post(QStringLiteral("/folders"), Json{{"name", toStd(name)}, {"parentId", nullptr}}));
        // Just the names with a plus are searched for; the other two are there to be found by
        // mistake.
        for (const QString &name : {names[0], names[2], names[3]}) {
            const Json page = awaitTask(client.get(QStringLiteral("/drive/file-entries"), Json{{"query", toStd(name)}}));
            QStringList found;
            for (const Json &e : page.at("data"))
                found << toQt(e.at("name").get<std::string>());
            // Exactly one hit: neither the look-alike nor an empty list passes.
            QCOMPARE(found, QStringList{name});
        }
    }

    void queryOfAFullAddressIsKept()
    {
        AppHttpClient client(QStringLiteral("http://b.test"), QStringLiteral("v1"));
        // The address already has a query, so the new parameter is joined with "&". The %2B in it
        // must neither be decoded nor become %252B, while the plus in the new value does get
        // encoded.
        const QUrl u = client.resolve(QStringLiteral("http://c.test/p?x=1%2B1"), Json{{"y", "a+b"}});
        QCOMPARE(u.toEncoded(), QByteArray("http://c.test/p?x=1%2B1&y=a%2Bb"));
    }

    void unreadableSuccessBodyFailsLikeAnyError_data()
    {
        QTest::addColumn<QByteArray>("verb");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("get, cut off") << QByteArray("GET") << QByteArray("{\"data\": [1, 2,");
        QTest::newRow("post, html page") << QByteArray("POST") << QByteArray("<html>ok</html>");
        // One level more than the reader allows. The brackets do match, so depth is the only
        // reason to refuse it.
        QTest::newRow("put, deeper than allowed")
            << QByteArray("PUT") << QByteArray(maxJsonDepth + 1, '[') + QByteArray(maxJsonDepth + 1, ']');
        QTest::newRow("delete, trailing junk") << QByteArray("DELETE") << QByteArray("{} x");
    }
    void unreadableSuccessBodyFailsLikeAnyError()
    {
        QFETCH(QByteArray, verb);
        QFETCH(QByteArray, body);
        HttpFixture peer([&](const FixtureRequest &) { return FixtureResponse{200, body}; });
        AppHttpClient client(peer.url(), QStringLiteral("v1"));
        int heard = 0;
        QObject::connect(&client, &AppHttpClient::requestFailed, [&] { ++heard; });
        const QString path = QStringLiteral("/drive/file-entries");
        // The conditional evaluates one branch, so a single request is made per row, and the count
        // below can ask for exactly one failure.
        const BackendError e = failureOf(verb == "GET"    ? client.get(path)
                                         : verb == "POST" ? client.post(path)
                                         : verb == "PUT"  ? client.put(path)
                                                          : client.delete_(path));
        QCOMPARE(heard, 1);
        QCOMPARE(e.message, BackendError::unknownMessage);
        // The peer answered 200, but a status of success on an error would mislead callers, so 500
        // is reported.
        QCOMPARE(e.status, 500);
        QVERIFY(!e.isCancel);
        QVERIFY(!e.noInternet);
        QCOMPARE(e.uri.value_or(QString()), peer.url() + QStringLiteral("/api/v1/drive/file-entries"));
    }

    void endingTheClientEndsItsRequests()
    {
        FixtureResponse never{200, "{}"};
        never.kind = FixtureResponse::Kind::never;
        HttpFixture peer([&](const FixtureRequest &) { return never; });
        // Held by pointer so that the test can end the client while both requests are still open.
        auto client = std::make_unique<AppHttpClient>(peer.url(), QStringLiteral("v1"));
        int heard = 0;
        QObject::connect(client.get(), &AppHttpClient::requestFailed, [&] { ++heard; });

        // Started and left, as the app's background requests are; the second one
        // tries again after its failure, as a retrying caller would.
        struct Outcome
        {
            bool done = false;
            std::optional<BackendError> error;
            // Filled when the second attempt fails, which here happens while the client is being
            // destroyed.
            std::optional<BackendError> retryError;
        };
        Outcome get, post;
        // The lambda captures nothing: the coroutine may run on after the call, and its parameters
        // are kept in its own frame. The outcome is passed by reference, so it has to outlive the
        // coroutine; the done flags checked below show that it did.
        auto run = [](AppHttpClient *c, QCoro::Task<Json> request, Outcome &out, bool retry) -> QCoro::Task<> {
            try {
                co_await std::move(request);
            } catch (const BackendError &e) {
                out.error = e;
            }
            // Outside the handler because C++ does not allow co_await in a catch block. It runs
            // after the first request has ended, however that went.
            if (retry) {
                try {
                    // Reached from within the client's destruction, so the client has to refuse
                    // new requests at that point instead of sending them.
                    co_await c->get(QStringLiteral("/again"));
                } catch (const BackendError &e) {
                    out.retryError = e;
                }
            }
            out.done = true;
        };
        run(client.get(), client->get(QStringLiteral("/remote-config/mobile")), get, false);
        run(client.get(), client->post(QStringLiteral("/fcm-token"), Json{{"token", "t"}}), post, true);
        // Both requests must have reached the peer first; otherwise the test would end requests
        // that had not really begun.
        QTRY_COMPARE(peer.requests().size(), 2);

        client.reset();
        // No event loop runs after reset(), so the coroutines must have finished by the time it
        // returns. One left waiting would still be not done here.
        for (const Outcome *o : {&get, &post}) {
            QVERIFY(o->done);
            QVERIFY(o->error && o->error->isCancel);
        }
        QVERIFY(post.retryError && post.retryError->isCancel);
        QCOMPARE(peer.requests().size(), 2); // the retry was never sent
        // Requests that end with the client are cancellations and not failures, so listeners hear
        // nothing.
        QCOMPARE(heard, 0);
    }

    void errorTextRedactsTheToken()
    {
        // Download addresses carry the token in their query, so an error text that quotes the
        // address would show it without this.
        const QUrl u(QStringLiteral("http://h/api/v1/file-entries/download/abc?accessToken=secret-token"));
        QVERIFY(!redactedUri(u).contains(QStringLiteral("secret-token")));
    }
};

QTEST_GUILESS_MAIN(TestHttpClient)
#include "test_http_client.moc"
