// Listings with their filters and pages, and the changes that move entries around.
#include "fixture.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

namespace {

// Exercises the drive on a real server: listings with their filters, orders and pages, then moves,
// copies, renames, deletions, shares and what a restart must keep or tidy up. Drive ties a server
// to one account's token, so two of them on one server act as two users. Its folder and list
// helpers throw CheckFailed on anything but 200, while its post hands back the status for tests
// that expect a refusal. Most cases build a small tree, change it, and list it again to see the
// effect. Several start from the seeded demo account and depend on what it holds.
struct Drive {
  // Held by reference, so the server must outlive the Drive; each test declares it first.
  const TestServer &s;
  std::string token;

  // A null parent makes the folder in the root. The error carries the raw answer, as a test cannot
  // go on without the new folder's id.
  json folder(const std::string &name, const json &parent = nullptr) const {
    const auto r = s.post(api("/folders"), {{"name", name}, {"parentId", parent}}, token);
    if (r.status != 200) throw CheckFailed("folder: " + r.raw);
    return r.body["folder"];
  }
  // The query goes into the address as it is, so callers must percent-encode it themselves, as in
  // query=%25 for a percent sign. The whole body comes back, with totals and page numbers beside
  // the data.
  json list(const std::string &query) const {
    const auto r = s.get(api("/drive/file-entries?" + query), token);
    if (r.status != 200) throw CheckFailed("list " + query + ": " + r.raw);
    return r.body;
  }
  // A set drops order and repeats: two entries of the same name count once. Tests that care about
  // either read list() instead.
  std::set<std::string> names(const std::string &query) const {
    std::set<std::string> out;
    // Kept in a local for the loop: ranging over list(query)["data"] directly would refer into a
    // temporary that is already destroyed.
    const auto body = list(query);
    for (const auto &e : body["data"]) out.insert(e["name"].get<std::string>());
    return out;
  }
  int post(const std::string &path, const json &body) const { return s.post(api(path), body, token).status; }
};

std::string id_text(const json &e) { return std::to_string(e["id"].get<int64_t>()); }

} // namespace

SERVER_TEST(listing, pages_of_the_root) {
  TestServer s;
  Drive d{s, s.new_account("pages@abrinak.test", "09350000010").first};
  for (int k = 1; k <= 12; ++k) d.folder("folder " + std::to_string(k));
  struct Page {
    int page;
    size_t count;
    int from, to;
  };
  // Twelve folders at ten a page fill one page and leave two on the next. Page 3 lies past the end
  // and is still a good answer: no data, from and to at 0, and the same totals.
  for (const auto &p : {Page{1, 10, 1, 10}, Page{2, 2, 11, 12}, Page{3, 0, 0, 0}}) {
    const auto body = d.list("orderBy=updatedAt&orderDir=desc&perPage=10&page=" + std::to_string(p.page));
    CHECK_EQ(body["data"].size(), p.count);
    CHECK_EQ(body["current_page"], p.page);
    // Positions count from 1 and include both ends, so page 2 runs from 11 to 12.
    CHECK_EQ(body["from"], p.from);
    CHECK_EQ(body["to"], p.to);
    CHECK_EQ(body["total"], 12);
    CHECK_EQ(body["last_page"], 2);
    CHECK_EQ(body["per_page"], 10);
  }
  // Newest first, and no entry on two pages.
  const auto first = d.list("orderBy=updatedAt&orderDir=desc&perPage=10&page=1")["data"];
  CHECK_EQ(first[0]["name"], "folder 12");
  // Three entries are enough to tell the orders apart: by plain text, folder 10 would come
  // straight after folder 1.
  const auto asc = d.list("orderBy=name&orderDir=asc&perPage=3")["data"];
  CHECK_EQ(asc[0]["name"], "folder 1");
  CHECK_EQ(asc[1]["name"], "folder 2"); // numbers by value
  CHECK_EQ(asc[2]["name"], "folder 3");
}

SERVER_TEST(listing, filters_select_their_entries) {
  TestServer s;
  Drive d{s, s.new_account("filters@abrinak.test", "09350000011").first};
  // The tree is Docs with report and Inner, Inner with photo and old, and notes in the root.
  // Expected names in the table below follow from it.
  const auto docs = d.folder("Docs");
  const auto inner = d.folder("Inner", docs["id"]);
  const auto report = s.upload(d.token, "report 100%.pdf", "%PDF-1.4 tiny", id_text(docs));
  const auto photo = s.upload(d.token, "photo.png", "\x89PNG fake", id_text(inner));
  const auto notes = s.upload(d.token, "notes.txt", "hello");
  const auto old = s.upload(d.token, "old.txt", "bye", id_text(inner));

  CHECK_EQ(report["type"], "pdf");
  CHECK_EQ(photo["type"], "image");
  CHECK_EQ(notes["type"], "text");
  CHECK_EQ(notes["url"], "secure/file-entries/" + id_text(notes));
  CHECK_EQ(report["public"], 0);
  // The dot is part of the key; files.update is one name, not a step into a nested object.
  CHECK_EQ(report["permissions"]["files.update"], true);
  CHECK_EQ(report["users"][0]["owns_entry"], true);
  // A sub-folder's path starts with its ancestors'.
  CHECK_EQ(inner["path"], id_text(docs) + "/" + id_text(inner));
  // rfind from position 0 can match only at the very start, which makes it a starts-with test.
  CHECK_EQ(photo["path"].get<std::string>().rfind(inner["path"].get<std::string>() + "/", 0), 0u);

  REQUIRE(d.post("/file-entries/star", {{"entryIds", {photo["id"], docs["id"]}}}) == 200);
  // old.txt goes to the trash first, then Inner goes there and comes back. The second delete of
  // old.txt leaves it in the trash whatever restoring its folder did to it.
  REQUIRE(d.post("/file-entries/delete", {{"entryIds", {old["id"]}}, {"deleteForever", false}}) == 200);
  REQUIRE(d.post("/file-entries/delete", {{"entryIds", {inner["id"]}}, {"deleteForever", false}}) == 200);
  REQUIRE(d.post("/file-entries/restore", {{"entryIds", {inner["id"]}}}) == 200);
  REQUIRE(d.post("/file-entries/delete", {{"entryIds", {old["id"]}}, {"deleteForever", false}}) == 200);
  // Takes back one of the two stars set above, so only the photo may show under starredOnly.
  REQUIRE(d.post("/file-entries/unstar", {{"entryIds", {docs["id"]}}}) == 200);

  using Names = std::set<std::string>;
  // No filter gives the root alone, and folderId one folder's direct children. The recent list
  // takes files from any depth and no folders. A text query searches the whole drive, or with
  // folderId everything below that folder: p under Docs also finds photo.png inside Inner. The
  // letter o leaves out old.txt, which is in the trash.
  const std::vector<std::pair<std::string, Names>> cases = {
      {"", {"Docs", "notes.txt"}},
      {"folderId=" + id_text(docs), {"Inner", "report 100%.pdf"}},
      {"folderId=" + id_text(inner), {"photo.png"}},
      {"starredOnly=true", {"photo.png"}},
      {"deletedOnly=true", {"old.txt"}},
      {"recentOnly=true", {"report 100%.pdf", "photo.png", "notes.txt"}},
      {"query=o", {"Docs", "report 100%.pdf", "photo.png", "notes.txt"}},
      {"query=%25", {"report 100%.pdf"}},
      {"query=" + std::string("_"), {}},
      {"type=image", {"photo.png"}},
      {"query=o&type=text", {"notes.txt"}},
      {"query=p&folderId=" + id_text(docs), {"report 100%.pdf", "photo.png"}},
      {"entryIds=" + id_text(photo) + "," + id_text(notes), {"photo.png", "notes.txt"}},
      {"parentIds=" + id_text(docs) + "," + id_text(inner), {"Inner", "report 100%.pdf", "photo.png"}},
      {"sharedOnly=true", {}},
  };
  // The percent sign and the underscore are wildcards in an SQL LIKE pattern. Here they must match
  // only themselves: the first finds the one name that contains it, the second finds nothing.
  for (const auto &[query, expected] : cases) {
    // Twenty-five a page is more than the drive holds, so one page shows every match.
    const auto got = d.names("orderBy=updatedAt&orderDir=desc&page=1&perPage=25&" + query);
    CHECK(got == expected);
    // The recorded check reads the same for all cases, so the query is printed to tell them apart.
    if (got != expected) std::cerr << "    for query " << query << "\n";
  }
  const auto starred = d.list("starredOnly=true")["data"][0];
  CHECK_EQ(starred["tags"][0]["name"], "starred");
  // Someone else's entries never show, whatever the filter.
  Drive other{s, s.new_account("other@abrinak.test", "09350000012").first};
  CHECK(other.names("recentOnly=true").empty());
  CHECK(other.names("entryIds=" + id_text(photo)).empty());
  // Another user's entry named in entryIds is just left out, but another user's folder as folderId
  // is a 404, the same as for a folder that does not exist.
  CHECK_EQ(s.get(api("/drive/file-entries?folderId=" + id_text(docs)), other.token).status, 404);
}

SERVER_TEST(listing, shared_entries_of_the_demo_account) {
  TestServer s;
  Drive d{s, s.login(TestServer::kDemoEmail, TestServer::kDemoPassword)};
  const auto shared = d.list("sharedOnly=true")["data"];
  // The seeded data must hold exactly one shared folder; shared[0] is read from here on.
  REQUIRE(shared.size() == 1);
  const auto &folder = shared[0];
  CHECK_EQ(folder["type"], "folder");
  // The owner comes first; the demo user may download but not change.
  CHECK_EQ(folder["users"][0]["email"], "sara@abrinak.test");
  CHECK_EQ(folder["users"][0]["owns_entry"], true);
  CHECK_EQ(folder["users"][1]["email"], TestServer::kDemoEmail);
  // Rights have two spellings: short names in a user's entry_permissions, and names with the
  // files. prefix in the entry's own permissions.
  CHECK_EQ(folder["users"][1]["entry_permissions"]["download"], true);
  // A right that is not held is absent rather than false. contains() is needed because [] on a
  // const json must not be given a missing key.
  CHECK(!folder["permissions"].contains("files.update"));
  CHECK_EQ(folder["permissions"]["files.download"], true);
  CHECK_EQ(d.names("folderId=" + id_text(folder)).size(), 2u);
  // The folder can be seen, so the refusal is 403 and not the 404 given for folders out of the
  // user's reach.
  CHECK_EQ(d.post("/folders", {{"name", "not mine"}, {"parentId", folder["id"]}}), 403);
  // The seeded drive has the kinds of files the previews need, a starred entry and a trashed one.
  std::set<std::string> types;
  const auto recent = d.list("recentOnly=true&perPage=100");
  for (const auto &e : recent["data"]) types.insert(e["type"].get<std::string>());
  // No folder type is expected, since the recent list holds only files. A hundred a page takes in
  // all of the seeded ones.
  CHECK(types == std::set<std::string>({"image", "pdf", "audio", "video", "text"}));
  CHECK_EQ(d.list("starredOnly=true")["total"], 1);
  CHECK_EQ(d.list("deletedOnly=true")["total"], 1);
}

SERVER_TEST(move_copy, move_into_own_sub_folder_is_refused) {
  TestServer s;
  Drive d{s, s.new_account("move@abrinak.test", "09350000020").first};
  const auto a = d.folder("A");
  const auto b = d.folder("B", a["id"]);
  const auto c = d.folder("C", b["id"]);
  const auto file = s.upload(d.token, "f.txt", "x", id_text(c));
  // The folder itself, its child and its grandchild are all refused, so the check must look at the
  // whole chain of ancestors and not only the direct parent.
  for (const auto &dest : {a, b, c}) {
    const auto r = s.post(api("/file-entries/move"), {{"entryIds", {a["id"]}}, {"destinationId", dest["id"]}}, d.token);
    CHECK_EQ(r.status, 422);
    CHECK(r.body["message"].is_string());
  }
  // The refused moves must have changed nothing: B is still the only entry in A.
  CHECK_EQ(d.names("folderId=" + id_text(a)), std::set<std::string>({"B"}));

  // Moving a folder carries its sub-tree: the paths follow.
  const auto target = d.folder("Target");
  const auto moved = s.post(api("/file-entries/move"), {{"entryIds", {b["id"]}}, {"destinationId", target["id"]}}, d.token);
  REQUIRE(moved.status == 200);
  CHECK_EQ(moved.body["entries"][0]["parent_id"], target["id"]);
  // Looked up by id, which works wherever the file is now.
  const auto f = d.list("entryIds=" + id_text(file))["data"][0];
  // The file is two levels below the folder that moved, and A is gone from the front of its path:
  // Target, B, C, file.
  CHECK_EQ(f["path"], id_text(target) + "/" + id_text(b) + "/" + id_text(c) + "/" + id_text(file));
  // To the root with a destination of none.
  REQUIRE(d.post("/file-entries/move", {{"entryIds", {file["id"]}}, {"destinationId", nullptr}}) == 200);
  CHECK(d.names("").count("f.txt") == 1);
  // A destination must be a folder; a file is refused in the same way as a move into one's own
  // sub-tree.
  CHECK_EQ(d.post("/file-entries/move", {{"entryIds", {a["id"]}}, {"destinationId", file["id"]}}), 422);
}

SERVER_TEST(move_copy, duplicate_rename_and_delete_forever) {
  TestServer s;
  Drive d{s, s.new_account("copy@abrinak.test", "09350000021").first};
  const auto a = d.folder("A");
  const auto b = d.folder("B", a["id"]);
  s.upload(d.token, "deep.txt", "deep content", id_text(b));
  const auto top = s.upload(d.token, "top.txt", "top content", id_text(a));

  const auto copy = s.post(api("/file-entries/duplicate"), {{"entryIds", {a["id"]}}, {"destinationId", nullptr}}, d.token);
  REQUIRE(copy.status == 200);
  const auto &a2 = copy.body["entries"][0];
  // The copy lands in the root beside the original, where the name A is taken, so it gets a
  // number.
  CHECK_EQ(a2["name"], "A (1)");
  CHECK(a2["id"] != a["id"]);
  CHECK_EQ(d.names("folderId=" + id_text(a2)), std::set<std::string>({"B", "top.txt"}));
  // The type filter leaves B alone in the answer, as the copied folder also holds top.txt.
  const auto b2 = d.list("folderId=" + id_text(a2) + "&type=folder")["data"][0];
  const auto deep2 = d.list("folderId=" + id_text(b2))["data"][0];
  CHECK_EQ(deep2["name"], "deep.txt");
  CHECK(deep2["hash"] != top["hash"]);
  auto c = s.client();
  // Follows the copied file by its own hash down to its bytes, so the copy must have content and
  // not just a row.
  CHECK_EQ(c.Get(api("/file-entries/download/" + deep2["hash"].get<std::string>()), bearer(d.token))->body, "deep content");

  // Rename with a real PUT and with a POST that names PUT.
  const auto renamed = s.send("PUT", api("/file-entries/" + id_text(top)), {{"name", "renamed.txt"}, {"description", nullptr}}, d.token);
  CHECK_EQ(renamed.body["fileEntry"]["name"], "renamed.txt");
  const auto spoofed = s.post(api("/file-entries/" + id_text(top)), {{"_method", "PUT"}, {"name", "again.txt"}}, d.token);
  CHECK_EQ(spoofed.body["fileEntry"]["name"], "again.txt");
  // A rename keeps the id; only the name changes.
  CHECK_EQ(spoofed.body["fileEntry"]["id"], top["id"]);

  // Deleting the copy forever removes it and everything below, content included.
  REQUIRE(d.post("/file-entries/delete", {{"entryIds", {a2["id"]}}, {"deleteForever", true}}) == 200);
  CHECK(d.names("").count("A (1)") == 0);
  // Deleted forever means not even in the trash.
  CHECK(d.names("deletedOnly=true").empty());
  // The hash was read before the delete, and now leads nowhere.
  CHECK_EQ(c.Get(api("/file-entries/download/" + deep2["hash"].get<std::string>()), bearer(d.token))->status, 404);
  // The original is untouched.
  CHECK_EQ(d.names("folderId=" + id_text(a)), std::set<std::string>({"B", "again.txt"}));
}

SERVER_TEST(move_copy, sync_info_names_what_the_drive_still_has) {
  TestServer s;
  Drive d{s, s.new_account("sync@abrinak.test", "09350000022").first};
  const auto kept = s.upload(d.token, "kept.txt", "k");
  const auto gone = s.upload(d.token, "gone.txt", "g");
  REQUIRE(d.post("/file-entries/delete", {{"entryIds", {gone["id"]}}, {"deleteForever", true}}) == 200);
  // The stored name, not the visible one: sync-info looks entries up by file_name.
  const auto kept_name = kept["file_name"].get<std::string>();
  const auto r = s.post(api("/file-entries/sync-info"),
                        {{"fileNames", {kept_name, kept_name + ".txt", gone["file_name"], "unknown"}}}, d.token);
  REQUIRE(r.status == 200);
  // Four names are asked and two come back: the deleted file and the unknown name are left out
  // without an error.
  REQUIRE(r.body["entries"].size() == 2);
  CHECK_EQ(r.body["entries"][0]["file_name"], kept_name);
  // The name with an extension finds the same entry and comes back as it was asked, so a caller
  // can match answers to its own list.
  CHECK_EQ(r.body["entries"][1]["file_name"], kept_name + ".txt");
  CHECK_EQ(r.body["entries"][0]["updated_at"], kept["updated_at"]);
}

SERVER_TEST(listing, entries_carry_every_key_in_the_expected_form) {
  TestServer s;
  Drive d{s, s.new_account("keys@abrinak.test", "09350000013").first};
  const auto folder = d.folder("Keys");
  const auto file = s.upload(d.token, "k.png", "\x89PNG not really", id_text(folder));
  // The comparison below covers order as well as presence, since ordered_json keeps the keys as
  // the server wrote them. A key added, dropped or moved on the server must be changed here too.
  const std::vector<std::string> keys = {"id", "name", "description", "file_name", "mime", "file_size", "parent_id",
                                         "password", "created_at", "updated_at", "deleted_at", "path", "disk_prefix",
                                         "type", "extension", "public", "thumbnail", "workspace_id", "hash", "url",
                                         "users", "tags", "permissions"};
  // Milliseconds always have three digits and the zone is always Z. regex_match needs the whole
  // text to fit, so nothing may follow.
  const std::regex iso(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z)");
  for (const auto &e : {folder, file}) {
    std::vector<std::string> got;
    for (const auto &[k, v] : e.items()) got.push_back(k);
    CHECK(got == keys);
    CHECK(e["id"].is_number_integer());
    CHECK(std::regex_match(e["created_at"].get<std::string>(), iso));
    CHECK(std::regex_match(e["updated_at"].get<std::string>(), iso));
    // A number, not a boolean.
    CHECK(e["public"] == 0 || e["public"] == 1);
    CHECK(e["hash"].is_string() && !e["hash"].get<std::string>().empty());
    CHECK(e["file_name"].is_string());
    // Only rights that are held appear, each with the value true.
    for (const auto &[k, v] : e["permissions"].items()) CHECK(k.rfind("files.", 0) == 0 && v == true);
    CHECK_EQ(e["users"][0]["entry_permissions"]["edit"], true);
  }
  // The key is still present for a folder, with null as its value.
  CHECK_EQ(folder["url"], nullptr);
  CHECK_EQ(folder["type"], "folder");
  CHECK_EQ(file["thumbnail"], true);
  CHECK_EQ(file["extension"], "png");
  CHECK_EQ(file["mime"], "image/png");
  // One byte for the escape, three for PNG and eleven for the rest make 15.
  CHECK_EQ(file["file_size"], 15);
  // A folder's size is what it holds.
  CHECK_EQ(d.list("entryIds=" + id_text(folder))["data"][0]["file_size"], 15);
}

SERVER_TEST(listing, a_page_reports_each_entry_on_its_own) {
  TestServer s;
  Drive d{s, s.login(TestServer::kDemoEmail, TestServer::kDemoPassword)};
  // The demo drive has entries of its own, so the checks below stay inside this folder.
  const auto top = d.folder("Sizes");
  // Many folders, so that ids like 3 and 30 (one path a prefix of another's text) both occur.
  std::map<std::string, int64_t> expected;
  int64_t total = 0;
  // Folder k holds k bytes directly and k more in its inner folder, so its size is 2k: 14 for f7.
  // All thirty add up to 2 * 465 = 930.
  for (int k = 1; k <= 30; ++k) {
    std::string name = "f";
    name.append(std::to_string(k)); // (not operator+: GCC 12 warns falsely about it here)
    const auto f = d.folder(name, top["id"]);
    const auto inner = d.folder("inner", f["id"]);
    s.upload(d.token, "a.bin", std::string(static_cast<size_t>(k), 'a'), id_text(f));
    s.upload(d.token, "b.bin", std::string(static_cast<size_t>(k), 'b'), id_text(inner));
    // A thousand bytes in the trash, far more than any expected size here, would show at once if a
    // folder's size counted them. The account's used space does count the trash; a folder's size
    // does not.
    const auto gone = s.upload(d.token, "gone.bin", std::string(1000, 'g'), id_text(inner));
    REQUIRE(d.post("/file-entries/delete", {{"entryIds", {gone["id"]}}}) == 200);
    expected[name] = 2 * k;
    total += 2 * k;
    // The star, the link and the share go to three different folders, so a mark that shows up on a
    // neighbour is noticed.
    if (k == 7) REQUIRE(d.post("/file-entries/star", {{"entryIds", {f["id"]}}}) == 200);
    if (k == 9) REQUIRE(s.post(api("/file-entries/" + id_text(f) + "/shareable-link"), json::object(), d.token).status == 200);
    if (k == 11)
      REQUIRE(s.post(api("/file-entries/" + id_text(f) + "/share"),
                     {{"emails", {"sara@abrinak.test"}}, {"permissions", {{"view", true}, {"download", true}}}},
                     d.token).status == 200);
  }
  for (const auto *order : {"orderBy=name&orderDir=asc", "orderBy=updatedAt&orderDir=desc", "orderBy=fileSize&orderDir=asc"}) {
    std::map<std::string, int64_t> got;
    // Thirty folders at twelve a page come as 12, 12 and 6.
    for (int page = 1; page <= 3; ++page) {
      const auto body = d.list("folderId=" + id_text(top) + "&perPage=12&page=" + std::to_string(page) + "&" + order);
      CHECK_EQ(body["total"], 30);
      // Beside the page, the answer describes the listed folder itself, with the size of
      // everything below it and not just of this page.
      CHECK_EQ(body["folder"]["file_size"], total);
      for (const auto &e : body["data"]) {
        const auto name = e["name"].get<std::string>();
        // Keyed by name, so an entry shown on two pages pushes another one out and the comparison
        // after the loop fails.
        got[name] = e["file_size"].get<int64_t>();
        CHECK_EQ(e["tags"].size(), name == "f7" ? 1u : 0u);
        CHECK_EQ(e["public"], name == "f9" ? 1 : 0);
        // The owner is in the list as well, so the shared folder has two users and the others one.
        CHECK_EQ(e["users"].size(), name == "f11" ? 2u : 1u);
        CHECK_EQ(e["users"][0]["owns_entry"], true);
      }
    }
    CHECK(got == expected);
  }
  // The same folders as Sara sees them: her share, her rights, inside it too.
  const auto sara = s.login("sara@abrinak.test", TestServer::kDemoPassword);
  const auto shared = s.get(api("/drive/file-entries?sharedOnly=true&query=f11"), sara).body["data"];
  REQUIRE(shared.size() == 1u);
  CHECK_EQ(shared[0]["permissions"].contains("files.download"), true);
  CHECK_EQ(shared[0]["permissions"].contains("files.update"), false);
  const auto inside = s.get(api("/drive/file-entries?folderId=" + id_text(shared[0])), sara);
  CHECK_EQ(inside.status, 200);
  // The inner folder and a.bin; the other files lie one level further down.
  CHECK_EQ(inside.body["total"], 2);
  // The share was made on f11 alone, yet the entries inside it name Sara too.
  for (const auto &e : inside.body["data"]) CHECK_EQ(e["users"][1]["email"], "sara@abrinak.test");
  // A share opens the folder and what is in it, not the folder above.
  CHECK_EQ(s.get(api("/drive/file-entries?folderId=" + id_text(top)), sara).status, 404);
}

SERVER_TEST(listing, a_seeded_big_folder_pages_in_every_order) {
  TestServer s({"--seed-folder", "120"});
  Drive d{s, s.login(TestServer::kDemoEmail, TestServer::kDemoPassword)};
  const auto root = d.list("query=bench-listing");
  // The option given at start makes this folder; the case cannot go on without its id.
  REQUIRE(root["data"].size() == 1u);
  const auto folder = id_text(root["data"][0]);
  for (const auto *dir : {"asc", "desc"}) {
    std::vector<std::string> names;
    // 120 entries at 25 a page make four full pages and one of 20.
    for (int page = 1; page <= 5; ++page) {
      const auto body = d.list("folderId=" + folder + "&perPage=25&orderBy=name&orderDir=" + dir + "&page=" + std::to_string(page));
      CHECK_EQ(body["total"], 120);
      CHECK_EQ(body["last_page"], 5);
      for (const auto &e : body["data"]) names.push_back(e["name"].get<std::string>());
    }
    REQUIRE(names.size() == 120u);
    // With 120 names collected, 120 different ones mean that no entry came twice and none was
    // missed.
    CHECK(std::set<std::string>(names.begin(), names.end()).size() == 120u);
    // "entry 2" before "entry 10": the number in a name by its value.
    std::vector<std::string> sorted;
    for (int k = 0; k < 120; ++k) sorted.push_back("entry " + std::to_string(k));
    // Descending must be the exact reverse of ascending.
    if (std::string(dir) == "desc") std::reverse(sorted.begin(), sorted.end());
    CHECK(names == sorted);
  }
}

// Pages of one listing are read from a list kept between requests: every kind of change in
// between must show on the next page read, and pages read again without one must agree.
SERVER_TEST(listing, pages_read_again_follow_every_change) {
  TestServer s({"--seed-folder", "60"});
  Drive d{s, s.login(TestServer::kDemoEmail, TestServer::kDemoPassword)};
  const auto folder = id_text(d.list("query=bench-listing")["data"][0]);
  // Positions count from 0 across pages: item 10 of page 2 is 25 + 10 = 35. Among 60 entries the
  // reverse order puts it at 59 - 35 = 24, the last place on its first page, which the final check
  // uses.
  const auto page = [&](int n) {
    return d.list("folderId=" + folder + "&perPage=25&orderBy=name&orderDir=asc&page=" + std::to_string(n));
  };
  const auto first = page(1), again = page(1);
  CHECK(first["data"] == again["data"]);
  const auto last = page(3)["data"];
  // Sixty entries leave ten for page 3, and last[9] below needs all of them.
  REQUIRE(last.size() == 10u);

  // Renamed to sort first, one from the last page leads the first page.
  const auto renamed = last[9];
  CHECK_EQ(s.post(api("/file-entries/" + id_text(renamed)), {{"_method", "PUT"}, {"name", "000 first"}}, d.token).status,
           200);
  CHECK_EQ(page(1)["data"][0]["id"], renamed["id"]);
  // A rename moves an entry between pages but does not change how many there are.
  CHECK_EQ(page(3)["data"].size(), 10u);

  // A new folder counts; one moved to the trash leaves every page.
  d.folder("001 new", std::stoll(folder));
  // Taken from the page read before the changes; its id is still good, though its place has moved.
  const auto gone = first["data"][5];
  REQUIRE(d.post("/file-entries/delete", {{"entryIds", {gone["id"]}}, {"deleteForever", false}}) == 200);
  std::set<int64_t> ids;
  for (int n = 1; n <= 3; ++n) {
    const auto body = page(n);
    // One added and one trashed leave 60.
    CHECK_EQ(body["total"], 60);
    for (const auto &e : body["data"]) ids.insert(e["id"].get<int64_t>());
  }
  // Sixty different ids over three pages: no entry is repeated or skipped where one page meets the
  // next.
  CHECK_EQ(ids.size(), 60u);
  CHECK(!ids.count(gone["id"].get<int64_t>()));
  CHECK_EQ(page(1)["data"][1]["name"], "001 new");

  // Another order of the same folder is a list of its own.
  CHECK_EQ(d.list("folderId=" + folder + "&perPage=25&orderBy=name&orderDir=desc")["data"][59 - 35]["name"],
           page(2)["data"][10]["name"]);
}

namespace {

// The ids of an entry deleted forever and of the next upload, for a server as it runs now.
std::pair<int64_t, int64_t> ids_around_a_delete(const TestServer &s, const std::string &token) {
  const auto gone = s.upload(token, "gone.txt", "first content");
  // If the delete failed, the row would keep its id and the next upload would get a higher one
  // anyway, so the comparison would prove nothing.
  if (s.post(api("/file-entries/delete"), {{"entryIds", {gone["id"]}}, {"deleteForever", true}}, token).status != 200)
    throw CheckFailed("delete forever failed");
  const auto next = s.upload(token, "next.txt", "other content");
  return {gone["id"].get<int64_t>(), next["id"].get<int64_t>()};
}

} // namespace

SERVER_TEST(move_copy, ids_are_never_given_twice) {
  TestServer s;
  const auto token = s.login(TestServer::kDemoEmail, TestServer::kDemoPassword);
  // The entry deleted last held the highest id: a plain rowid table gives it out again.
  const auto [gone, next] = ids_around_a_delete(s, token);
  CHECK(next > gone);
  // Accounts too: a new one never takes a deleted one's id.
  const auto [t1, u1] = s.new_account("leaving@abrinak.test", "09350000031");
  REQUIRE(s.send("DELETE", api("/users/" + std::to_string(u1)), {{"deleteCurrentUser", true}}, t1).status == 200);
  const auto [t2, u2] = s.new_account("arriving@abrinak.test", "09350000032");
  CHECK(u2 > u1);

  // A data file of an earlier version, made without AUTOINCREMENT, is rebuilt at start with
  // its rows, shares and links as they were.
  const auto link = s.post(api("/file-entries/" + std::to_string(next) + "/shareable-link"), {{"allowDownload", true}}, token);
  // The link's hash is compared after the restart, so there must be one.
  REQUIRE(link.status == 200);
  // The raw text is kept, so the comparison after the restart covers every field and the order of
  // the entries.
  const auto before = s.get(api("/drive/file-entries?perPage=100"), token).raw;
  // The server must have let go of the database before the test opens and edits the file itself.
  s.stop(SIGTERM);
  {
    sqlite3 *db = nullptr;
    REQUIRE(sqlite3_open((s.data_dir() + "/data/drive.sqlite").c_str(), &db) == SQLITE_OK);
    // writable_schema lets plain SQL edit the stored table definitions. The replace takes
    // AUTOINCREMENT out of the two tables, and emptying sqlite_sequence drops the highest ids it
    // remembered.
    const char *old_form = "PRAGMA writable_schema=ON; UPDATE sqlite_master SET sql = replace(sql, 'AUTOINCREMENT', '') "
                           "WHERE type = 'table' AND name IN ('users', 'entries'); DELETE FROM sqlite_sequence;";
    // CHECK and not REQUIRE: a throw here would skip the close below.
    CHECK(sqlite3_exec(db, old_form, nullptr, nullptr, nullptr) == SQLITE_OK);
    sqlite3_close(db);
  }
  s.restart();
  // The old token is used again, so sign-ins must survive the rebuild too.
  CHECK_EQ(s.get(api("/drive/file-entries?perPage=100"), token).raw, before);
  CHECK_EQ(s.get(api("/drive/file-entries?sharedOnly=true"), token).body["data"].size(), 1u);
  CHECK_EQ(s.get(api("/file-entries/" + std::to_string(next) + "/shareable-link"), token).body["link"]["hash"],
           link.body["link"]["hash"]);
  // Without AUTOINCREMENT, SQLite gives a new row the highest id present plus one, so the deleted
  // upload's id would come straight back here.
  const auto [gone2, next2] = ids_around_a_delete(s, token);
  CHECK(next2 > gone2);
}

SERVER_TEST(move_copy, stored_files_no_entry_names_are_swept_at_start) {
  TestServer s;
  const auto token = s.login(TestServer::kDemoEmail, TestServer::kDemoPassword);
  const auto kept = s.upload(token, "kept.txt", "kept content");
  const auto files = std::filesystem::path(s.data_dir()) / "data" / "files";
  // Reads the folder anew on each call and counts what lies directly in it.
  const auto count = [&] {
    return std::distance(std::filesystem::directory_iterator(files), std::filesystem::directory_iterator());
  };
  // Seeded files count too, so the checks compare with this number and not a fixed one.
  const auto before = count();
  // What a kill leaves between storing a file and committing its row (or between deleting
  // rows and their files): stored files no entry names.
  for (const char *orphan : {"0123456789abcdef0123456789abcdef", "fedcba9876543210fedcba9876543210"})
    std::ofstream(files / orphan) << std::string(4096, 'x');
  // Shows that the two strays really are in the folder being counted, or the check after the
  // restart would mean nothing.
  CHECK_EQ(count(), before + 2);
  // A killed process cannot tidy up on its way out, so the sweep has to happen at the next start.
  s.restart(SIGKILL);
  // Back to the same number: the strays are gone and nothing else went with them.
  CHECK_EQ(count(), before);
  auto c = s.client();
  CHECK_EQ(c.Get(api("/file-entries/download/" + kept["hash"].get<std::string>()), bearer(token))->body, "kept content");
}

SERVER_TEST(listing, an_entrys_answer_follows_everything_it_shows) {
  TestServer s;
  Drive d{s, s.login(TestServer::kDemoEmail, TestServer::kDemoPassword)};
  const auto a = d.folder("Album");
  const auto b = d.folder("Inner", a["id"]);
  // The root's page is read again after each change: what it keeps must follow them all.
  const auto shown = [&] {
    // The page stays in a local while its entries are read, and the match is returned as a copy.
    const auto page = d.list("perPage=100");
    for (const auto &e : page["data"])
      if (e["id"] == a["id"]) return e;
    // Ends the case if the folder is missing, so the checks below never read an empty value.
    throw CheckFailed("Album is not listed");
  };
  CHECK_EQ(shown()["file_size"], 0);
  const auto file = s.upload(d.token, "deep.bin", std::string(123, 'x'), id_text(b));
  CHECK_EQ(shown()["file_size"], 123); // a change two folders below
  REQUIRE(d.post("/file-entries/star", {{"entryIds", {a["id"]}}}) == 200);
  CHECK_EQ(shown()["tags"].size(), 1u);
  // One path for both: POST makes the link and DELETE takes it away.
  const auto link = api("/file-entries/" + id_text(a) + "/shareable-link");
  REQUIRE(s.post(link, json::object(), d.token).status == 200);
  CHECK_EQ(shown()["public"], 1);
  REQUIRE(s.send("DELETE", link, json::object(), d.token).status == 200);
  CHECK_EQ(shown()["public"], 0);
  REQUIRE(s.post(api("/file-entries/" + id_text(a) + "/share"),
                 {{"emails", {"friend@abrinak.test"}}, {"permissions", {{"view", true}}}}, d.token).status == 200);
  // The address has no account yet, but the share already counts as a second user.
  CHECK_EQ(shown()["users"].size(), 2u);
  // The friend registers: the name shown for the share becomes theirs.
  s.new_account("friend@abrinak.test", "09350000061");
  // The owner holds place 0, so the friend is at 1. Only the account behind the share has changed
  // here, not the entry or its share.
  CHECK_EQ(shown()["users"][1]["display_name"], "friend");
  REQUIRE(d.post("/file-entries/delete", {{"entryIds", {file["id"]}}, {"deleteForever", true}}) == 200);
  // The only file below is gone for good, so the size falls from 123 back to 0.
  CHECK_EQ(shown()["file_size"], 0);
  REQUIRE(d.post("/file-entries/unstar", {{"entryIds", {a["id"]}}}) == 200);
  CHECK(shown()["tags"].empty());
}
