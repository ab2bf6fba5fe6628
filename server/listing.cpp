// Listings: a folder, the root, search, recent, shared, starred and trash, page by page.
#include "store.h"

#include <map>

namespace devserver {

namespace {

// An empty piece is skipped and duplicates stay, so "3, ,7,7" gives 3, 7, 7. One piece that
// json_int cannot read fails the whole request with a 422 under the name of the field.
std::vector<int64_t> id_list(const std::string &text, const char *field) {
  std::vector<int64_t> out;
  for (const auto &part : split(text, ',')) {
    const auto t = trim(part);
    if (t.empty()) continue;
    const auto id = json_int(json(t));
    if (!id) throw HttpError(422, "فهرست شناسه ها معتبر نیست.", {{field, {"فهرست شناسه ها معتبر نیست."}}});
    out.push_back(*id);
  }
  return out;
}

// placeholders(3) gives "?,?,?". For 0 it gives an empty string, which is why the filters below
// put NULL in its place when a list is empty.
std::string placeholders(size_t n) {
  std::string s;
  for (size_t k = 0; k < n; ++k) s += k ? ",?" : "?";
  return s;
}

bool query_flag(const Ctx &c, const char *key) { return c.has_query(key) && json_truthy(json(c.query(key))); }

} // namespace

json list_entries(App &app, Ctx &c) {
  const int64_t uid = c.user();
  Validator v;
  int64_t page = 1, per_page = 25;
  if (c.has_query("page") && !c.query("page").empty()) {
    const auto p = json_int(json(c.query("page")));
    // Bounded so that the offset (page - 1) * perPage cannot overflow.
    if (!p || *p < 1 || *p > 1'000'000'000'000) v.add("page", "شماره صفحه معتبر نیست.");
    else page = *p;
  }
  if (c.has_query("perPage") && !c.query("perPage").empty()) {
    const auto p = json_int(json(c.query("perPage")));
    if (!p || *p < 1 || *p > 1000) v.add("perPage", "تعداد در صفحه باید بین ۱ و ۱۰۰۰ باشد.");
    else per_page = *p;
  }
  // Sort columns come from this list only; nothing of the client's text reaches the SQL.
  static const std::map<std::string, std::string> columns = {
      {"updatedAt", "e.updated_at"}, {"updated_at", "e.updated_at"}, {"createdAt", "e.created_at"},
      {"created_at", "e.created_at"}, {"name", "e.name COLLATE abrinak_name"}, {"fileSize", "e.file_size"},
      {"file_size", "e.file_size"}, {"type", "e.type"}, {"deletedAt", "e.deleted_at"}, {"deleted_at", "e.deleted_at"}};
  std::string order = "e.updated_at";
  if (c.has_query("orderBy") && !c.query("orderBy").empty()) {
    const auto it = columns.find(c.query("orderBy"));
    if (it == columns.end()) v.add("orderBy", "ستون مرتب سازی معتبر نیست.");
    else order = it->second;
  }
  std::string dir = "DESC";
  if (c.has_query("orderDir") && !c.query("orderDir").empty()) {
    const auto d = to_lower(c.query("orderDir"));
    if (d != "asc" && d != "desc") v.add("orderDir", "جهت مرتب سازی باید asc یا desc باشد.");
    else dir = d == "asc" ? "ASC" : "DESC";
  }
  v.check();

  std::string where = "1 = 1";
  DbArgs args;
  bool scoped = false;
  std::optional<Row> folder;
  const auto text = c.has_query("query") ? trim(c.query("query")) : std::string();
  if (c.has_query("folderId")) {
    if (const auto fid = optional_id(json(c.query("folderId")))) {
      folder = entry_for(app.db, *fid, uid);
      if (folder->s("type") != "folder") throw HttpError(422, "این مورد پوشه نیست.");
      scoped = true;
      if (text.empty()) {
        where += " AND e.parent_id = ?";
        args.emplace_back(*fid);
      } else {
        // Below the folder: paths from "P/" up to "P0" ('0' follows '/'), a range of the path index.
        where += " AND e.path > ? AND e.path < ?";
        args.emplace_back(folder->s("path") + "/");
        args.emplace_back(folder->s("path") + "0");
      }
    }
  }
  if (query_flag(c, "deletedOnly")) {
    where += " AND e.owner_id = ? AND e.deleted_at IS NOT NULL AND (e.parent_id IS NULL OR NOT EXISTS "
             "(SELECT 1 FROM entries p WHERE p.id = e.parent_id AND p.deleted_at IS NOT NULL))";
    args.emplace_back(uid);
    scoped = true;
  } else {
    where += " AND e.deleted_at IS NULL";
  }
  if (query_flag(c, "starredOnly")) {
    where += " AND EXISTS (SELECT 1 FROM entry_tags t WHERE t.entry_id = e.id AND t.user_id = ? AND t.tag = 'starred')";
    args.emplace_back(uid);
    scoped = true;
  }
  if (query_flag(c, "sharedOnly")) {
    where += " AND e.owner_id != ? AND EXISTS (SELECT 1 FROM entry_users s WHERE s.entry_id = e.id AND s.user_id = ?)";
    args.emplace_back(uid);
    args.emplace_back(uid);
    scoped = true;
  }
  if (query_flag(c, "recentOnly")) {
    where += " AND e.owner_id = ? AND e.type != 'folder'";
    args.emplace_back(uid);
    scoped = true;
  }
  if (c.has_query("entryIds")) {
    const auto ids = id_list(c.query("entryIds"), "entryIds");
    where += " AND e.id IN (" + (ids.empty() ? std::string("NULL") : placeholders(ids.size())) + ")";
    for (auto id : ids) args.emplace_back(id);
    scoped = true;
  }
  if (c.has_query("parentIds")) {
    const auto ids = id_list(c.query("parentIds"), "parentIds");
    where += " AND e.parent_id IN (" + (ids.empty() ? std::string("NULL") : placeholders(ids.size())) + ")";
    for (auto id : ids) args.emplace_back(id);
    scoped = true;
  }
  if (!text.empty()) {
    std::string pattern = "%";
    for (char ch : text) {
      if (ch == '%' || ch == '_' || ch == '\\') pattern += '\\';
      pattern += ch;
    }
    pattern += "%";
    where += " AND e.name LIKE ? ESCAPE '\\'";
    args.emplace_back(pattern);
    scoped = true;
  }
  if (c.has_query("type") && !trim(c.query("type")).empty()) {
    where += " AND e.type = ?";
    args.emplace_back(trim(c.query("type")));
    scoped = true;
  }
  if (!scoped) {
    where += " AND e.parent_id IS NULL AND e.owner_id = ?";
    args.emplace_back(uid);
  }
  // Inside a folder the user reaches, everything below it is reachable too (by the same share):
  // the per-row check is left out, so the listing reads the folder's index alone.
  if (!folder) {
    where += std::string(" AND ") + accessible_sql();
    args.emplace_back(uid);
    args.emplace_back(uid);
  }

  // The listing's order as ids, read once while what it reads is unchanged (a folder's or a
  // root's own rows: a change anywhere else leaves it); a page is a slice of it.
  std::optional<int64_t> scope;
  if (folder && text.empty() && where == "1 = 1 AND e.parent_id = ? AND e.deleted_at IS NULL") scope = folder->i("id");
  if (!scoped) scope = Db::root_key(uid);
  const auto ids = app.listings.get(app.db,
                                    "SELECT e.id AS id FROM entries e WHERE " + where +
                                        " ORDER BY (e.type = 'folder') DESC, " + order + " " + dir + ", e.id " + dir,
                                    args, scope);
  const auto total = static_cast<int64_t>(ids->size());
  // Asked for by id, the ids are the page: the caller has already sliced its list.
  const bool by_ids = c.has_query("entryIds");
  const int64_t offset = by_ids ? 0 : (page - 1) * per_page;
  std::vector<int64_t> page_ids;
  if (offset < total) page_ids.assign(ids->begin() + offset, ids->begin() + std::min(total, offset + per_page));
  // The answer is written as text: each entry's JSON comes made from the cache while it holds.
  std::string out = "{\"current_page\":" + std::to_string(page) + ",\"data\":[";
  const auto written = static_cast<int64_t>(app.entry_texts.append(app.db, page_ids, uid, out));
  out += "],\"from\":" + std::to_string(written ? offset + 1 : 0) +
         ",\"last_page\":" + std::to_string(std::max<int64_t>(1, (total + per_page - 1) / per_page)) +
         ",\"per_page\":" + std::to_string(per_page) + ",\"to\":" + std::to_string(written ? offset + written : 0) +
         ",\"total\":" + std::to_string(total);
  if (folder) {
    out += ",\"folder\":";
    if (!app.entry_texts.append(app.db, {folder->i("id")}, uid, out)) out += "null";
  }
  out += '}';
  c.json_text = std::move(out);
  return nullptr;
}

} // namespace devserver
