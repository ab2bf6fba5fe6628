// Listings and the changes of entries: folders, rename, move, copy, trash, stars, sync information.
#include "store.h"

#include <map>

namespace devserver {

namespace {


// A value that is not an array leaves ids empty and gives the 422. One element that json_int
// cannot read also refuses the whole list, since the sizes then differ: three elements with two
// readable ids fail. Repeated ids are kept as sent.
std::vector<int64_t> entry_ids(const Ctx &c) {
  std::vector<int64_t> ids;
  const auto &v = c.field("entryIds");
  if (v.is_array())
    for (const auto &x : v)
      if (const auto id = json_int(x)) ids.push_back(*id);
  if (ids.empty() || (v.is_array() && ids.size() != v.size()))
    throw HttpError(422, "حداقل یک فایل یا پوشه انتخاب کنید.", {{"entryIds", {"حداقل یک فایل یا پوشه انتخاب کنید."}}});
  return ids;
}

} // namespace

// Returns no value for "the root", which clients may send as null, a blank string, "root", "null"
// or 0. Anything else must parse as an integer; whether such a folder exists is left to
// target_folder.
std::optional<int64_t> optional_id(const json &v) {
  if (v.is_null()) return std::nullopt;
  if (v.is_string() && (v.get<std::string>().empty() || v.get<std::string>() == "root" || v.get<std::string>() == "null"))
    return std::nullopt;
  const auto id = json_int(v);
  if (!id) throw HttpError(422, "شناسه پوشه معتبر نیست.");
  if (*id == 0) return std::nullopt;
  return id;
}

namespace {

// The folder that receives new or moved entries; none means the user's root.
std::optional<Row> target_folder(App &app, const std::optional<int64_t> &id, int64_t uid) {
  // The root needs no access check here: callers pair an empty result with the user's own id as
  // owner.
  if (!id) return std::nullopt;
  Access a;
  auto folder = entry_for(app.db, *id, uid, &a);
  // A trashed folder is refused with the same answer as a file, so nothing new lands where it
  // would be hidden at once.
  if (folder.s("type") != "folder" || !folder.null("deleted_at")) throw HttpError(422, "مقصد باید یک پوشه باشد.");
  if (!a.can_edit()) fail(403, "اجازه تغییر این پوشه را ندارید.");
  return folder;
}

std::string checked_name(const Ctx &c) {
  const auto name = trim(c.text("name"));
  Validator v;
  // The raw text is tested here, not the trimmed copy, so name_problem also sees whatever trim
  // removes. The branches are chained, so a name gets at most one message.
  if (const auto bad = name_problem(c.text("name"))) v.add("name", *bad);
  else if (name.empty()) v.add("name", "نام نمی تواند خالی باشد.");
  else if (name.size() > 255) v.add("name", "نام نباید بیشتر از ۲۵۵ کاراکتر باشد.");
  else if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos || name == "." || name == "..")
    v.add("name", "نام نمی تواند شامل / یا \\ باشد.");
  v.check();
  return name;
}

// Entries in the trash do not count, so their names are free again. With a parent the owner
// argument is ignored in favour of the parent's owner_id. The root needs its own query because
// "parent_id = NULL" is never true in SQL. INDEXED BY makes SQLite fail the statement if
// entries_siblings is missing, so that index must keep its name.
bool sibling_exists(Db &db, const std::optional<Row> &parent, int64_t owner, const std::string &name) {
  // A folder's entries all have its owner: the same one probe of the index for a folder and a root.
  if (parent)
    return db.one("SELECT 1 FROM entries INDEXED BY entries_siblings WHERE owner_id = ? AND parent_id = ? AND name = ? "
                  "AND deleted_at IS NULL",
                  {parent->i("owner_id"), parent->i("id"), name}).has_value();
  return db.one("SELECT 1 FROM entries INDEXED BY entries_siblings WHERE owner_id = ? AND parent_id IS NULL AND name = ? "
                "AND deleted_at IS NULL",
                {owner, name}).has_value();
}

json create_folder(App &app, Ctx &c) {
  const int64_t uid = c.user();
  const auto name = checked_name(c);
  const auto parent = target_folder(app, optional_id(c.field("parentId")), uid);
  // Inside a shared folder the new folder belongs to the folder's owner, not to the user who
  // creates it. This keeps one owner throughout a tree, which sibling_exists counts on.
  const int64_t owner = parent ? parent->i("owner_id") : uid;
  if (sibling_exists(app.db, parent, owner, name))
    throw HttpError(422, "پوشه ای با این نام وجود دارد.", {{"name", {"پوشه ای با این نام وجود دارد."}}});
  NewEntry e;
  e.owner_id = owner;
  if (parent) e.parent_id = parent->i("id");
  e.name = name;
  e.type = "folder";
  const auto id = insert_entry(app.db, e);
  if (parent) touch_entry(app.db, parent->i("id"));
  return {{"folder", entry_json(app.db, *find_entry(app.db, id), uid)}};
}

json rename_entry(App &app, Ctx &c) {
  const int64_t uid = c.user();
  Access a;
  const auto entry = entry_for(app.db, c.id_at(1), uid, &a);
  if (!a.can_edit()) fail(403, "اجازه تغییر این مورد را ندارید.");
  const auto name = checked_name(c);
  const auto &desc = c.field("description");
  // A description that is not a string keeps the stored one, so a client can send just a new name.
  app.db.exec("UPDATE entries SET name = ?, description = ?, updated_at = ? WHERE id = ?",
              {name, desc.is_string() ? DbValue(desc.get<std::string>()) : opt(entry.os("description")), iso_now(),
               entry.i("id")});
  // Read again, because the row fetched above still holds the old name and time.
  return {{"fileEntry", entry_json(app.db, *find_entry(app.db, entry.i("id")), uid)}};
}

// A path is the chain of ids from the root down to the entry itself: entry 7 in folder 3 has
// "3/7", and at the root just "7". Moving an entry therefore means rewriting its own path and the
// start of each path below it. Callers check rights and cycles first and supply the transaction
// that holds both updates together.
void set_parent(Db &db, const Row &entry, const std::optional<Row> &dest) {
  const auto old_path = entry.s("path");
  const auto new_path = (dest ? dest->s("path") + "/" : std::string()) + std::to_string(entry.i("id"));
  db.exec("UPDATE entries SET parent_id = ?, path = ?, updated_at = ? WHERE id = ?",
          {dest ? DbValue(dest->i("id")) : DbValue(nullptr), new_path, iso_now(), entry.i("id")});
  // '0' is the character right after '/', so the range from "3/7/" to "3/70" holds exactly the
  // paths below "3/7" and not its neighbour "3/70". substr counts from 1: moving "3/7" to "9/7"
  // takes "3/7/12" from position 4, which is "/12", and gives "9/7/12".
  db.exec("UPDATE entries SET path = ? || substr(path, ?) WHERE path > ? AND path < ?",
          {new_path, static_cast<int64_t>(old_path.size() + 1), old_path + "/", old_path + "0"});
}

json move_entries(App &app, Ctx &c) {
  const int64_t uid = c.user();
  const auto ids = entry_ids(c);
  const auto dest = target_folder(app, optional_id(c.field("destinationId")), uid);
  const int64_t dest_owner = dest ? dest->i("owner_id") : uid;
  std::vector<Row> entries;
  for (const auto id : ids) {
    Access a;
    auto e = entry_for(app.db, id, uid, &a);
    // A move never changes owner_id, so the entry must already belong to the destination's owner.
    // An editor of someone else's file cannot pull it into their own root this way; duplicating
    // makes a copy with the new owner instead.
    if (!a.can_edit() || e.i("owner_id") != dest_owner) fail(403, "اجازه انتقال این مورد به این مقصد را ندارید.");
    // The added "/" keeps ids apart: for an entry at "3/7", a destination at "3/7/12" is refused
    // while "3/70" is allowed. Without this check a folder could become its own ancestor and drop
    // out of the tree.
    if (dest && (dest->i("id") == id || starts_with(dest->s("path"), e.s("path") + "/")))
      throw HttpError(422, "امکان انتقال پوشه به داخل خودش یا زیرپوشه هایش وجود ندارد.",
                      {{"destinationId", {"امکان انتقال پوشه به داخل خودش یا زیرپوشه هایش وجود ندارد."}}});
    entries.push_back(std::move(e));
  }
  // The checks above come before the first write, so a refused id ends the request with nothing
  // moved.
  Transaction tx(app.db);
  for (const auto &e : entries) set_parent(app.db, e, dest);
  if (dest) touch_entry(app.db, dest->i("id"));
  tx.commit();
  json out = json::array();
  for (const auto id : ids) out.push_back(entry_json(app.db, *find_entry(app.db, id), uid));
  return {{"entries", out}};
}

// "report.pdf" becomes "report (1).pdf" while the name is taken in the destination.
std::string free_name(Db &db, const std::optional<Row> &parent, int64_t owner, const std::string &name, bool folder) {
  if (!sibling_exists(db, parent, owner, name)) return name;
  const auto dot = folder ? std::string::npos : name.rfind('.');
  // Only the last dot splits the name, so "a.tar.gz" becomes "a.tar (1).gz". A leading dot is not
  // an extension: ".env" becomes ".env (1)". Folders are not split at all, so "v1.2" becomes "v1.2
  // (1)".
  const auto stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  const auto ext = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
  // The first free number wins, and an existing number is not parsed: if "a (1).pdf" is taken, its
  // copy is "a (1) (1).pdf".
  for (int k = 1;; ++k) {
    auto candidate = stem + " (" + std::to_string(k) + ")" + ext;
    if (!sibling_exists(db, parent, owner, candidate)) return candidate;
  }
}

// Stored files copied for a request that may still fail; removed unless kept.
struct NewBlobs {
  App &app;
  std::vector<std::string> names;
  bool kept = false;
  // Runs on normal exit and while an exception unwinds. The error_code form of remove does not
  // throw for a file system error, such as a name whose file was never created, so the original
  // exception survives.
  ~NewBlobs() {
    if (kept) return;
    for (const auto &n : names) {
      std::error_code ec;
      std::filesystem::remove(app.blob_path(n), ec);
    }
  }
};

// Copies a single row and, for a file, its stored bytes; duplicate_entries walks the tree. The
// rename flag is set for the top entry, which may meet a taken name in the destination. Children
// go into a freshly made folder and keep their names.
int64_t copy_entry(App &app, const Row &src, const std::optional<Row> &dest, int64_t owner, bool rename,
                   NewBlobs &blobs) {
  NewEntry e;
  e.owner_id = owner;
  if (dest) e.parent_id = dest->i("id");
  const bool folder = src.s("type") == "folder";
  e.name = rename ? free_name(app.db, dest, owner, src.s("name"), folder) : src.s("name");
  e.type = src.s("type");
  e.mime = src.s("mime");
  e.extension = src.s("extension");
  e.file_size = src.i("file_size");
  e.description = src.os("description");
  if (!folder) {
    e.file_name = new_storage_name();
    // Listed before the copy starts, so a file left half written by a failed copy is removed too.
    blobs.names.push_back(e.file_name);
    std::filesystem::copy_file(app.blob_path(src.s("file_name")), app.blob_path(e.file_name));
  }
  return insert_entry(app.db, e);
}

json duplicate_entries(App &app, Ctx &c) {
  const int64_t uid = c.user();
  const auto ids = entry_ids(c);
  const auto dest = target_folder(app, optional_id(c.field("destinationId")), uid);
  // Copies belong to the destination's owner, whoever owns the source.
  const int64_t owner = dest ? dest->i("owner_id") : uid;
  // Every source is checked before the first copy, so a refused one leaves nothing behind.
  std::vector<Row> sources;
  for (const auto id : ids) {
    Access a;
    sources.push_back(entry_for(app.db, id, uid, &a));
    if (!a.can_download()) fail(403, "اجازه کپی این مورد را ندارید.");
  }
  // Declared before the transaction, so on a failure the transaction object is destroyed first and
  // the copied files are removed after it.
  NewBlobs blobs{app, {}};
  Transaction tx(app.db);
  std::vector<int64_t> tops;
  for (const auto &src : sources) {
    // The sub-tree is read before copying, so a copy into the folder itself cannot recurse.
    const auto below = subtree(app.db, src);
    std::map<int64_t, int64_t> copied; // source id -> copy id
    const auto top = copy_entry(app, src, dest, owner, true, blobs);
    copied[src.i("id")] = top;
    for (const auto &child : below) {
      if (!child.null("deleted_at")) continue;
      // Maps the source parent to its copy: if 10 was copied as 50 and 11 inside it as 51, then 12
      // inside 11 goes under 51. A child whose parent was not copied is skipped, so the contents
      // of a trashed folder stay out as well. This needs subtree to list parents before their
      // children.
      const auto parent_copy = copied.find(child.i("parent_id"));
      if (parent_copy == copied.end()) continue;
      copied[child.i("id")] = copy_entry(app, child, find_entry(app.db, parent_copy->second), owner, false, blobs);
    }
    tops.push_back(top);
  }
  tx.commit();
  // Set after the commit, once the new rows refer to these files; set earlier, a failed commit
  // would leave the files behind.
  blobs.kept = true;
  json out = json::array();
  for (const auto top : tops) out.push_back(entry_json(app.db, *find_entry(app.db, top), uid));
  return {{"entries", out}};
}

json delete_entries(App &app, Ctx &c) {
  const int64_t uid = c.user();
  const auto ids = entry_ids(c);
  const bool forever = json_truthy(c.field("deleteForever"));
  // Every entry is checked before the first change, so a refused one leaves the others as they were.
  std::vector<std::pair<Row, bool>> planned; // entry, owned by this user
  for (const auto id : ids) {
    if (!find_entry(app.db, id)) continue; // already gone
    Access a;
    auto e = entry_for(app.db, id, uid, &a);
    // A user who is not the owner needs a share on this very entry, as that row is what gets
    // deleted below. Access that comes without such a row gives 403.
    if (!a.owner && !app.db.one("SELECT 1 FROM entry_users WHERE entry_id = ? AND user_id = ?", {id, uid}))
      fail(403, "اجازه حذف این مورد را ندارید.");
    planned.emplace_back(std::move(e), a.owner);
  }
  std::vector<std::string> blobs;
  Transaction tx(app.db);
  for (const auto &[e, owned] : planned) {
    const auto id = e.i("id");
    // With ids 10 and 11, where 11 lies in folder 10, deleting 10 forever can already have removed
    // 11.
    if (!find_entry(app.db, id)) continue; // went with a folder deleted forever just before
    if (!owned) {
      // Someone else's entry leaves this user's drive: the share to them ends.
      app.db.exec("DELETE FROM entry_users WHERE entry_id = ? AND user_id = ?", {id, uid});
      continue;
    }
    if (forever) {
      const auto gone = delete_forever_rows(app, e);
      blobs.insert(blobs.end(), gone.begin(), gone.end());
    } else {
      const auto now = iso_now();
      app.db.exec("UPDATE entries SET deleted_at = ? WHERE id = ? AND deleted_at IS NULL", {now, id});
      // Entries below that were already in the trash keep their earlier deletion time.
      app.db.exec("UPDATE entries SET deleted_at = ? WHERE path > ? AND path < ? AND deleted_at IS NULL",
                  {now, e.s("path") + "/", e.s("path") + "0"});
    }
  }
  tx.commit();
  // Files go after the commit, so a failed transaction cannot leave rows pointing to missing
  // files.
  remove_unused_blobs(app, blobs);
  return {{"status", "success"}};
}

json restore_entries(App &app, Ctx &c) {
  const int64_t uid = c.user();
  Transaction tx(app.db);
  // Checks and changes alternate here, so the transaction opened above must cover the loop: a
  // refusal at a later id throws before the commit.
  for (const auto id : entry_ids(c)) {
    Access a;
    const auto e = entry_for(app.db, id, uid, &a);
    if (!a.owner) fail(403, "اجازه بازگردانی این مورد را ندارید.");
    app.db.exec("UPDATE entries SET deleted_at = NULL WHERE id = ?", {id});
    app.db.exec("UPDATE entries SET deleted_at = NULL WHERE path > ? AND path < ?", {e.s("path") + "/", e.s("path") + "0"});
    // A folder that is still in the trash cannot hold it: the entry comes back at the root.
    if (!e.null("parent_id")) {
      const auto parent = find_entry(app.db, e.i("parent_id"));
      // The order of ids matters. For folder 10 holding 11, both trashed, the list 10, 11 keeps 11
      // in its folder, while 11, 10 finds 10 still trashed and puts 11 at the root.
      if (!parent || !parent->null("deleted_at")) set_parent(app.db, *find_entry(app.db, id), std::nullopt);
    }
  }
  tx.commit();
  return {{"status", "success"}};
}

json star(App &app, Ctx &c, bool on) {
  const int64_t uid = c.user();
  const auto ids = entry_ids(c);
  for (const auto id : ids) entry_for(app.db, id, uid); // all reachable, or nothing changes
  for (const auto id : ids) {
    // Stars are stored per user, so starring a shared entry does not show for others.
    if (on) app.db.exec("INSERT OR IGNORE INTO entry_tags (entry_id, user_id, tag) VALUES (?,?,'starred')", {id, uid});
    else app.db.exec("DELETE FROM entry_tags WHERE entry_id = ? AND user_id = ? AND tag = 'starred'", {id, uid});
  }
  return {{"status", "success"}, {"tag", {{"id", 1}, {"name", "starred"}}}};
}

json sync_info(App &app, Ctx &c) {
  const int64_t uid = c.user();
  const auto &names = c.field("fileNames");
  if (!names.is_array()) throw HttpError(422, "فهرست نام فایل ها الزامی است.", {{"fileNames", {"فهرست نام فایل ها الزامی است."}}});
  json out = json::array();
  for (const auto &n : names) {
    if (!n.is_string()) continue;
    // Names are accepted with or without the extension and answered in the form they were asked.
    const auto sent = n.get<std::string>();
    // Cuts at the first dot, and a name without one stays whole. The result is matched with
    // file_name, the storage name, not with the name users see.
    const auto bare = sent.substr(0, sent.find('.'));
    const auto row = app.db.one(std::string("SELECT e.updated_at FROM entries e WHERE e.file_name = ? AND "
                                            "e.deleted_at IS NULL AND ") + accessible_sql(),
                                {bare, uid, uid});
    // Unknown, trashed or inaccessible names are left out of the answer without an error, so it
    // may be shorter than the request.
    if (row) out.push_back({{"file_name", sent}, {"updated_at", row->s("updated_at")}});
  }
  return {{"entries", out}};
}

} // namespace

// The handlers hold app by reference, so it must outlive the routes. The group in the PUT pattern
// is the id that rename_entry reads with id_at(1).
void register_entry_routes(App &app) {
  app.read_route("GET", "drive/file-entries", [&app](Ctx &c) { return list_entries(app, c); });
  app.route("POST", "folders", [&app](Ctx &c) { return create_folder(app, c); });
  app.route("PUT", R"(file-entries/(\d+))", [&app](Ctx &c) { return rename_entry(app, c); });
  app.route("POST", "file-entries/move", [&app](Ctx &c) { return move_entries(app, c); });
  app.route("POST", "file-entries/duplicate", [&app](Ctx &c) { return duplicate_entries(app, c); });
  app.route("POST", "file-entries/delete", [&app](Ctx &c) { return delete_entries(app, c); });
  app.route("POST", "file-entries/restore", [&app](Ctx &c) { return restore_entries(app, c); });
  app.route("POST", "file-entries/star", [&app](Ctx &c) { return star(app, c, true); });
  app.route("POST", "file-entries/unstar", [&app](Ctx &c) { return star(app, c, false); });
  app.route("POST", "file-entries/sync-info", [&app](Ctx &c) { return sync_info(app, c); });
  app.route("GET", "user/space-usage", [&app](Ctx &c) {
    const auto uid = c.user();
    const auto u = find_user(app.db, uid);
    return json{{"used", space_used(app.db, uid)}, {"available", u->i("available_space")}};
  });
}

} // namespace devserver
