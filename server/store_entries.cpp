/*
 * Keeps the rows of files and folders in step with the stored files behind them. A row's path, the
 * ids from the root folder down to the entry itself joined by '/', is written by insert_entry, and
 * the access checks and whole-folder reads and deletes rest on it. Rows are deleted and committed
 * before their stored files are looked at, since a file may go only when no row names it.
 */
#include "crypto.h"
#include "store.h"

#include <map>
#include <set>
#include <unordered_set>

namespace devserver {

// sweep_unnamed_blobs knows stored files by their 32 lowercase hex digits: a name of another shape
// would never be swept.
std::string new_storage_name() { return random_hex(16); }

int64_t insert_entry(Db &db, const NewEntry &e) {
  // Held until last_id() is read, so that no other thread's insert comes between. handle_upload
  // already holds this mutex when it gets here, so it must stay one that its owner can lock again.
  std::lock_guard lock(db.mutex());
  const auto now = iso_now();
  const bool folder = e.type == "folder";
  db.exec("INSERT INTO entries (owner_id, parent_id, name, description, type, mime, extension, file_size, file_name, "
          "hash, created_at, updated_at) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)",
          {e.owner_id, opt(e.parent_id), e.name, opt(e.description), e.type,
           folder ? DbValue(nullptr) : DbValue(e.mime), folder || e.extension.empty() ? DbValue(nullptr) : DbValue(e.extension),
           e.file_size, e.file_name.empty() ? new_storage_name() : e.file_name, random_alnum(12), now, now});
  const int64_t id = db.last_id();
  // The path contains the id, so it takes a second statement: entry 7 in a folder at 3/5 gets
  // 3/5/7, at the root just 7.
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
  // Position of each id in the path: 3/5/7 gives 3:0, 5:1, 7:2. With shares on 3 and 7, the one on
  // 7 replaces the other's rights whole, even where it grants less.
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

// No entry and no access give the same 404, so the answer does not tell which ids exist. An entry
// with deleted_at set is still returned; handle_upload checks that itself for its target folder.
Row entry_for(Db &db, int64_t id, int64_t user_id, Access *access) {
  auto row = find_entry(db, id);
  if (!row) throw HttpError(404, "فایل یا پوشه مورد نظر پیدا نشد.");
  const auto a = access_of(db, *row, user_id);
  if (!a.any()) throw HttpError(404, "فایل یا پوشه مورد نظر پیدا نشد.");
  if (access) *access = a;
  return std::move(*row);
}

// Leaves out the entry itself. A folder's path is shorter than those of its contents, so it comes
// before them.
std::vector<Row> subtree(Db &db, const Row &entry) {
  // Paths from "P/" up to "P0" ('0' follows '/'): a range of the path index, not a scan.
  return db.query("SELECT * FROM entries WHERE path > ? AND path < ? ORDER BY length(path), id",
                  {entry.s("path") + "/", entry.s("path") + "0"});
}

const char *accessible_sql() {
  // Both placeholders take the user's id, and the query around this must call entries "e".
  return "(e.owner_id = ? OR EXISTS (SELECT 1 FROM entry_users eu JOIN entries se ON se.id = eu.entry_id "
         "WHERE eu.user_id = ? AND (se.id = e.id OR (e.path > se.path || '/' AND e.path < se.path || '0'))))";
}

std::vector<std::string> delete_forever_rows(App &app, const Row &entry) {
  std::vector<Row> all = subtree(app.db, entry);
  all.push_back(entry);
  std::vector<std::string> blobs;
  Transaction tx(app.db);
  // The entry, pushed last, is deleted first. Where its descendants go with it by cascade, their
  // own DELETEs match nothing, but their rows were read beforehand, so their file names are still
  // collected.
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    app.db.exec("DELETE FROM entries WHERE id = ?", {it->i("id")});
    if (it->s("type") != "folder") blobs.push_back(it->s("file_name"));
  }
  tx.commit();
  return blobs;
}

void remove_unused_blobs(App &app, const std::vector<std::string> &blobs) {
  for (const auto &b : blobs) {
    // file_name is not unique: the file stays while another row names it. A failed removal is
    // ignored.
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
