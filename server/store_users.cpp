/*
 * Builds the database schema, brings older data files up to it, and reads and writes the rows of
 * accounts and their tokens. create_schema first sees to the ids of the two central tables, then
 * adds a missing column, then runs a repeatable script of tables, indexes and triggers, and last
 * sums the space used once. From then on the triggers keep that figure and space_used just reads
 * it. A token is handed out in plain text once, by issue_token, and stored as a hash.
 */
#include "crypto.h"
#include "store.h"

namespace devserver {

namespace {

// Ids of accounts and entries are never given twice (AUTOINCREMENT): a client that kept
// something under an id (a cached copy, a listing) never takes another's for it.
const char *const kUsersColumns = R"SQL((
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  email TEXT UNIQUE COLLATE NOCASE,
  phone TEXT UNIQUE,
  password_hash TEXT,
  first_name TEXT NOT NULL DEFAULT '',
  last_name TEXT NOT NULL DEFAULT '',
  email_verified_at TEXT,
  phone_verified_at TEXT,
  invited INTEGER NOT NULL DEFAULT 0,
  available_space INTEGER NOT NULL DEFAULT 10737418240,
  space_used INTEGER NOT NULL DEFAULT 0,
  fcm_token TEXT,
  fcm_device TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL))SQL";
// path is '' just until insert_entry knows the id. parent_id cascades, so deleting a folder's row
// takes its contents along, and their shares, tags, links and upload keys with them.
const char *const kEntriesColumns = R"SQL((
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  owner_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  parent_id INTEGER REFERENCES entries(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  description TEXT,
  type TEXT NOT NULL,
  mime TEXT,
  extension TEXT,
  file_size INTEGER NOT NULL DEFAULT 0,
  file_name TEXT NOT NULL,
  hash TEXT NOT NULL UNIQUE,
  path TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  deleted_at TEXT))SQL";

// Data files of earlier versions made these tables without AUTOINCREMENT, where SQLite gives
// the id of the last row deleted to the next one. Such a table is rebuilt with its rows as
// they are; its indexes are made again by the schema below.
void make_ids_unique(Db &db, const std::string &table, const char *columns) {
  // sqlite_master keeps the text of each CREATE TABLE, so the word AUTOINCREMENT in it tells a new
  // table from an old one.
  const auto row = db.one("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?", {table});
  if (!row) {
    db.script("CREATE TABLE " + table + " " + columns + ";");
    return;
  }
  // A table that has the word is left as it is, so a column added to the constants above does not
  // reach it by itself: create_schema has to add it with ALTER TABLE, as it does for space_used.
  if (row->s("sql").find("AUTOINCREMENT") != std::string::npos) return;
  std::string names;
  // The copy names the old table's columns. One that the old table lacks takes its default
  // (space_used becomes 0); one that the new definition lacks makes the INSERT fail, and the old
  // table is kept.
  for (const auto &c : db.query("SELECT name FROM pragma_table_info(?) ORDER BY cid", {table})) {
    if (!names.empty()) names += ", ";
    names += '"';
    names += c.s("name");
    names += '"';
  }
  const std::string rebuilt = table + "_rebuilt";
  // Foreign keys off while the old table is dropped: its rows must not cascade away. The legacy
  // rename leaves triggers that name the table (and find it again under the same name) alone.
  db.script("PRAGMA foreign_keys=OFF; PRAGMA legacy_alter_table=ON;");
  try {
    // The copied ids also set the AUTOINCREMENT counter: with rows 1, 2 and 9 the next id is 10,
    // even if 9 is deleted first. The space_used triggers belong to the old entries table and DROP
    // TABLE does not fire them, so the copy changes no account's figure.
    db.script("BEGIN; CREATE TABLE " + rebuilt + " " + columns + "; INSERT INTO " + rebuilt + " (" + names +
              ") SELECT " + names + " FROM " + table + "; DROP TABLE " + table + "; ALTER TABLE " + rebuilt +
              " RENAME TO " + table + ";");
    // With enforcement off, this is what catches a dangling reference, and it must come before
    // COMMIT, while the old table can still be brought back. It checks the whole database, so a
    // broken reference in another table stops the rebuild too.
    if (!db.query("PRAGMA foreign_key_check").empty()) throw std::runtime_error("foreign keys broken by rebuilding " + table);
    db.script("COMMIT;");
  } catch (...) {
    db.script("ROLLBACK; PRAGMA foreign_keys=ON; PRAGMA legacy_alter_table=OFF;");
    throw;
  }
  db.script("PRAGMA foreign_keys=ON; PRAGMA legacy_alter_table=OFF;");
}

} // namespace

void create_schema(Db &db) {
  // Both tables must be in place before the script below, which puts indexes and triggers on
  // entries; those that were dropped with an old table are made again there.
  make_ids_unique(db, "users", kUsersColumns);
  make_ids_unique(db, "entries", kEntriesColumns);
  // Data files of earlier versions summed the space used at each upload: the figure is made once.
  bool has_space_used = false;
  for (const auto &c : db.query("SELECT name FROM pragma_table_info('users')"))
    has_space_used = has_space_used || c.s("name") == "space_used";
  // Reached by a users table that already has AUTOINCREMENT but no such column. The 0 is a
  // placeholder until the sum at the end of this function.
  if (!has_space_used) db.script("ALTER TABLE users ADD COLUMN space_used INTEGER NOT NULL DEFAULT 0;");
  // Runs at each call, so every statement must bear repeating. IF NOT EXISTS also means that
  // editing a definition here does not change an existing data file: it needs a new name and a
  // DROP of the old one, as entries_siblings has. The abrinak_name collation must be registered on
  // the connection before this. The update trigger takes off the old size and adds the new: 100 to
  // 250 bytes adds 150. It does not watch deleted_at, so files marked deleted still count as space
  // used.
  db.script(R"SQL(
CREATE TABLE IF NOT EXISTS tokens (
  id INTEGER PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  token_hash TEXT NOT NULL UNIQUE,
  name TEXT,
  created_at TEXT NOT NULL,
  revoked_at TEXT);
CREATE TABLE IF NOT EXISTS one_time_codes (
  phone TEXT PRIMARY KEY,
  code_hash TEXT NOT NULL,
  expires_at INTEGER NOT NULL,
  attempts INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS user_codes (
  code_hash TEXT PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  purpose TEXT NOT NULL,
  expires_at INTEGER NOT NULL);
-- The name check of a new or renamed entry among its siblings (all of them have the folder's
-- owner; the root's are one owner's): one probe however many entries the folder or the account has.
DROP INDEX IF EXISTS entries_parent_name;
CREATE INDEX IF NOT EXISTS entries_siblings ON entries(owner_id, parent_id, name, deleted_at);
-- An account's space used is kept up to date with every change of its files, in the change's
-- own transaction, instead of being summed over all of them at each upload.
CREATE TRIGGER IF NOT EXISTS space_used_insert AFTER INSERT ON entries WHEN NEW.type != 'folder' BEGIN
  UPDATE users SET space_used = space_used + NEW.file_size WHERE id = NEW.owner_id;
END;
CREATE TRIGGER IF NOT EXISTS space_used_delete AFTER DELETE ON entries WHEN OLD.type != 'folder' BEGIN
  UPDATE users SET space_used = space_used - OLD.file_size WHERE id = OLD.owner_id;
END;
CREATE TRIGGER IF NOT EXISTS space_used_update AFTER UPDATE OF file_size, owner_id, type ON entries BEGIN
  UPDATE users SET space_used = space_used - OLD.file_size WHERE id = OLD.owner_id AND OLD.type != 'folder';
  UPDATE users SET space_used = space_used + NEW.file_size WHERE id = NEW.owner_id AND NEW.type != 'folder';
END;
-- Covering: a folder's size and an account's space used are sums read from the index alone.
CREATE INDEX IF NOT EXISTS entries_path_size ON entries(path, type, deleted_at, file_size);
-- The files alone, for the sizes of folders: a folder holding only folders costs nothing to sum.
CREATE INDEX IF NOT EXISTS entries_file_sizes ON entries(path, file_size, type, deleted_at)
  WHERE type != 'folder' AND deleted_at IS NULL;
-- A folder's listing in each sort order straight from an index, folders first: the flag
-- descending suits ascending sorts read forwards, the flag ascending descending sorts read backwards.
CREATE INDEX IF NOT EXISTS entries_list_updated_up ON entries(parent_id, deleted_at, (type = 'folder') DESC, updated_at, id);
CREATE INDEX IF NOT EXISTS entries_list_updated_down ON entries(parent_id, deleted_at, (type = 'folder'), updated_at, id);
CREATE INDEX IF NOT EXISTS entries_list_created_up ON entries(parent_id, deleted_at, (type = 'folder') DESC, created_at, id);
CREATE INDEX IF NOT EXISTS entries_list_created_down ON entries(parent_id, deleted_at, (type = 'folder'), created_at, id);
-- Names in the order a Persian user expects (name_order.h); the indexes of the earlier order,
-- by code point with ASCII's case folded, are dropped.
DROP INDEX IF EXISTS entries_list_name_up;
DROP INDEX IF EXISTS entries_list_name_down;
CREATE INDEX IF NOT EXISTS entries_list_named_up ON entries(parent_id, deleted_at, (type = 'folder') DESC, name COLLATE abrinak_name, id);
CREATE INDEX IF NOT EXISTS entries_list_named_down ON entries(parent_id, deleted_at, (type = 'folder'), name COLLATE abrinak_name, id);
CREATE INDEX IF NOT EXISTS entries_list_size_up ON entries(parent_id, deleted_at, (type = 'folder') DESC, file_size, id);
CREATE INDEX IF NOT EXISTS entries_list_size_down ON entries(parent_id, deleted_at, (type = 'folder'), file_size, id);
CREATE INDEX IF NOT EXISTS entries_owner_size ON entries(owner_id, type, file_size);
CREATE INDEX IF NOT EXISTS entries_file_name ON entries(file_name);
CREATE TABLE IF NOT EXISTS entry_users (
  entry_id INTEGER NOT NULL REFERENCES entries(id) ON DELETE CASCADE,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  can_edit INTEGER NOT NULL,
  can_view INTEGER NOT NULL,
  can_download INTEGER NOT NULL,
  created_at TEXT NOT NULL,
  PRIMARY KEY (entry_id, user_id));
CREATE TABLE IF NOT EXISTS entry_tags (
  entry_id INTEGER NOT NULL REFERENCES entries(id) ON DELETE CASCADE,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  tag TEXT NOT NULL,
  PRIMARY KEY (entry_id, user_id, tag));
CREATE TABLE IF NOT EXISTS links (
  id INTEGER PRIMARY KEY,
  entry_id INTEGER NOT NULL UNIQUE REFERENCES entries(id) ON DELETE CASCADE,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  hash TEXT NOT NULL UNIQUE,
  allow_edit INTEGER NOT NULL DEFAULT 0,
  allow_download INTEGER NOT NULL DEFAULT 0,
  password_hash TEXT,
  expires_at TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS subscriptions (
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  notif_id TEXT NOT NULL,
  email INTEGER,
  browser INTEGER,
  mobile INTEGER,
  PRIMARY KEY (user_id, notif_id));
CREATE TABLE IF NOT EXISTS locales (
  id INTEGER PRIMARY KEY,
  language TEXT NOT NULL UNIQUE,
  name TEXT NOT NULL,
  lines TEXT NOT NULL,
  lines_hash TEXT NOT NULL,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT);
-- The client's key of each stored upload: a request sent again because its answer was lost
-- (a killed or cut client) gets the entry it made, not a second copy.
CREATE TABLE IF NOT EXISTS upload_keys (
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  key TEXT NOT NULL,
  entry_id INTEGER NOT NULL REFERENCES entries(id) ON DELETE CASCADE,
  PRIMARY KEY (user_id, key));
-- Deleting an entry looks for its keys: an index, not a scan of every upload's.
CREATE INDEX IF NOT EXISTS upload_keys_entry ON upload_keys(entry_id);
)SQL");
  // The meta row marks the sum as done, and is committed together with it: a kill in between
  // leaves neither, and the next start sums again.
  if (!db.one("SELECT 1 FROM meta WHERE key = 'space_used_kept'")) {
    Transaction tx(db);
    // Counts what the triggers count: files, including those marked deleted, and no folders.
    // COALESCE gives 0 to an account without files, where SUM is NULL and the column is NOT NULL.
    db.exec("UPDATE users SET space_used = (SELECT COALESCE(SUM(file_size), 0) FROM entries WHERE owner_id = users.id "
            "AND type != 'folder')");
    db.exec("INSERT INTO meta (key, value) VALUES ('space_used_kept', '1')");
    tx.commit();
  }
}

int64_t create_user(Db &db, const NewUser &u) {
  const auto now = iso_now();
  // Email and phone are UNIQUE, so a taken one makes the INSERT fail; email is compared without
  // regard to ASCII case. Many rows may hold NULL there, but just one an empty string.
  // available_space and space_used take their defaults, 10 GiB and 0.
  db.exec("INSERT INTO users (email, phone, password_hash, first_name, last_name, email_verified_at, "
          "phone_verified_at, invited, created_at, updated_at) VALUES (?,?,?,?,?,?,?,?,?,?)",
          {opt(u.email), opt(u.phone), u.password ? DbValue(hash_password(*u.password)) : DbValue(nullptr),
           u.first_name, u.last_name, u.email_verified ? DbValue(now) : DbValue(nullptr),
           u.phone_verified ? DbValue(now) : DbValue(nullptr), int64_t(u.invited ? 1 : 0), now, now});
  return db.last_id();
}

std::optional<Row> find_user(Db &db, int64_t id) { return db.one("SELECT * FROM users WHERE id = ?", {id}); }

std::optional<Row> find_user_by_email(Db &db, const std::string &email) {
  // NOCASE folds ASCII letters alone, and matches the column's own collation, so the UNIQUE index
  // serves the lookup.
  return db.one("SELECT * FROM users WHERE email = ? COLLATE NOCASE", {trim(email)});
}

std::optional<Row> find_user_by_phone(Db &db, const std::string &phone) {
  // Compared exactly: the caller must pass the number in the form it was stored in.
  return db.one("SELECT * FROM users WHERE phone = ?", {phone});
}

json user_json(const Row &u, const std::optional<std::string> &access_token) {
  const auto first = u.s("first_name");
  const auto last = u.s("last_name");
  // The trim removes the joining space when one name is empty; with both empty the email stands
  // in, then the phone.
  std::string display = trim(first + " " + last);
  if (display.empty()) display = u.os("email").value_or(u.s("phone"));
  const auto email = u.os("email");
  // The username is the email up to its '@', or all of it when there is none, since substr then
  // gets npos; without an email it is the phone. Missing values are sent as null, so the keys are
  // the same for every account. password_hash is left out and must stay out.
  json j = {
      {"id", u.i("id")},
      {"username", email ? json(email->substr(0, email->find('@'))) : json(u.os("phone").value_or(""))},
      {"first_name", first},
      {"last_name", last},
      {"gender", nullptr},
      {"email", email ? json(*email) : json(nullptr)},
      {"phone", u.os("phone") ? json(u.s("phone")) : json(nullptr)},
      {"created_at", u.s("created_at")},
      {"updated_at", u.s("updated_at")},
      {"language", "fa"},
      {"country", "ir"},
      {"timezone", "Asia/Tehran"},
      {"avatar", nullptr},
      {"available_space", u.i("available_space")},
      {"email_verified_at", u.os("email_verified_at") ? json(u.s("email_verified_at")) : json(nullptr)},
      {"phone_verified_at", u.os("phone_verified_at") ? json(u.s("phone_verified_at")) : json(nullptr)},
      {"display_name", display},
      {"access_token", access_token ? json(*access_token) : json(nullptr)},
      {"fcm_token", u.os("fcm_token") ? json(u.s("fcm_token")) : json(nullptr)},
  };
  return j;
}

std::string issue_token(Db &db, int64_t user_id, const std::string &name) {
  const auto token = random_hex(32);
  // The hash alone is stored, so a lost token cannot be read back from the database, and a lookup
  // must hash what the client sends in the same way.
  db.exec("INSERT INTO tokens (user_id, token_hash, name, created_at) VALUES (?,?,?,?)",
          {user_id, sha256_hex(token), name, iso_now()});
  return token;
}

void revoke_tokens(Db &db, int64_t user_id) {
  // The rows stay, so whatever accepts a token must test revoked_at as well. Tokens revoked
  // earlier keep their first date.
  db.exec("UPDATE tokens SET revoked_at = ? WHERE user_id = ? AND revoked_at IS NULL", {iso_now(), user_id});
}

int64_t space_used(Db &db, int64_t user_id) {
  // One row read, however many files the account has. handle_upload compares it with
  // available_space while holding the database mutex, so two uploads cannot both take the last
  // free space.
  const auto row = db.one("SELECT space_used FROM users WHERE id = ?", {user_id});
  return row ? row->i("space_used") : 0;
}

} // namespace devserver
