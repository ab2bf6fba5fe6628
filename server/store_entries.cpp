#include "crypto.h"
#include "store.h"

#include <map>
#include <set>
#include <unordered_set>

namespace devserver {

std::string new_storage_name() { return random_hex(16); }

int64_t insert_entry(Db &db, const NewEntry &e) {
  std::lock_guard lock(db.mutex());
  const auto now = iso_now();
  const bool folder = e.type == "folder";
  db.exec("INSERT INTO entries (owner_id, parent_id, name, description, type, mime, extension, file_size, file_name, "
          "hash, created_at, updated_at) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)",
          {e.owner_id, opt(e.parent_id), e.name, opt(e.description), e.type,
           folder ? DbValue(nullptr) : DbValue(e.mime), folder || e.extension.empty() ? DbValue(nullptr) : DbValue(e.extension),
           e.file_size, e.file_name.empty() ? new_storage_name() : e.file_name, random_alnum(12), now, now});
  const int64_t id = db.last_id();
  std::string path = std::to_string(id);
  if (e.parent_id) {
    if (const auto parent = find_entry(db, *e.parent_id)) path = parent->s("path") + "/" + path;
  }
  db.exec("UPDATE entries SET path = ? WHERE id = ?", {path, id});
  return id;
}

std::optional<Row> find_entry(Db &db, int64_t id) { return db.one("SELECT * FROM entries WHERE id = ?", {id}); }

std::optional<Row> find_entry_by_hash(Db &db, const std::string &hash) {
  return db.one("SELECT * FROM entries WHERE hash = ?", {hash});
}

Access access_of(Db &db, const Row &entry, int64_t user_id) {
  Access a;
  if (entry.i("owner_id") == user_id) {
    a.owner = a.edit = a.view = a.download = true;
    return a;
  }
  // The share nearest to the entry (itself, then its closest folder) decides.
  const auto ids = split(entry.s("path"), '/');
  std::map<int64_t, size_t> depth;
  for (size_t k = 0; k < ids.size(); ++k) depth[std::stoll(ids[k])] = k;
  std::optional<size_t> best;
  for (const auto &r : db.query("SELECT * FROM entry_users WHERE user_id = ?", {user_id})) {
    const auto it = depth.find(r.i("entry_id"));
    if (it == depth.end() || (best && *best > it->second)) continue;
    best = it->second;
    a.edit = r.i("can_edit") != 0;
    a.view = r.i("can_view") != 0 || a.edit;
    a.download = r.i("can_download") != 0 || a.edit;
  }
  return a;
}

Row entry_for(Db &db, int64_t id, int64_t user_id, Access *access) {
  auto row = find_entry(db, id);
  if (!row) throw HttpError(404, "فایل یا پوشه مورد نظر پیدا نشد.");
  const auto a = access_of(db, *row, user_id);
  if (!a.any()) throw HttpError(404, "فایل یا پوشه مورد نظر پیدا نشد.");
  if (access) *access = a;
  return std::move(*row);
}

std::vector<Row> subtree(Db &db, const Row &entry) {
  return db.query("SELECT * FROM entries WHERE path LIKE ? ORDER BY length(path), id", {entry.s("path") + "/%"});
}

const char *accessible_sql() {
  return "(e.owner_id = ? OR EXISTS (SELECT 1 FROM entry_users eu JOIN entries se ON se.id = eu.entry_id "
         "WHERE eu.user_id = ? AND (se.id = e.id OR e.path LIKE se.path || '/%')))";
}

namespace {

json person_json(const Row &u, bool owner, bool edit, bool view, bool download) {
  const auto email = u.os("email");
  std::string display = trim(u.s("first_name") + " " + u.s("last_name"));
  if (display.empty()) display = email.value_or(u.s("phone"));
  return {{"email", email ? json(*email) : json(nullptr)},
          {"id", u.i("id")},
          {"avatar", nullptr},
          {"owns_entry", owner},
          {"entry_permissions", {{"edit", edit}, {"view", view || edit}, {"download", download || edit}}},
          {"display_name", display}};
}

} // namespace

namespace {

std::vector<int64_t> path_ids(const Row &entry) {
  std::vector<int64_t> out;
  for (const auto &id : split(entry.s("path"), '/'))
    if (const auto v = json_int(json(id))) out.push_back(*v);
  return out;
}

std::string marks(size_t n) {
  std::string s;
  for (size_t k = 0; k < n; ++k) s += k ? ",?" : "?";
  return s;
}

// What the JSON of a set of entries needs beyond their rows, read in one query per kind for
// all of them, so that a page costs the same few queries however many entries it holds.
struct PageFacts {
  std::map<int64_t, Row> owners;
  std::map<int64_t, std::vector<const Row *>> shares_of; // entry id -> its own shares, oldest first
  std::vector<Row> shares;                               // shares on the entries and their folders
  std::map<int64_t, int64_t> folder_sizes;
  std::set<int64_t> linked;
  std::map<int64_t, json> tags;

  PageFacts(Db &db, const std::vector<Row> &rows, int64_t viewer_id) {
    std::set<int64_t> ids, owner_ids, above, folders;
    for (const auto &r : rows) {
      ids.insert(r.i("id"));
      owner_ids.insert(r.i("owner_id"));
      for (const auto id : path_ids(r)) above.insert(id);
      if (r.s("type") == "folder") folders.insert(r.i("id"));
    }
    if (rows.empty()) return;
    const auto args_of = [](const std::set<int64_t> &set, DbArgs head = {}) {
      for (const auto v : set) head.emplace_back(v);
      return head;
    };
    for (auto &u : db.query("SELECT * FROM users WHERE id IN (" + marks(owner_ids.size()) + ")", args_of(owner_ids)))
      owners.emplace(u.i("id"), u);
    if (!above.empty())
      shares = db.query("SELECT eu.*, u.email, u.phone, u.first_name, u.last_name, u.id AS id FROM entry_users eu "
                        "JOIN users u ON u.id = eu.user_id WHERE eu.entry_id IN (" + marks(above.size()) +
                            ") ORDER BY eu.created_at, u.id",
                        args_of(above));
    for (const auto &sh : shares) shares_of[sh.i("entry_id")].push_back(&sh);
    // Sizes of folders: the files below each, found by a range over the indexed path
    // ("P/" up to "P0", '0' being the character after '/').
    if (!folders.empty())
      for (const auto &r : db.query("SELECT p.id AS id, (SELECT COALESCE(SUM(c.file_size), 0) FROM entries c "
                                    "INDEXED BY entries_file_sizes WHERE c.path > p.path || '/' "
                                    "AND c.path < p.path || '0' AND c.type != 'folder' AND c.deleted_at IS NULL) "
                                    "AS s FROM entries p WHERE p.id IN (" +
                                        marks(folders.size()) + ")",
                                    args_of(folders)))
        folder_sizes[r.i("id")] = r.i("s");
    for (const auto &r : db.query("SELECT entry_id FROM links WHERE entry_id IN (" + marks(ids.size()) + ")", args_of(ids)))
      linked.insert(r.i("entry_id"));
    for (const auto &t : db.query("SELECT entry_id, tag FROM entry_tags WHERE user_id = ? AND entry_id IN (" +
                                      marks(ids.size()) + ") ORDER BY tag",
                                  args_of(ids, {viewer_id}))) {
      auto &list = tags[t.i("entry_id")];
      if (list.is_null()) list = json::array();
      list.push_back({{"id", t.s("tag") == "starred" ? 1 : 2}, {"name", t.s("tag")}});
    }
  }

  // The share nearest to the entry (itself, then its closest folder) decides, per person.
  [[nodiscard]] std::vector<const Row *> nearest_shares(const Row &entry) const {
    const auto ids = path_ids(entry);
    std::map<int64_t, size_t> depth;
    for (size_t k = 0; k < ids.size(); ++k) depth[ids[k]] = k;
    std::vector<int64_t> order;
    std::map<int64_t, std::pair<size_t, const Row *>> nearest;
    for (const auto &sh : shares) {
      const auto d = depth.find(sh.i("entry_id"));
      if (d == depth.end()) continue;
      const int64_t uid = sh.i("user_id");
      const auto it = nearest.find(uid);
      if (it == nearest.end()) {
        order.push_back(uid);
        nearest.emplace(uid, std::make_pair(d->second, &sh));
      } else if (d->second > it->second.first) {
        it->second = {d->second, &sh};
      }
    }
    std::vector<const Row *> out;
    for (const auto uid : order) out.push_back(nearest.at(uid).second);
    return out;
  }

  [[nodiscard]] Access access(const Row &entry, int64_t viewer_id, const std::vector<const Row *> &near) const {
    Access a;
    if (entry.i("owner_id") == viewer_id) {
      a.owner = a.edit = a.view = a.download = true;
      return a;
    }
    for (const auto *sh : near) {
      if (sh->i("user_id") != viewer_id) continue;
      a.edit = sh->i("can_edit") != 0;
      a.view = sh->i("can_view") != 0 || a.edit;
      a.download = sh->i("can_download") != 0 || a.edit;
    }
    return a;
  }
};

json one_entry_json(const PageFacts &facts, const Row &e, int64_t viewer_id) {
  const bool folder = e.s("type") == "folder";
  const auto near = facts.nearest_shares(e);
  const auto access = facts.access(e, viewer_id, near);
  int64_t size = e.i("file_size");
  if (folder) {
    const auto it = facts.folder_sizes.find(e.i("id"));
    size = it == facts.folder_sizes.end() ? 0 : it->second;
  }
  json users = json::array();
  if (const auto owner = facts.owners.find(e.i("owner_id")); owner != facts.owners.end())
    users.push_back(person_json(owner->second, true, true, true, true));
  for (const auto *sh : near)
    users.push_back(person_json(*sh, false, sh->i("can_edit") != 0, sh->i("can_view") != 0, sh->i("can_download") != 0));
  const auto tag_it = facts.tags.find(e.i("id"));
  // Only granted rights are listed: readers take the leading run of true values.
  json permissions = json::object();
  if (access.can_edit()) permissions["files.update"] = true;
  if (access.owner) permissions["files.create"] = true;
  if (access.can_download()) permissions["files.download"] = true;
  if (access.owner) permissions["files.delete"] = true;
  const auto opt_text = [&](const char *col) { return e.null(col) ? json(nullptr) : json(e.s(col)); };
  return {
      {"id", e.i("id")},
      {"name", e.s("name")},
      {"description", opt_text("description")},
      {"file_name", e.s("file_name")},
      {"mime", opt_text("mime")},
      {"file_size", size},
      {"parent_id", e.null("parent_id") ? json(nullptr) : json(e.i("parent_id"))},
      {"password", nullptr},
      {"created_at", e.s("created_at")},
      {"updated_at", e.s("updated_at")},
      {"deleted_at", opt_text("deleted_at")},
      {"path", e.s("path")},
      {"disk_prefix", folder ? json(nullptr) : json("uploads")},
      {"type", e.s("type")},
      {"extension", opt_text("extension")},
      {"public", facts.linked.count(e.i("id")) ? 1 : 0},
      {"thumbnail", e.s("type") == "image" ? json(true) : json(nullptr)},
      {"workspace_id", nullptr},
      {"hash", e.s("hash")},
      {"url", folder ? json(nullptr) : json("secure/file-entries/" + std::to_string(e.i("id")))},
      {"users", std::move(users)},
      {"tags", tag_it == facts.tags.end() ? json::array() : tag_it->second},
      {"permissions", permissions},
  };
}

} // namespace

json entry_users_json(Db &db, const Row &entry) { return entry_json(db, entry, entry.i("owner_id"))["users"]; }

json entries_json(Db &db, const std::vector<Row> &rows, int64_t viewer_id) {
  const PageFacts facts(db, rows, viewer_id);
  json out = json::array();
  for (const auto &r : rows) out.push_back(one_entry_json(facts, r, viewer_id));
  return out;
}

json entry_json(Db &db, const Row &e, int64_t viewer_id) { return entries_json(db, {e}, viewer_id)[0]; }

std::vector<std::string> delete_forever_rows(App &app, const Row &entry) {
  std::vector<Row> all = subtree(app.db, entry);
  all.push_back(entry);
  std::vector<std::string> blobs;
  Transaction tx(app.db);
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    app.db.exec("DELETE FROM entries WHERE id = ?", {it->i("id")});
    if (it->s("type") != "folder") blobs.push_back(it->s("file_name"));
  }
  tx.commit();
  return blobs;
}

void remove_unused_blobs(App &app, const std::vector<std::string> &blobs) {
  for (const auto &b : blobs) {
    if (!app.db.one("SELECT 1 FROM entries WHERE file_name = ?", {b})) {
      std::error_code ec;
      std::filesystem::remove(app.blob_path(b), ec);
    }
  }
}

size_t sweep_unnamed_blobs(App &app) {
  // A stored file is written before the row that names it is committed, and removed after the
  // commit that drops the row, so that no row ever names a missing file; a kill between the two
  // leaves a file that nothing names. Nothing runs yet: what no row names now is such a file.
  std::unordered_set<std::string> named;
  for (const auto &r : app.db.query("SELECT file_name FROM entries")) named.insert(r.s("file_name"));
  size_t removed = 0;
  for (const auto &f : std::filesystem::directory_iterator(app.files_dir)) {
    const auto name = f.path().filename().string();
    const bool ours = name.size() == 32 && name.find_first_not_of("0123456789abcdef") == std::string::npos;
    if (!ours || !f.is_regular_file() || named.count(name)) continue;
    std::error_code ec;
    if (std::filesystem::remove(f.path(), ec)) ++removed;
  }
  return removed;
}

void delete_forever(App &app, const Row &entry) { remove_unused_blobs(app, delete_forever_rows(app, entry)); }

void touch_entry(Db &db, int64_t id) { db.exec("UPDATE entries SET updated_at = ? WHERE id = ?", {iso_now(), id}); }

} // namespace devserver
