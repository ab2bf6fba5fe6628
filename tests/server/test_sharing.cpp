// Sharing with people, shareable links and their public page.
#include "fixture.h"

#include <regex>
#include <thread>

namespace {

// A null entry makes the lookup throw. A reply without the expected "folder" member therefore
// stops the test here, before a request goes out to a wrong address.
std::string id_text(const json &e) { return std::to_string(e["id"].get<int64_t>()); }

} // namespace

// Follows one share from invitation to withdrawal. Every step builds on the state the one before
// it left, so the steps can't be reordered.
SERVER_TEST(sharing, people_get_access_and_lose_it) {
  TestServer s;
  const auto owner = s.login(TestServer::kDemoEmail, TestServer::kDemoPassword);
  const auto folder = s.post(api("/folders"), {{"name", "Team"}}, owner).body["folder"];
  const auto file = s.upload(owner, "plan.txt", "the plan", id_text(folder));
  const auto base = api("/file-entries/" + id_text(folder));
  // The address goes out in mixed case and must come back in lower case. That is the form the
  // friend registers with further down.
  const auto shared = s.post(base + "/share", {{"emails", {"Friend@Abrinak.test"}}, {"permissions", {{"edit", false}, {"view", true}, {"download", false}}}}, owner);
  REQUIRE(shared.status == 200);
  const auto &users = shared.body["users"];
  // The checks below rely on this order: the owner at index 0, the invited person at index 1.
  REQUIRE(users.size() == 2);
  CHECK_EQ(users[0]["owns_entry"], true);
  CHECK_EQ(users[1]["email"], "friend@abrinak.test");
  CHECK_EQ(users[1]["entry_permissions"]["download"], false);
  const auto friend_id = users[1]["id"];

  // The address had no account: registering it claims the shares waiting for it.
  const auto [friend_token, fid] = s.new_account("friend@abrinak.test", "09350000040");
  // The new account takes over the very id the share listed, so friend_id stays valid for the
  // permission change and the unshare below.
  CHECK_EQ(json(fid), friend_id);
  const auto list = s.get(api("/drive/file-entries?sharedOnly=true"), friend_token);
  REQUIRE(list.body["data"].size() == 1);
  CHECK_EQ(list.body["data"][0]["name"], "Team");
  // View only: the content can be previewed but not downloaded.
  auto c = s.client();
  // The share was made on the folder, yet both requests name the file inside it, by hash for the
  // download and by id for the preview. Together they show the folder's permissions reaching down
  // to its contents.
  const auto dl = api("/file-entries/download/" + file["hash"].get<std::string>());
  CHECK_EQ(c.Get(dl, bearer(friend_token))->status, 403);
  CHECK_EQ(c.Get(api("/file-entries/" + id_text(file)), bearer(friend_token))->body, "the plan");

  const auto changed = s.send("PUT", base + "/change-permissions",
                              {{"userId", friend_id}, {"permissions", {{"edit", true}, {"view", true}, {"download", true}}}}, owner);
  CHECK_EQ(changed.body["users"][1]["entry_permissions"]["edit"], true);
  // Same address and same token as the 403 above, so the new permission applies without another
  // login.
  CHECK_EQ(c.Get(dl, bearer(friend_token))->status, 200);
  // An editor may add files to the shared folder; they count towards the owner's drive.
  const auto added = s.upload(friend_token, "mine.txt", "from friend", id_text(folder));
  CHECK_EQ(added["users"][0]["email"], TestServer::kDemoEmail);
  // Two entries: the owner's plan.txt and the friend's mine.txt.
  CHECK_EQ(s.get(api("/drive/file-entries?folderId=" + id_text(folder)), owner).body["total"], 2);

  const auto removed = s.post(base + "/unshare", {{"userId", friend_id}}, owner);
  CHECK_EQ(removed.body["users"].size(), 1u);
  // This was 403 while the friend could view the file. With the share gone the answer is 404, as
  // if the file did not exist.
  CHECK_EQ(c.Get(dl, bearer(friend_token))->status, 404);
  CHECK(s.get(api("/drive/file-entries?sharedOnly=true"), friend_token).body["data"].empty());
  CHECK_EQ(s.post(base + "/share", {{"emails", {"x@abrinak.test"}}, {"permissions", {{"view", true}}}}, friend_token).status, 404);
}

// Takes a link from absent, through a wrong, a right and a tampered attempt, to one with its
// password removed. The hash stays the same throughout, so the public address never changes.
SERVER_TEST(links, a_password_guards_the_public_page) {
  TestServer s;
  const auto token = s.login(TestServer::kDemoEmail, TestServer::kDemoPassword);
  const auto file = s.upload(token, "secret.txt", "top secret");
  const auto path = api("/file-entries/" + id_text(file) + "/shareable-link");
  CHECK(s.get(path, token).body["link"].is_null());
  const auto created = s.post(path, {{"allowDownload", true}, {"password", "open sesame"}}, token);
  REQUIRE(created.status == 200);
  const auto link = created.body["link"];
  CHECK_EQ(link["allow_download"], true);
  CHECK_EQ(link["allow_edit"], false);
  CHECK_EQ(link["entry"]["id"], file["id"]);
  // Only the presence of a password is told, never its hash.
  REQUIRE(link["password"].is_string());
  // Searches the raw reply rather than one field, so a hash leaking anywhere in it would be
  // caught.
  CHECK(created.raw.find("pbkdf2") == std::string::npos);
  CHECK_EQ(s.get(api("/drive/file-entries?entryIds=" + id_text(file)), token).body["data"][0]["public"], 1);

  const auto hash = link["hash"].get<std::string>();
  auto c = s.client();
  const auto page = c.Get("/drive/s/" + hash);
  CHECK_EQ(page->status, 200);
  CHECK(page->body.find("type=\"password\"") != std::string::npos);
  // The element with id "download" marks a page that offers the content. Its absence here and its
  // presence later tell a locked page from an open one.
  CHECK(page->body.find("id=\"download\"") == std::string::npos);
  // Hiding the button is not enough: the download address itself must refuse a request that
  // carries no key.
  CHECK_EQ(c.Get("/drive/s/" + hash + "/download")->status, 403);
  const auto wrong = c.Post("/drive/s/" + hash, "password=guess", "application/x-www-form-urlencoded");
  CHECK_EQ(wrong->status, 403);
  CHECK(wrong->body.find("id=\"download\"") == std::string::npos);

  // Submits the right password, form-encoded so that %20 stands for the space, and returns the
  // keyed download address found in the page. Any failure gives an empty string, which the callers
  // test for.
  const auto open = [&] {
    const auto r = c.Post("/drive/s/" + hash, "password=open%20sesame", "application/x-www-form-urlencoded");
    std::smatch m;
    // Group 1 captures the whole address including its key. The match points into the reply's
    // body, so the text is copied out before the reply goes away.
    if (!r || r->status != 200 || !std::regex_search(r->body, m, std::regex("href=\"(/drive/s/[^\"]+/download\\?key=[^\"]+)\"")))
      return std::string();
    return m[1].str();
  };
  const auto download = open();
  REQUIRE(!download.empty());
  CHECK_EQ(c.Get(download)->body, "top secret");
  auto forged = download;
  // Changes only the last character, and always to a different one: a final '0' becomes '1',
  // anything else becomes '0'. The key keeps its length, so only its value can give it away.
  forged.back() = forged.back() == '0' ? '1' : '0';
  CHECK_EQ(c.Get(forged)->status, 403);

  // Sending back the link's own password value keeps the password; null removes it.
  CHECK_EQ(s.send("PUT", path, {{"password", link["password"]}, {"allowDownload", true}}, token).status, 200);
  // The original password still opens the page, so the value sent back was not stored as a new
  // password.
  CHECK(!open().empty());
  // A POST whose body has "_method" set to "PUT" is handled as an update of the existing link.
  CHECK_EQ(s.post(path, {{"_method", "PUT"}, {"password", nullptr}}, token).body["link"]["password"], nullptr);
  // With no password left, a plain GET shows the download at once.
  CHECK(c.Get("/drive/s/" + hash)->body.find("id=\"download\"") != std::string::npos);
}

// Changes a folder's link one field at a time and checks the public page after the changes, ending
// with the link deleted.
SERVER_TEST(links, expiry_download_permission_and_deletion) {
  TestServer s;
  const auto token = s.login(TestServer::kDemoEmail, TestServer::kDemoPassword);
  const auto folder = s.post(api("/folders"), {{"name", "Album"}}, token).body["folder"];
  s.upload(token, "one.txt", "1", id_text(folder));
  const auto path = api("/file-entries/" + id_text(folder) + "/shareable-link");
  const auto link = s.post(path, {{"allowDownload", false}}, token).body["link"];
  const auto hash = link["hash"].get<std::string>();
  auto c = s.client();
  const auto page = c.Get("/drive/s/" + hash);
  CHECK_EQ(page->status, 200);
  CHECK(page->body.find("one.txt") != std::string::npos);
  CHECK(page->body.find("id=\"download\"") == std::string::npos);
  CHECK_EQ(c.Get("/drive/s/" + hash + "/download")->status, 403);
  // A folder's link downloads as a zip once allowed.
  s.send("PUT", path, {{"allowDownload", true}}, token);
  const auto zip = c.Get("/drive/s/" + hash + "/download");
  CHECK_EQ(zip->status, 200);
  // Zip archives begin with the letters PK, which tells an archive from an error page.
  CHECK(zip->body.compare(0, 2, "PK") == 0);

  // A date already past expires the link at once, so the test needs no waiting.
  const auto expired = s.send("PUT", path, {{"expiresAt", "2020-01-01T00:00:00.000Z"}}, token);
  CHECK_EQ(expired.body["link"]["expires_at"], "2020-01-01T00:00:00.000Z");
  // An expired link answers 410 because it still exists: clearing the date below brings the same
  // address back to 200. Once deleted, it answers 404.
  CHECK_EQ(c.Get("/drive/s/" + hash)->status, 410);
  CHECK_EQ(s.send("PUT", path, {{"expiresAt", "next tuesday"}}, token).status, 422);
  s.send("PUT", path, {{"expiresAt", nullptr}}, token);
  CHECK_EQ(c.Get("/drive/s/" + hash)->status, 200);

  CHECK_EQ(s.send("DELETE", path, json::object(), token).status, 200);
  CHECK(s.get(path, token).body["link"].is_null());
  CHECK_EQ(c.Get("/drive/s/" + hash)->status, 404);
}

SERVER_TEST(links, password_guesses_on_a_public_page_are_slowed) {
  TestServer s;
  const auto token = s.login(TestServer::kDemoEmail, TestServer::kDemoPassword);
  const auto file = s.upload(token, "guarded.txt", "guarded");
  const auto hash = s.post(api("/file-entries/" + id_text(file) + "/shareable-link"),
                           {{"allowDownload", true}, {"password", "right one"}}, token)
                        .body["link"]["hash"]
                        .get<std::string>();
  // The password is put into the form body as it stands, so callers must encode it themselves, as
  // in "right%20one".
  const auto guess = [&](const std::string &from, const std::string &password) {
    return s.send_from(from, "POST", "/drive/s/" + hash, "password=" + password, "application/x-www-form-urlencoded");
  };
  // Ten wrong guesses, guess0 to guess9, are each answered normally. The eleventh request is held
  // back even though its password is right.
  for (int k = 0; k < 10; ++k) CHECK_EQ(guess("127.0.0.2", "guess" + std::to_string(k)).status, 403);
  const auto slowed = guess("127.0.0.2", "right%20one");
  CHECK_EQ(slowed.status, 429);
  CHECK_EQ(slowed.header("Retry-After"), "1");
  CHECK(slowed.raw.find("ثانیه") != std::string::npos);
  CHECK(slowed.raw.find("id=\"download\"") == std::string::npos);
  // The link waits for every address; after the wait the right password opens it.
  CHECK_EQ(guess("127.0.0.3", "right%20one").status, 429);
  // Retry-After promised one second; the extra 100 ms keeps the next request clear of the edge.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  const auto open = guess("127.0.0.3", "right%20one");
  CHECK_EQ(open.status, 200);
  CHECK(open.raw.find("id=\"download\"") != std::string::npos);
}
