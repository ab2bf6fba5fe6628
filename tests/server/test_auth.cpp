// Sign-in, one-time codes, registration, tokens and the 401 answer.
#include "fixture.h"

#include <fstream>
#include <regex>
#include <thread>

// Follows accounts from registration to deletion and checks which credentials open a session at
// each stage. Codes and links are not delivered anywhere in these tests: the server prints them to
// its console, and the tests read them from s.console(). A code has to be requested, by a sign-in
// with send_otp or by registering, before the verify call accepts it. Success is confirmed by
// using the returned token on another call or by reading the user in bootstrapData.
SERVER_TEST(auth, password_sign_in_by_email_and_by_mobile) {
  TestServer s;
  // The demo account answers to its e-mail and to its mobile number in any usual spelling.
  for (const std::string id : {"demo@abrinak.test", "DEMO@abrinak.test", "09121234567", "+98 912-123-4567",
                               "۰۹۱۲ ۱۲۳ ۴۵۶۷"}) {
    // The email field also carries mobile numbers. Spaces and dashes are ignored, +98 stands for
    // the leading 0 and Persian digits count as digits, so +98 912-123-4567 finds the account of
    // 09121234567.
    const auto r = s.post(api("/auth/login"), {{"email", id}, {"password", TestServer::kDemoPassword}, {"token_name", "t"}});
    CHECK_EQ(r.status, 200);
    const auto &user = r.body["bootstrapData"]["user"];
    CHECK_EQ(user["email"], "demo@abrinak.test");
    CHECK(user["access_token"].is_string() && user["access_token"].get<std::string>().size() >= 32);
    CHECK(user["created_at"].is_string() && user["updated_at"].is_string());
  }
  // A wrong password is reported as a field error under email with 422; 401 is kept for requests
  // whose token is missing or not accepted.
  const auto wrong = s.post(api("/auth/login"), {{"email", "demo@abrinak.test"}, {"password", "nope-nope"}});
  CHECK_EQ(wrong.status, 422);
  CHECK(wrong.body["errors"]["email"].is_array());
  // Two sign-ins give two different tokens, both usable.
  const auto a = s.login(TestServer::kDemoEmail, TestServer::kDemoPassword);
  const auto b = s.login(TestServer::kDemoEmail, TestServer::kDemoPassword);
  CHECK(a != b);
  CHECK_EQ(s.get(api("/user/space-usage"), a).status, 200);
  CHECK_EQ(s.get(api("/user/space-usage"), b).status, 200);
  // Tokens are stored hashed: the database file never holds one in the clear.
  std::string bytes;
  // SQLite in write-ahead mode can leave recent rows in the -wal file until a checkpoint, so both
  // files are searched. A file that cannot be opened adds no bytes.
  for (const char *file : {"/data/drive.sqlite", "/data/drive.sqlite-wal"}) {
    std::ifstream db(s.data_dir() + file, std::ios::binary);
    bytes.append(std::istreambuf_iterator<char>(db), std::istreambuf_iterator<char>());
  }
  CHECK(bytes.find("demo@abrinak.test") != std::string::npos); // the files were read at all
  CHECK(bytes.find(a) == std::string::npos);
  CHECK(bytes.find(TestServer::kDemoPassword) == std::string::npos);
}

SERVER_TEST(auth, missing_unknown_and_revoked_tokens_answer_401) {
  TestServer s;
  auto [token, id] = s.new_account("gone@abrinak.test", "09350000001");
  // Shows that the token works before the deletion, so the 401 for it below is the result of
  // deleting the account.
  CHECK_EQ(s.get(api("/drive/file-entries"), token).status, 200);
  // Account deletion through a POST that names DELETE, as clients without DELETE bodies send it.
  const auto del = s.post(api("/users/" + std::to_string(id)), {{"_method", "DELETE"}, {"deleteCurrentUser", true}}, token);
  CHECK_EQ(del.status, 200);
  for (const std::string &t : {std::string(), std::string("not-a-token"), token}) {
    const auto r = s.get(api("/drive/file-entries"), t);
    CHECK_EQ(r.status, 401);
    CHECK(r.body["message"].is_string() && !r.body["message"].get<std::string>().empty());
  }
  CHECK_EQ(s.post(api("/folders"), {{"name", "x"}}).status, 401);
  auto c = s.client();
  // The hash abc belongs to no upload, yet the answer is 401 and not 404: the token is judged
  // before the entry is looked up.
  CHECK_EQ(c.Get(api("/file-entries/download/abc?accessToken=bogus"))->status, 401);
  // The deleted account can no longer sign in.
  CHECK_EQ(s.post(api("/auth/login"), {{"email", "gone@abrinak.test"}, {"password", "secret-pass-1"}}).status, 422);
}

SERVER_TEST(auth, one_time_code_sign_in_asks_a_new_number_for_a_name) {
  TestServer s;
  // The number is typed with spaces, and the answer returns it as 09361112233, the form the verify
  // calls use.
  const auto sent = s.post(api("/auth/login"), {{"email", "0936 111 2233"}, {"send_otp", true}});
  REQUIRE(sent.status == 200);
  CHECK_EQ(sent.body["otp_sent"], true);
  CHECK_EQ(sent.body["phone"], "09361112233");
  CHECK_EQ(sent.body["code_length"], 6);
  CHECK(sent.body["resend_after"].is_number_integer());
  CHECK(s.console().find("09361112233: 246810") != std::string::npos);

  // Sends the shared fields with the extra ones merged in; update() would replace a shared field
  // if extra had the same key.
  const auto verify = [&](const json &extra) {
    json body = {{"phone", "09361112233"}, {"token_name", "t"}};
    body.update(extra);
    return s.post(api("/auth/otp/verify"), body);
  };
  // A wrong code must not use up the right one, which is accepted in the next call.
  const auto bad = verify({{"otp", "000000"}});
  CHECK_EQ(bad.status, 422);
  CHECK(bad.body["errors"]["otp"].is_array());
  // The right code for an unknown number answers 200 but opens no session: there is no
  // bootstrapData, and the same code stays valid for the next attempt with a name.
  const auto needs = verify({{"otp", TestServer::kOtp}});
  CHECK_EQ(needs.status, 200);
  CHECK_EQ(needs.body["needs_name"], true);
  CHECK(!needs.body.contains("bootstrapData"));
  // The one-word name is refused, and this failure leaves the code usable too, since the call
  // after it succeeds with the same code.
  const auto short_name = verify({{"otp", TestServer::kOtp}, {"name", "علی"}});
  CHECK_EQ(short_name.status, 422);
  CHECK(short_name.body["errors"]["name"].is_array());
  const auto done = verify({{"otp", TestServer::kOtp}, {"name", "علی رضایی"}});
  REQUIRE(done.status == 200);
  const auto &user = done.body["bootstrapData"]["user"];
  CHECK_EQ(user["display_name"], "علی رضایی");
  CHECK_EQ(s.get(api("/user/space-usage"), user["access_token"].get<std::string>()).status, 200);
  // A code works once.
  CHECK_EQ(verify({{"otp", TestServer::kOtp}}).status, 422);

  // A known number signs in straight away; the demo account's number included.
  REQUIRE(s.post(api("/auth/login"), {{"email", "09121234567"}, {"send_otp", true}}).status == 200);
  // token_name is left out here, so the verify call has to work without it.
  const auto demo = s.post(api("/auth/otp/verify"), {{"phone", "09121234567"}, {"otp", TestServer::kOtp}});
  CHECK_EQ(demo.status, 200);
  CHECK_EQ(demo.body["bootstrapData"]["user"]["email"], TestServer::kDemoEmail);
  // 021-1234-5678 does not start with 09 like the mobile numbers above, so no code can be
  // requested for it.
  CHECK_EQ(s.post(api("/auth/login"), {{"email", "021-1234-5678"}, {"send_otp", true}}).status, 422);
}

SERVER_TEST(auth, registration_verifies_the_phone_and_password_reset_works) {
  TestServer s;
  // Registration signs the user in at once. The account is usable while phone_verified_at is still
  // null, and the verify call then fills it.
  const auto r = s.post(api("/auth/register"), {{"email", "new@abrinak.test"},
                                                {"phone", "09351234567"},
                                                {"password", "secret-pass-1"},
                                                {"password_confirmation", "secret-pass-1"},
                                                {"token_name", "t"}});
  REQUIRE(r.status == 200);
  CHECK_EQ(r.body["status"], "success");
  CHECK_EQ(r.body["phone_verification"]["phone"], "09351234567");
  CHECK_EQ(r.body["bootstrapData"]["user"]["phone_verified_at"], nullptr);
  const auto verified = s.post(api("/auth/otp/verify"), {{"phone", "09351234567"}, {"otp", TestServer::kOtp}});
  CHECK_EQ(verified.status, 200);
  CHECK(verified.body["bootstrapData"]["user"]["phone_verified_at"].is_string());
  // A further code can be requested for a number that is already verified.
  CHECK_EQ(s.post(api("/auth/phone/send-otp"), {{"phone", "09351234567"}}).body["otp_sent"], true);

  // Password reset by e-mail: the link printed to the console sets a new password and ends old sign-ins.
  const auto old_token = s.login("new@abrinak.test", "secret-pass-1");
  const auto reset = s.post(api("/auth/password/email"), {{"email", "new@abrinak.test"}});
  CHECK_EQ(reset.status, 200);
  CHECK(reset.body["data"].is_string());
  CHECK_EQ(s.post(api("/auth/password/email"), {{"email", "nobody@abrinak.test"}}).status, 422);
  std::smatch m;
  // The text is kept in a named variable because the match results point into it and are read
  // later, when the form is posted.
  const auto console = s.console();
  REQUIRE(std::regex_search(console, m, std::regex("/password/reset\\?token=([0-9a-f]+)")));
  auto c = s.client();
  // The reset page takes a form post outside the API prefix. The hex token and the password need
  // no URL encoding, as they hold only letters, digits and hyphens.
  const auto page = c.Post("/password/reset", "token=" + m[1].str() + "&password=another-pass-2",
                           "application/x-www-form-urlencoded");
  CHECK_EQ(page->status, 200);
  // old_token was issued before the reset, so a 401 here shows that changing the password ended
  // that session.
  CHECK_EQ(s.get(api("/user/space-usage"), old_token).status, 401);
  s.login("new@abrinak.test", "another-pass-2");
}

// With this option registering returns no session, and even the correct password is refused with
// 422 until the printed link has been opened.
SERVER_TEST(auth, email_verification_when_required) {
  TestServer s({"--require-email-verification"});
  const auto r = s.post(api("/auth/register"), {{"email", "later@abrinak.test"},
                                                {"phone", "09351230000"},
                                                {"password", "secret-pass-1"},
                                                {"password_confirmation", "secret-pass-1"}});
  REQUIRE(r.status == 200);
  CHECK_EQ(r.body["status"], "needs_email_verification");
  CHECK(r.body["message"].is_string());
  CHECK(!r.body.contains("bootstrapData"));
  const json creds = {{"email", "later@abrinak.test"}, {"password", "secret-pass-1"}};
  CHECK_EQ(s.post(api("/auth/login"), creds).status, 422);
  std::smatch m;
  const auto console = s.console();
  // The group captures path and query together, so m[1] can be requested as it is.
  REQUIRE(std::regex_search(console, m, std::regex("(/email/verify\\?token=[0-9a-f]+)")));
  auto c = s.client();
  CHECK_EQ(c.Get(m[1].str())->status, 200);
  CHECK_EQ(s.post(api("/auth/login"), creds).status, 200);
}

namespace {

std::string login_body(const std::string &who, const std::string &password) {
  return json{{"email", who}, {"password", password}}.dump();
}

} // namespace

SERVER_TEST(auth, password_guesses_are_slowed_per_address_and_per_account) {
  TestServer s;
  const auto attempt = [&](const std::string &from, const std::string &who, const std::string &password) {
    return s.send_from(from, "POST", api("/auth/login"), login_body(who, password), "application/json");
  };
  // One address guessing: a few wrong passwords are answered as such, then it must wait,
  // whichever account it tries, and a guess in the wait is not even checked.
  for (int k = 0; k < 10; ++k) CHECK_EQ(attempt("127.0.0.2", "demo@abrinak.test", "guess-" + std::to_string(k)).status, 422);
  const auto slowed = attempt("127.0.0.2", "sara@abrinak.test", "guess-x");
  CHECK_EQ(slowed.status, 429);
  CHECK_EQ(slowed.header("Retry-After"), "1");
  CHECK(slowed.body["message"].get<std::string>().find("ثانیه") != std::string::npos);
  CHECK_EQ(attempt("127.0.0.2", "demo@abrinak.test", TestServer::kDemoPassword).status, 429);
  // The account is slowed for every address too, for the same short while...
  CHECK_EQ(attempt("127.0.0.3", "demo@abrinak.test", TestServer::kDemoPassword).status, 429);
  // ...but another account from another address is not.
  CHECK_EQ(attempt("127.0.0.3", "sara@abrinak.test", TestServer::kDemoPassword).status, 200);
  // The rightful user waits the second told and is in; that clears the address and the account.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  CHECK_EQ(attempt("127.0.0.2", "demo@abrinak.test", TestServer::kDemoPassword).status, 200);
  CHECK_EQ(attempt("127.0.0.2", "demo@abrinak.test", "wrong-again").status, 422);

  // Many addresses guessing one account (unknown ones too): the account waits, doubling.
  for (int k = 0; k < 10; ++k)
    CHECK_EQ(attempt("127.0.1." + std::to_string(k + 1), "nobody@abrinak.test", "guess").status, 422);
  const auto first = attempt("127.0.1.20", "nobody@abrinak.test", "guess");
  CHECK_EQ(first.status, 429);
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  CHECK_EQ(attempt("127.0.1.21", "nobody@abrinak.test", "guess").status, 422);
  CHECK_EQ(attempt("127.0.1.22", "nobody@abrinak.test", "guess").header("Retry-After"), "2");

  // One-time codes: the same for wrong codes.
  s.post(api("/auth/login"), {{"email", "09121234567"}, {"send_otp", true}});
  for (int k = 0; k < 10; ++k)
    attempt("127.0.2.1", "x", "x"); // wrong passwords from this address first
  CHECK_EQ(s.send_from("127.0.2.1", "POST", api("/auth/otp/verify"),
                       json{{"phone", "09121234567"}, {"otp", TestServer::kOtp}}.dump(), "application/json").status,
           429);
}
