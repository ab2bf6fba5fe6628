// Records of the drive: accounts, tokens, entries and who may reach them.
#pragma once

#include "app.h"

#include <optional>
#include <string>

namespace devserver {

void create_schema(Db &db);

// ---- accounts ----
struct NewUser {
  std::optional<std::string> email;
  std::optional<std::string> phone;
  std::optional<std::string> password;
  std::string first_name;
  std::string last_name;
  bool email_verified = false;
  bool phone_verified = false;
  bool invited = false;
};

int64_t create_user(Db &db, const NewUser &u);
std::optional<Row> find_user(Db &db, int64_t id);
std::optional<Row> find_user_by_email(Db &db, const std::string &email);
std::optional<Row> find_user_by_phone(Db &db, const std::string &phone);
json user_json(const Row &u, const std::optional<std::string> &access_token = std::nullopt);
// A new random bearer token for the user; only its hash is stored.
std::string issue_token(Db &db, int64_t user_id, const std::string &name);
void revoke_tokens(Db &db, int64_t user_id);
int64_t space_used(Db &db, int64_t user_id);

// ---- entries ----
struct Access {
  bool owner = false;
  bool edit = false;
  bool view = false;
  bool download = false;
  [[nodiscard]] bool any() const { return owner || view || edit || download; }
  [[nodiscard]] bool can_edit() const { return owner || edit; }
  [[nodiscard]] bool can_download() const { return owner || edit || download; }
};

struct NewEntry {
  int64_t owner_id = 0;
  std::optional<int64_t> parent_id;
  std::string name;
  std::string type; // "folder" or a file kind
  std::string mime;
  std::string extension;
  int64_t file_size = 0;
  std::string file_name; // storage name; empty makes a new one
  std::optional<std::string> description;
};

std::string new_storage_name();
int64_t insert_entry(Db &db, const NewEntry &e);
std::optional<Row> find_entry(Db &db, int64_t id);
std::optional<Row> find_entry_by_hash(Db &db, const std::string &hash);
Access access_of(Db &db, const Row &entry, int64_t user_id);
// The entry if the user may reach it (404 otherwise, so that ids are not probed).
Row entry_for(Db &db, int64_t id, int64_t user_id, Access *access = nullptr);
std::vector<Row> subtree(Db &db, const Row &entry); // the entry's descendants, parents first
json entry_json(Db &db, const Row &entry, int64_t viewer_id);
// The same for many entries (a page) in a few queries for all of them.
json entries_json(Db &db, const std::vector<Row> &rows, int64_t viewer_id);
json entry_users_json(Db &db, const Row &entry);
// SQL condition (alias "e") true for entries the user reaches; binds the user id twice.
const char *accessible_sql();
// Removes rows and stored files of the entry and everything below it.
void delete_forever(App &app, const Row &entry);
// The same in two steps, for a caller with its own transaction: rows first, the stored
// files (those no row names any more) once that transaction is committed.
std::vector<std::string> delete_forever_rows(App &app, const Row &entry);
void remove_unused_blobs(App &app, const std::vector<std::string> &blobs);
void touch_entry(Db &db, int64_t id);
// At start: removes stored files that no entry names (left by a kill); returns how many.
size_t sweep_unnamed_blobs(App &app);

// ---- requests ----
// A folder id from a request: none, "", "root", "null" and 0 mean the root.
std::optional<int64_t> optional_id(const json &v);
// GET drive/file-entries (only reads: it runs on a read connection).
json list_entries(App &app, Ctx &c);

} // namespace devserver
