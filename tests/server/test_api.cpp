// The error body, method spoofing and the small calls: bootstrap, translations, subscriptions.
#include "fixture.h"

#include <filesystem>
#include <fstream>
#include <thread>

// Starts a real server for each test case and checks what it answers over HTTP: field errors,
// unknown paths, the bootstrap and translation tables, notification choices, the served site
// folder and the count of used space. A case signs in or registers, then passes the token to each
// call that needs an account. Requests build on each other, since later checks read the state that
// earlier ones left, so their order matters. The Reply helpers carry JSON both ways; the raw
// httplib client is used for a malformed body and for paths outside the API.
SERVER_TEST(validation, invalid_requests_answer_422_with_field_errors) {
  TestServer s;
  const auto token = s.login(TestServer::kDemoEmail, TestServer::kDemoPassword);
  // The fields are those that must have an error. Further errors in the same answer do not fail
  // the case.
  struct Case {
    std::string method, path;
    json body;
    std::vector<std::string> fields;
  };
  // Two-element lists that start with a string become object members, so {{"name", "a/b"}} is the
  // object with one name. The third registration has a good password and confirmation but uses the
  // demo account's own e-mail and mobile, so it covers values already taken. GET cases hold null
  // because their input is in the query.
  const std::vector<Case> cases = {
      {"POST", "/auth/register", json::object(), {"email", "phone", "password"}},
      {"POST", "/auth/register",
       {{"email", "not-an-address"}, {"phone", "12345"}, {"password", "short"}, {"password_confirmation", "other"}},
       {"email", "phone", "password", "password_confirmation"}},
      {"POST", "/auth/register",
       {{"email", TestServer::kDemoEmail}, {"phone", "09121234567"}, {"password", "long-enough-1"},
        {"password_confirmation", "long-enough-1"}},
       {"email", "phone"}},
      {"POST", "/auth/login", json::object(), {"email", "password"}},
      {"POST", "/auth/otp/verify", {{"phone", "0912"}}, {"phone", "otp"}},
      {"POST", "/folders", {{"name", "  "}}, {"name"}},
      {"POST", "/folders", {{"name", "a/b"}}, {"name"}},
      {"POST", "/file-entries/move", {{"entryIds", json::array()}}, {"entryIds"}},
      {"POST", "/file-entries/delete", {{"entryIds", {"x"}}}, {"entryIds"}},
      {"POST", "/file-entries/1/share", {{"emails", {"nobody"}}, {"permissions", {{"view", true}}}}, {"emails"}},
      {"GET", "/drive/file-entries?perPage=0&page=x", nullptr, {"perPage", "page"}},
      {"GET", "/drive/file-entries?orderBy=name;drop%20table%20entries&orderDir=up", nullptr, {"orderBy", "orderDir"}},
  };
  for (const auto &c : cases) {
    const auto r = c.method == "GET" ? s.get(api(c.path), token) : s.send(c.method, api(c.path), c.body, token);
    CHECK_EQ(r.status, 422);
    // CHECK_EQ only records, so the case is still running here and can print which request failed
    // before the REQUIRE below may end it.
    if (r.status != 422) std::cerr << "    for " << c.method << " " << c.path << ": " << r.raw << "\n";
    // The loop and the begin() further down read into this object, so the case ends here if it is
    // something else.
    REQUIRE(r.body["errors"].is_object());
    for (const auto &f : c.fields) {
      const auto &list = r.body["errors"][f];
      CHECK(list.is_array() && !list.empty() && list[0].is_string());
      if (!list.is_array()) std::cerr << "    no errors." << f << " for " << c.path << ": " << r.raw << "\n";
    }
    // The message is the first field error, so clients that show only the message show that.
    const auto first = r.body["errors"].begin().value()[0];
    // This relies on json being ordered_json: begin() is the field the server wrote first. The
    // plain json type would sort the keys by name and could pick another field.
    CHECK_EQ(r.body["message"], first);
  }
  // Listings still work after the hostile sort column.
  CHECK_EQ(s.get(api("/drive/file-entries"), token).status, 200);
}

SERVER_TEST(validation, unknown_paths_and_methods) {
  TestServer s;
  const auto token = s.login(TestServer::kDemoEmail, TestServer::kDemoPassword);
  const auto missing = s.get(api("/no/such/call"), token);
  CHECK_EQ(missing.status, 404);
  CHECK(missing.body["message"].is_string());
  // The path exists for POST, so another method on it gives 405 and not the 404 of an unknown
  // path.
  CHECK_EQ(s.send("DELETE", api("/folders"), json::object(), token).status, 405);
  // The version segment is taken as given.
  CHECK_EQ(s.get("/api/v2/user/space-usage", token).status, 200);
  // send() takes a json value and so could not put a malformed body on the wire; the raw client
  // can.
  auto c = s.client();
  const auto bad_json = c.Post(api("/folders"), bearer(token), "{not json", "application/json");
  CHECK_EQ(bad_json->status, 400);
  // A well-formed folder id that names nothing is a 404, not an empty page and not a field error.
  CHECK_EQ(s.get(api("/drive/file-entries?folderId=999999"), token).status, 404);
}

SERVER_TEST(misc, bootstrap_and_translation_tables) {
  TestServer s;
  const auto boot = s.get(api("/remote-config/mobile"));
  REQUIRE(boot.status == 200);
  const auto &data = boot.body["bootstrapData"];
  std::vector<std::string> languages;
  for (const auto &l : data["locales"]) languages.push_back(l["language"].get<std::string>());
  // The order counts as well: the check on locales[0] near the end of this case expects fa to be
  // first.
  CHECK(languages == std::vector<std::string>({"fa", "en"}));
  CHECK(!data["menus"][0]["items"].empty());
  CHECK(data["settings"].is_object());
  CHECK(!data.contains("user"));
  const auto token = s.login(TestServer::kDemoEmail, TestServer::kDemoPassword);
  CHECK_EQ(s.get(api("/remote-config/mobile"), token).body["bootstrapData"]["user"]["email"], TestServer::kDemoEmail);

  const auto first = s.get(api("/localizations/fa"));
  REQUIRE(first.status == 200);
  // A reference into first, which lives to the end of the case, so it still holds the old
  // updated_at after the table has changed.
  const auto &model = first.body["localization"]["model"];
  CHECK_EQ(model["language"], "fa");
  CHECK(first.body["localization"]["lines"].is_object());
  // Two reads without a change must agree, so updated_at cannot simply be the time of the request.
  CHECK_EQ(s.get(api("/localizations/fa")).body["localization"]["model"]["updated_at"], model["updated_at"]);
  // A changed table moves its updated_at, in the bootstrap too.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::filesystem::create_directories(s.data_dir() + "/data/localizations");
  // The stream is a temporary, closed and flushed at the end of this statement, so the whole file
  // is on disk before the next request. The server is not restarted: it must notice the file while
  // running.
  std::ofstream(s.data_dir() + "/data/localizations/fa.json") << R"({"ورود": "ورود به ابرینک"})";
  const auto changed = s.get(api("/localizations/fa"));
  // The stamps are compared as text, which follows time as long as both have the same fixed-width
  // form.
  CHECK(changed.body["localization"]["model"]["updated_at"].get<std::string>() > model["updated_at"].get<std::string>());
  CHECK_EQ(changed.body["localization"]["lines"]["ورود"], "ورود به ابرینک");
  CHECK_EQ(s.get(api("/remote-config/mobile")).body["bootstrapData"]["locales"][0]["updated_at"],
           changed.body["localization"]["model"]["updated_at"]);
  CHECK_EQ(s.get(api("/localizations/xx")).status, 404);
}

SERVER_TEST(misc, subscriptions_space_usage_and_device_token) {
  TestServer s;
  const auto token = s.login(TestServer::kDemoEmail, TestServer::kDemoPassword);
  // The subscriptions path carries the user's id, which the bootstrap data gives to a signed-in
  // caller.
  const auto me = s.get(api("/remote-config/mobile"), token).body["bootstrapData"]["user"]["id"].get<int64_t>();
  const auto path = api("/notifications/" + std::to_string(me) + "/subscriptions");
  const auto index = s.get(path, token);
  REQUIRE(index.status == 200);
  CHECK(index.body["user_selections"].empty());
  CHECK_EQ(index.body["subscriptions"][0]["subscriptions"][0]["notif_id"], "A01");
  // The braces build an array with one object: notif_id A01 with the mobile channel off. The POST
  // names PUT in its body.
  const auto put = s.post(path, {{"_method", "PUT"}, {"selections", {{{"notif_id", "A01"}, {"channels", {{"mobile", false}}}}}}},
                          token);
  CHECK_EQ(put.status, 200);
  const auto after = s.get(path, token).body["user_selections"];
  // Ends the case unless exactly one choice was stored, since after[0] is read next.
  REQUIRE(after.size() == 1);
  CHECK_EQ(after[0]["notif_id"], "A01");
  CHECK_EQ(after[0]["channels"]["mobile"], false);
  // The id after the caller's own belongs to someone else or to nobody; either way it is refused.
  CHECK_EQ(s.get(api("/notifications/" + std::to_string(me + 1) + "/subscriptions"), token).status, 403);

  const auto usage = s.get(api("/user/space-usage"), token);
  // The demo account starts with seeded files, so its use is above zero before any upload.
  CHECK(usage.body["used"].get<int64_t>() > 0);
  CHECK(usage.body["available"].get<int64_t>() > usage.body["used"].get<int64_t>());

  CHECK_EQ(s.post(api("/fcm-token"), {{"token", "device-token-1"}, {"deviceId", "host.example"}}, token).status, 200);
  CHECK_EQ(s.get(api("/remote-config/mobile"), token).body["bootstrapData"]["user"]["fcm_token"], "device-token-1");
}

SERVER_TEST(misc, account_site_files_stay_inside_their_folder) {
  // The id of the test process keeps two runs at the same time out of each other's folder.
  const auto site = std::filesystem::temp_directory_path() / ("abrinak-site-" + std::to_string(getpid()));
  std::filesystem::create_directories(site / "installers");
  std::ofstream(site / "update.json") << R"({"windows": {"latest_version": "1.0.9"}})";
  std::ofstream(site / "installers" / "setup.exe") << "MZ-installer";
  {
    // The inner block ends the server's life before the folder it serves is removed.
    TestServer s({"--account-site-dir", site.string()});
    auto c = s.client();
    const auto manifest = c.Get("/update.json");
    CHECK_EQ(manifest->status, 200);
    CHECK_EQ(json::parse(manifest->body)["windows"]["latest_version"], "1.0.9");
    CHECK_EQ(c.Get("/installers/setup.exe")->body, "MZ-installer");
    // Nothing was written for this path in the site folder, yet it must answer, with a token in
    // the query too.
    CHECK_EQ(c.Get("/pricing/?accessToken=x")->status, 200);
    // Steps out of the folder directly, through an existing sub-folder and with percent-encoded
    // dots all get the same 404 as a file that is not there.
    for (const std::string p : {"/../etc/passwd", "/installers/../../etc/passwd", "/%2e%2e/etc/passwd", "/nothing.json"})
      CHECK_EQ(c.Get(p)->status, 404);
  }
  std::filesystem::remove_all(site);
}

SERVER_TEST(misc, space_used_follows_every_change_of_files) {
  TestServer s;
  // A new account starts from zero, so the sums below are exact; the demo account's seeded files
  // would be in the way.
  const auto [token, uid] = s.new_account("space@abrinak.test", "09350000051");
  // Asks the server again on each call, so every check sees the change made just before it.
  const auto used = [&] { return s.get(api("/user/space-usage"), token).body["used"].get<int64_t>(); };
  CHECK_EQ(used(), 0);
  const auto folder = s.post(api("/folders"), {{"name", "F"}}, token).body["folder"];
  const auto a = s.upload(token, "a.bin", std::string(1000, 'a'), std::to_string(folder["id"].get<int64_t>()));
  s.upload(token, "b.bin", std::string(300, 'b'));
  CHECK_EQ(used(), 1300);
  // The copied folder brings its 1000-byte file along: 1300 + 1000 = 2300.
  const auto copy = s.post(api("/file-entries/duplicate"), {{"entryIds", {folder["id"]}}}, token).body["entries"][0];
  CHECK_EQ(used(), 2300);
  // The trash still holds its files; deleting for good frees them.
  CHECK_EQ(s.post(api("/file-entries/delete"), {{"entryIds", {a["id"]}}}, token).status, 200);
  CHECK_EQ(used(), 2300);
  CHECK_EQ(s.post(api("/file-entries/delete"), {{"entryIds", {copy["id"]}}, {"deleteForever", true}}, token).status, 200);
  // The copy's 1000 bytes are gone, 2300 - 1000. The 1300 left still include a.bin, which is in
  // the trash.
  CHECK_EQ(used(), 1300);
  // Files added by someone the folder is shared with count for its owner.
  const auto [other, other_id] = s.new_account("helper@abrinak.test", "09350000052");
  REQUIRE(s.post(api("/file-entries/" + std::to_string(folder["id"].get<int64_t>()) + "/share"),
                 {{"emails", {"helper@abrinak.test"}}, {"permissions", {{"edit", true}}}}, token).status == 200);
  s.upload(other, "c.bin", std::string(50, 'c'), std::to_string(folder["id"].get<int64_t>()));
  // The helper's 50 bytes are added to the folder owner's 1300, and the helper's own count stays
  // at zero.
  CHECK_EQ(used(), 1350);
  CHECK_EQ(s.get(api("/user/space-usage"), other).body["used"], 0);
}
