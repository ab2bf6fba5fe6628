// The sign-in state against the local backend: every sign-in path, the stored
// record and its token, the device token and the forced sign-out.
#include "setup/app_registration.h"
#include "support/await.h"
#include "support_auth.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Gives a null Json when there is no record, so a test that looks at keys first waits until the
// record has been written.
Json recordJson(const AuthRun &run)
{
    const auto text = run.record();
    return text ? parseJson(text->toUtf8()) : Json();
}

Json loginForm(const char *email, const char *password)
{
    Json form = Json::object();
    form["email"] = email;
    form["password"] = password;
    return form;
}

} // namespace

// Each test creates its AuthRun objects itself, because several of them need more than one. The
// folder and the secrets live in the class instead, so they outlast a run and the next one finds
// what it left. The backend is started once and keeps running for all tests.
class TestAuthState : public QObject
{
    Q_OBJECT
    TestServer server;
    std::unique_ptr<QTemporaryDir> dirHolder;
    [[nodiscard]] QString folder() const { return dirHolder->path(); }
    // Held here as well as by the store inside AuthState, so that a test can read what was really
    // written.
    std::shared_ptr<MemorySecretStore> secrets;

private Q_SLOTS:
    void initTestCase()
    {
        registerAppRoutes(*Navigator::instance());
        QVERIFY(server.start());
    }

    // Runs before every test and every data row, so each starts with no record, no secrets and a
    // single "login" page on the process-wide navigator.
    void init()
    {
        dirHolder = std::make_unique<QTemporaryDir>();
        secrets = std::make_shared<MemorySecretStore>();
        Navigator::instance()->setInitialRoute(QStringLiteral("login"));
    }

    void passwordSignInStoresTheRecordWithoutTheToken()
    {
        AuthRun run(server, folder(), secrets);
        awaitTask(run.auth->init());
        QVERIFY(!run.auth->hasUser());
        // Created after init(), so only what login() emits is counted: loading goes on and then
        // off, which makes 2.
        QSignalSpy loading(run.auth.get(), &AuthState::loadingChanged);
        QSignalSpy written(run.auth.get(), &AuthState::recordWritten);

        awaitTask(run.auth->login(loginForm(TestServer::demoEmail, TestServer::demoPassword)));

        QCOMPARE(loading.count(), 2);
        QVERIFY(!run.auth->loading());
        QVERIFY(run.auth->hasUser());
        QCOMPARE(run.auth->user()->email, QStringLiteral("demo@abrinak.test"));
        const QString token = run.auth->user()->accessToken.value_or(QString());
        QVERIFY(!token.isEmpty());
        QCOMPARE(run.client.accessToken(), token);
        // login() may return before the record is on disk, so wait for the signal before reading
        // it.
        QTRY_VERIFY(written.count() >= 1);
        const Json stored = recordJson(run);
        // The key stays in the record with a null value. The next check searches the raw text as
        // well, so the token cannot hide under another key.
        QVERIFY(stored["access_token"].is_null());
        QVERIFY(!run.record()->contains(token));
        // The secret store is the only one of the two places that holds the token, and it must be
        // the same token the client sends.
        QCOMPARE(secrets->contents().value(QString::fromLatin1(AuthState::tokenKey)), token);
        QVERIFY(stored["email"] == Json("demo@abrinak.test"));
    }

    void wrongPasswordFailsWithTheFieldErrorAndResetsLoading()
    {
        AuthRun run(server, folder(), secrets);
        try {
            // awaitTask() passes on the exception of the failed sign-in. QFAIL is reached only if
            // nothing is thrown, and it ends the test.
            awaitTask(run.auth->login(loginForm(TestServer::demoEmail, "not-the-password")));
            QFAIL("sign-in with a wrong password succeeded");
        } catch (const BackendError &e) {
            QCOMPARE(e.status, 422);
            QVERIFY(e.errors.contains("email"));
        }
        // The failure leaves by an exception, so this checks that the loading flag is reset on
        // that path too. No user and no record may remain.
        QVERIFY(!run.auth->loading());
        QVERIFY(!run.auth->hasUser());
        QVERIFY(!run.record());
    }

    void codeSignInAsksANewNumberForItsName()
    {
        AuthRun run(server, folder(), secrets);
        const OtpSendResult sent = awaitTask(run.auth->sendLoginOtp(QStringLiteral("09351110001")));
        QVERIFY(sent.otpSent);
        QCOMPARE(sent.phone, QStringLiteral("09351110001"));
        QCOMPARE(sent.codeLength, 6);

        const QString code = QString::fromLatin1(TestServer::otpCode);
        // The code is correct, but an unknown number also needs a name. needsName is a normal
        // result, not an error, and leaves the user signed out; the same code is then accepted
        // again together with the name.
        QCOMPARE(awaitTask(run.auth->verifyOtp(QStringLiteral("09351110001"), code, QString())),
                 OtpVerifyResult::needsName);
        QVERIFY(!run.auth->hasUser());
        QCOMPARE(awaitTask(run.auth->verifyOtp(QStringLiteral("09351110001"), code, QStringLiteral("سارا احمدی"))),
                 OtpVerifyResult::loggedIn);
        QVERIFY(run.auth->hasUser());
        // The full name is sent as one text, and the user comes back with its first word as
        // firstName.
        QCOMPARE(run.auth->user()->firstName, QStringLiteral("سارا"));
        QVERIFY(run.client.accessToken().has_value());
        // verifyOtp waits for the record.
        QVERIFY(run.record().has_value());

        // The same number signs in with a code alone from now on.
        awaitTask(run.auth->sendLoginOtp(QStringLiteral("09351110001")));
        // No name is passed this time: the account exists, so the result is loggedIn at once.
        QCOMPARE(awaitTask(run.auth->verifyOtp(QStringLiteral("09351110001"), code)), OtpVerifyResult::loggedIn);
    }

    void wrongCodeIsRejectedUnderOtp()
    {
        AuthRun run(server, folder(), secrets);
        awaitTask(run.auth->sendLoginOtp(QStringLiteral("09351110002")));
        try {
            awaitTask(run.auth->verifyOtp(QStringLiteral("09351110002"), QStringLiteral("000000")));
            QFAIL("a wrong code was accepted");
        } catch (const BackendError &e) {
            // The test looks for the key "otp", since that is the field under which the code page
            // can show the message.
            QVERIFY(e.errors.contains("otp"));
        }
        QVERIFY(!run.auth->loading());
    }

    void registrationSignsInAndSendsThePhoneCode()
    {
        AuthRun run(server, folder(), secrets);
        Json form = Json::object();
        form["email"] = "new.user@abrinak.test";
        form["phone"] = "09351110003";
        form["password"] = "secret-pass-1";
        form["password_confirmation"] = "secret-pass-1";
        // Registration signs the user in and also returns the result of sending the phone code, so
        // no extra request is needed for the first code.
        const RegisterResult result = awaitTask(run.auth->register_(form));
        QVERIFY(run.auth->hasUser());
        QCOMPARE(run.auth->user()->email, QStringLiteral("new.user@abrinak.test"));
        QVERIFY(result.phoneVerification.has_value());
        QVERIFY(result.phoneVerification->otpSent);
        QCOMPARE(result.phoneVerification->phone, QStringLiteral("09351110003"));

        // Asks for another code as a signed-in user. Confirming it goes through the same
        // verifyOtp() as a sign-in and gives the same loggedIn result.
        const OtpSendResult again = awaitTask(run.auth->sendPhoneVerificationOtp(QStringLiteral("09351110003")));
        QVERIFY(again.otpSent);
        QCOMPARE(awaitTask(run.auth->verifyOtp(QStringLiteral("09351110003"), QString::fromLatin1(TestServer::otpCode))),
                 OtpVerifyResult::loggedIn);
    }

    void passwordResetGivesTheTextToShow()
    {
        AuthRun run(server, folder(), secrets);
        const auto text = awaitTask(run.auth->sendPasswordResetLink(QString::fromLatin1(TestServer::demoEmail)));
        QVERIFY(text.has_value() && !text->isEmpty());
        try {
            awaitTask(run.auth->sendPasswordResetLink(QStringLiteral("nobody@abrinak.test")));
            QFAIL("a reset for an unknown address succeeded");
        } catch (const BackendError &e) {
            // The text of this error is shown to the user, so it must not be empty.
            QVERIFY(!e.message.isEmpty());
        }
    }

    // Three runs over one folder, each in its own block, so that one is destroyed before the next
    // starts and only the folder and the secrets carry over. The first has no device token, the
    // second sends it, and the third finds it in the record and stays quiet.
    void storedUserIsRestoredAndTheDeviceTokenSentOnce()
    {
        {
            // A record from a sign-in made before the device had a token.
            AuthRun first(server, folder(), secrets, std::nullopt);
            awaitTask(first.auth->login(loginForm(TestServer::demoEmail, TestServer::demoPassword)));
            QTRY_VERIFY(first.record().has_value());
            QCOMPARE(first.deviceTokenPosts, 0);
            QVERIFY(recordJson(first)["fcm_token"].is_null() || recordJson(first)["fcm_token"] != Json("fake-device-token"));
        }
        {
            AuthRun second(server, folder(), secrets);
            // Has to exist before init(), which is what leads to the new record.
            QSignalSpy written(second.auth.get(), &AuthState::recordWritten);
            awaitTask(second.auth->init());
            QVERIFY(second.auth->hasUser());
            QVERIFY(second.client.accessToken().has_value());
            // The counter goes up when the reply has finished, not when the request is sent, so it
            // needs polling.
            QTRY_COMPARE(second.deviceTokenPosts, 1);
            QTRY_VERIFY(written.count() >= 1);
            QVERIFY(recordJson(second)["fcm_token"] == Json("fake-device-token"));
        }
        {
            AuthRun third(server, folder(), secrets);
            awaitTask(third.auth->init());
            QVERIFY(third.auth->hasUser());
            // A request that must not happen gives nothing to wait for. The 200 ms let an unwanted
            // one finish and be counted.
            QTest::qWait(200);
            QCOMPARE(third.deviceTokenPosts, 0);
        }
        // The backend has the token too.
        AuthRun check(server, folder(), std::make_shared<MemorySecretStore>());
        awaitTask(check.auth->login(loginForm(TestServer::demoEmail, TestServer::demoPassword)));
        QCOMPARE(check.auth->user()->fcmToken, QStringLiteral("fake-device-token"));
    }

    void clearTokenRecordIsMigrated_data()
    {
        QTest::addColumn<bool>("keychainReachable");
        QTest::newRow("keychain") << true;
        // Here the secret store answers every read with nothing and every write with false.
        QTest::newRow("no keychain") << false;
    }
    void clearTokenRecordIsMigrated()
    {
        QFETCH(bool, keychainReachable);
        // An earlier installation wrote the whole user, token included.
        QString token;
        {
            // Uses a secret store of its own, so the token of this run does not end up in secrets,
            // where the later checks would take it for a migrated one.
            AuthRun earlier(server, folder(), std::make_shared<MemorySecretStore>());
            awaitTask(earlier.auth->login(loginForm(TestServer::demoEmail, TestServer::demoPassword)));
            token = *earlier.auth->user()->accessToken;
            // Wait for the record that AuthState writes by itself; if it arrived after the put()
            // below, it would replace the record with the token.
            QTRY_VERIFY(earlier.record().has_value());
            earlier.storage.permanent.put(QStringLiteral("currentUser.json"),
                                          QString::fromUtf8(earlier.auth->user()->toRawJson()));
        }
        AuthRun run(server, folder(), secrets, QStringLiteral("fake-device-token"), keychainReachable);
        // Makes sure the starting point is right: without the token in the record the checks below
        // would prove nothing.
        QVERIFY(run.record()->contains(token));
        awaitTask(run.auth->init());
        QVERIFY(run.auth->hasUser());
        // The token from the old record is used in both rows, so this start is signed in even when
        // the secret store cannot be reached.
        QCOMPARE(run.client.accessToken(), token);
        // The token leaves the record in both rows; only its arrival in the secret store depends
        // on the row.
        QTRY_VERIFY(!run.record()->contains(token));
        QVERIFY(recordJson(run)["access_token"].is_null());
        QCOMPARE(secrets->contents().contains(QString::fromLatin1(AuthState::tokenKey)), keychainReachable);

        // Next start: with the keychain the user stays signed in; without it the
        // token was never written anywhere, so the user signs in again.
        AuthRun next(server, folder(), secrets, QStringLiteral("fake-device-token"), keychainReachable);
        awaitTask(next.auth->init());
        QCOMPARE(next.auth->hasUser(), keychainReachable);
    }

    void expiredTokenSignsOutWithTheMessage()
    {
        AuthRun run(server, folder(), secrets);
        awaitTask(run.auth->init());
        awaitTask(run.auth->login(loginForm(TestServer::demoEmail, TestServer::demoPassword)));
        // Without a record on disk, the check that signing out removes it would pass for nothing.
        QTRY_VERIFY(run.record().has_value());
        // Two pages are put on the stack so that clearing it can be seen.
        Navigator::instance()->pushAndClear(QStringLiteral("/"));
        Navigator::instance()->push(QStringLiteral("settings"));

        run.client.setAccessToken(QStringLiteral("expired-token"));
        try {
            awaitTask(run.client.get(QStringLiteral("/drive/file-entries")));
            QFAIL("a request with an expired token succeeded");
        } catch (const BackendError &e) {
            QCOMPARE(e.status, 401);
        }
        // Compared without waiting: by the time the failed request reaches the caller, the
        // sign-out has already changed the page. The record is removed a little later, so that
        // check polls.
        QCOMPARE(Navigator::instance()->stack(), QStringList{QStringLiteral("login")});
        const auto args = Navigator::instance()->currentArguments().value<AuthScreenArgs>();
        QCOMPARE(args.message, AuthState::sessionExpiredMessage);
        QTRY_VERIFY(!run.record().has_value());
        QVERIFY(!secrets->contents().contains(QString::fromLatin1(AuthState::tokenKey)));

        // Already on "login": a new "login" page replaces it, again with the message.
        try {
            awaitTask(run.client.get(QStringLiteral("/drive/file-entries")));
        } catch (const BackendError &) {
        }
        QCOMPARE(Navigator::instance()->stack(), QStringList{QStringLiteral("login")});
        QCOMPARE(Navigator::instance()->currentArguments().value<AuthScreenArgs>().message,
                 AuthState::sessionExpiredMessage);
    }

    void otpSendResultDefaults_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<int>("resendAfter");
        QTest::addColumn<int>("codeLength");
        // With no keys at all, the defaults apply: sent, 30 seconds until a resend, six digits.
        QTest::newRow("empty") << QByteArray("{}") << true << 30 << 6;
        // Only a JSON false means "not sent"; the number 0 does not.
        QTest::newRow("otp_sent 0 counts as sent") << QByteArray(R"({"otp_sent":0})") << true << 30 << 6;
        // A resend_after of 0 that is really present is kept and not replaced by 30.
        QTest::newRow("otp_sent false") << QByteArray(R"({"otp_sent":false,"resend_after":0,"code_length":4})")
                                        << false << 0 << 4;
    }
    void otpSendResultDefaults()
    {
        QFETCH(QByteArray, body);
        const OtpSendResult r = OtpSendResult::fromJson(parseJson(body));
        QTEST(r.otpSent, "sent");
        QTEST(r.resendAfter, "resendAfter");
        QTEST(r.codeLength, "codeLength");
        QVERIFY(!r.phone && !r.message);
        // A number written as text throws here, unlike the user's available_space below, where
        // "12" is read as 12.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, OtpSendResult::fromJson(parseJson(R"({"expires_in":"300"})")));
    }

    void deeplyNestedRecordCountsAsUnreadable()
    {
        // A record nested 100000 deep in a key it reads: read as no record, and the app starts.
        AuthRun run(server, folder(), secrets);
        // There are as many closing brackets as opening ones, so the text is well-formed JSON and
        // only its depth is the problem.
        run.storage.permanent.put(QStringLiteral("currentUser.json"),
                                  QStringLiteral("{\"id\":7,\"username\":") + QString(100000, u'[')
                                      + QString(100000, u']') + QLatin1Char('}'));
        awaitTask(run.auth->init());
        QVERIFY(!run.auth->hasUser());
    }

    void userRecordKeepsEveryKey()
    {
        const User u = User::fromRawJson(R"({"id":7,"created_at":"2024-01-02T03:04:05.000000Z","updated_at":"2024-01-02T03:04:05Z","display_name":"X"})");
        const Json j = u.toJson();
        // Four keys go in and 17 come out: keys missing from the input are written too, such as
        // fcm_token, which is null.
        QCOMPARE(j.size(), size_t(17));
        QVERIFY(j["id"] == Json(7));
        QVERIFY(j["fcm_token"].is_null());
        QCOMPARE(User::fromJson(j).createdAt, u.createdAt);
        // The dates are what is missing: the test below reads a user that has both dates but
        // neither id nor display_name.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, User::fromRawJson(R"({"id":7})"));
    }

    void userNumbersOutsideTheRangeAreNone_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<qint64>("expected"); // -1: none
        QTest::newRow("integer") << QByteArray("1073741824") << qint64(1073741824);
        QTest::newRow("text") << QByteArray("\"12\"") << qint64(12);
        QTest::newRow("whole float") << QByteArray("5.0") << qint64(5);
        QTest::newRow("float far too large") << QByteArray("1.07e44") << qint64(-1);
        // This is 2^64 - 1, which a plain cast to qint64 would turn into -1. The result must be no
        // value at all, not the number -1.
        QTest::newRow("unsigned above qint64") << QByteArray("18446744073709551615") << qint64(-1);
        QTest::newRow("negative float far too small") << QByteArray("-1e300") << qint64(-1);
    }
    void userNumbersOutsideTheRangeAreNone()
    {
        QFETCH(QByteArray, value);
        QFETCH(qint64, expected);
        // The value is placed in the JSON as it stands, so each row decides its type; the "text"
        // row brings its own quotes.
        const User u = User::fromRawJson(R"({"created_at":"2024-01-02T03:04:05Z","updated_at":"2024-01-02T03:04:05Z","available_space":)"
                                         + value + "}");
        QCOMPARE(u.availableSpace, expected < 0 ? std::nullopt : std::optional<qint64>(expected));
    }
};

QTEST_GUILESS_MAIN(TestAuthState)
#include "test_auth_state.moc"
