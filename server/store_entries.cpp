#include "crypto.h"
#include "store.h"

#include <map>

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

json entry_users_json(Db &db, const Row &entry) {
  json users = json::array();
  if (const auto owner = find_user(db, entry.i("owner_id"))) users.push_back(person_json(*owner, true, true, true, true));
  const auto ids = split(entry.s("path"), '/');
  std::map<int64_t, size_t> depth;
  for (size_t k = 0; k < ids.size(); ++k) depth[std::stoll(ids[k])] = k;
  struct Share {
    size_t depth;
    Row row;
  };
  std::vector<int64_t> order;
  std::map<int64_t, Share> nearest;
  DbArgs args;
  std::string in;
  for (const auto &id : ids) {
    in += in.empty() ? "?" : ",?";
    args.emplace_back(std::stoll(id));
  }
  if (in.empty()) return users;
  for (auto &r : db.query("SELECT eu.*, u.email, u.phone, u.first_name, u.last_name, u.id AS id FROM entry_users eu "
                          "JOIN users u ON u.id = eu.user_id WHERE eu.entry_id IN (" + in + ") ORDER BY eu.created_at, u.id",
                          args)) {
    const int64_t uid = r.i("user_id");
    const size_t d = depth[r.i("entry_id")];
    const auto it = nearest.find(uid);
    if (it == nearest.end()) {
      order.push_back(uid);
      nearest.emplace(uid, Share{d, r});
    } else if (d > it->second.depth) {
      it->second = Share{d, r};
    }
  }
  for (const auto uid : order) {
    const auto &r = nearest.at(uid).row;
    users.push_back(person_json(r, false, r.i("can_edit") != 0, r.i("can_view") != 0, r.i("can_download") != 0));
  }
  return users;
}

json entry_json(Db &db, const Row &e, int64_t viewer_id) {
  const bool folder = e.s("type") == "folder";
  const auto access = access_of(db, e, viewer_id);
  int64_t size = e.i("file_size");
  if (folder) {
    const auto row = db.one("SELECT COALESCE(SUM(file_size), 0) AS s FROM entries WHERE path LIKE ? AND type != "
                            "'folder' AND deleted_at IS NULL",
                            {e.s("path") + "/%"});
    size = row ? row->i("s") : 0;
  }
  const bool has_link = db.one("SELECT 1 FROM links WHERE entry_id = ?", {e.i("id")}).has_value();
  json tags = json::array();
  for (const auto &t : db.query("SELECT tag FROM entry_tags WHERE entry_id = ? AND user_id = ? ORDER BY tag",
                                {e.i("id"), viewer_id}))
    tags.push_back({{"id", t.s("tag") == "starred" ? 1 : 2}, {"name", t.s("tag")}});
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
      {"public", has_link ? 1 : 0},
      {"thumbnail", e.s("type") == "image" ? json(true) : json(nullptr)},
      {"workspace_id", nullptr},
      {"hash", e.s("hash")},
      {"url", folder ? json(nullptr) : json("secure/file-entries/" + std::to_string(e.i("id")))},
      {"users", entry_users_json(db, e)},
      {"tags", tags},
      {"permissions", permissions},
  };
}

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

void delete_forever(App &app, const Row &entry) { remove_unused_blobs(app, delete_forever_rows(app, entry)); }

void touch_entry(Db &db, int64_t id) { db.exec("UPDATE entries SET updated_at = ? WHERE id = ?", {iso_now(), id}); }

} // namespace devserver
