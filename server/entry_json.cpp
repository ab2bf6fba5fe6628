/*
 * Turns rows of entries into JSON text for one viewer and keeps that text in memory for reuse.
 * EntryTexts::append looks each id up in a locked shard, and for those it lacks or whose stamps
 * have moved it reads the rows and calls entry_texts. That gathers owners, shares, folder sizes,
 * links and tags for the whole set in PageFacts, then writes each row from those facts alone. The
 * functions returning json parse the same text, so the shape of an entry is decided in one place.
 * Stamps have to be read before the rows, and no shard lock is held while the database is queried
 * for missing entries.
 */
#include "entry_json.h"

#include "store.h"

#include <charconv>
#include <map>
#include <set>

namespace devserver {

void append_json_string(std::string &out, std::string_view s) {
  static const char hex[] = "0123456789abcdef";
  out += '"';
  const auto *p = reinterpret_cast<const unsigned char *>(s.data());
  const auto *end = p + s.size();
  while (p < end) {
    const unsigned char c = *p;
    // Bytes from 0x80 up are left out of the fast run because they need the UTF-8 check below.
    if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
      // A run of plain characters in one append.
      const auto *run = p;
      while (p < end && *p >= 0x20 && *p < 0x80 && *p != '"' && *p != '\\') ++p;
      out.append(reinterpret_cast<const char *>(run), static_cast<size_t>(p - run));
      continue;
    }
    if (c < 0x80) {
      switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\u00";
        out += hex[c >> 4];
        out += hex[c & 15];
      }
      ++p;
      continue;
    }
    // A UTF-8 sequence, checked whole (no overlong forms, no surrogates, nothing past U+10FFFF).
    size_t len = 0;
    uint32_t cp = 0;
    // The lead byte gives the length and the top bits of the code point. Stray continuation bytes,
    // C0, C1 and F5 upwards match no branch and leave len at 0, which counts as invalid.
    if (c >= 0xC2 && c <= 0xDF) len = 2, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF) len = 3, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4) len = 4, cp = c & 0x07;
    // The remaining length is tested first, so the loop never reads past the end of a sequence cut
    // short.
    bool ok = len > 0 && static_cast<size_t>(end - p) >= len;
    for (size_t k = 1; ok && k < len; ++k) {
      ok = (p[k] & 0xC0) == 0x80;
      cp = (cp << 6) | (p[k] & 0x3F);
    }
    // The lead byte alone cannot rule these out: E0 80 80 decodes to 0, below 0x800, and ED A0 80
    // decodes to the surrogate 0xD800.
    ok = ok && !(len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) && !(len == 4 && (cp < 0x10000 || cp > 0x10FFFF));
    if (!ok) {
      // Only one byte is given up, so valid text right after a bad lead byte survives: E2 28 A1
      // becomes U+FFFD, an opening parenthesis and another U+FFFD.
      out += "\xEF\xBF\xBD";
      ++p;
      continue;
    }
    out.append(reinterpret_cast<const char *>(p), len);
    p += len;
  }
  out += '"';
}

namespace {

void append_int(std::string &out, int64_t v) {
  // The longest int64_t takes 20 characters with its sign, so the conversion always fits and its
  // error code can be ignored.
  char buf[24];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  (void)ec;
  out.append(buf, static_cast<size_t>(end - buf));
}

void append_text_or_null(std::string &out, const Row &r, std::string_view col) {
  if (r.null(col)) out += "null";
  else append_json_string(out, r.text(col));
}

// Reads the numbers out of a path in the order they stand, with any non-digit as separator:
// "12/7/30" gives 12, 7, 30. That order matters to nearest_shares, which takes a later position as
// closer to the entry.
std::vector<int64_t> path_ids(const Row &entry) {
  std::vector<int64_t> out;
  int64_t n = 0;
  bool digits = false;
  for (const char ch : entry.text("path")) {
    if (ch >= '0' && ch <= '9') {
      n = n * 10 + (ch - '0');
      digits = true;
    } else {
      if (digits) out.push_back(n);
      n = 0;
      digits = false;
    }
  }
  // The last number usually has no separator after it, so it is stored here.
  if (digits) out.push_back(n);
  return out;
}

// A list of ids as one JSON array bound to one parameter (read by json_each): one statement for
// any number of them.
std::string id_array(const std::set<int64_t> &ids) {
  std::string s = "[";
  for (const auto id : ids) {
    // A size above 1 means an id already follows the bracket. An empty set gives "[]", which
    // matches no rows in the queries.
    if (s.size() > 1) s += ',';
    append_int(s, id);
  }
  return s + "]";
}

// What the JSON of a set of entries needs beyond their rows, read in one query per kind for
// all of them, so that a page costs the same few queries however many entries it holds.
struct PageFacts {
  std::map<int64_t, Row> owners;
  std::vector<Row> shares; // shares on the entries and their folders, oldest first
  std::map<int64_t, int64_t> folder_sizes;
  std::set<int64_t> linked;
  // The viewer's own tags only, by entry id and in tag order, so these facts must not be reused
  // for another viewer.
  std::map<int64_t, std::vector<std::string>> tags;

  PageFacts(Db &db, const std::vector<Row> &rows, int64_t viewer_id) {
    if (rows.empty()) return;
    std::set<int64_t> ids, owner_ids, above, folders;
    for (const auto &r : rows) {
      ids.insert(r.i("id"));
      owner_ids.insert(r.i("owner_id"));
      // Shares are looked up for the ids in each path, since a share on a folder also reaches what
      // lies below it.
      for (const auto id : path_ids(r)) above.insert(id);
      if (r.text("type") == "folder") folders.insert(r.i("id"));
    }
    for (auto &u : db.query("SELECT * FROM users WHERE id IN (SELECT value FROM json_each(?))", {id_array(owner_ids)}))
      owners.emplace(u.i("id"), u);
    // The person's id is selected under the name "id" along with the name and contact columns, so
    // append_person can read a share row just as it reads a row of users.
    if (!above.empty())
      shares = db.query("SELECT eu.*, u.email, u.phone, u.first_name, u.last_name, u.id AS id FROM entry_users eu "
                        "JOIN users u ON u.id = eu.user_id WHERE eu.entry_id IN (SELECT value FROM json_each(?)) "
                        "ORDER BY eu.created_at, u.id",
                        {id_array(above)});
    // Sizes of folders: the files below each, found by a range over the indexed path
    // ("P/" up to "P0", '0' being the character after '/').
    if (!folders.empty())
      for (const auto &r : db.query("SELECT p.id AS id, (SELECT COALESCE(SUM(c.file_size), 0) FROM entries c "
                                    "INDEXED BY entries_file_sizes WHERE c.path > p.path || '/' "
                                    "AND c.path < p.path || '0' AND c.type != 'folder' AND c.deleted_at IS NULL) "
                                    "AS s FROM entries p WHERE p.id IN (SELECT value FROM json_each(?))",
                                    {id_array(folders)}))
        folder_sizes[r.i("id")] = r.i("s");
    const auto id_list = id_array(ids);
    for (const auto &r : db.query("SELECT entry_id FROM links WHERE entry_id IN (SELECT value FROM json_each(?))", {id_list}))
      linked.insert(r.i("entry_id"));
    for (const auto &t : db.query("SELECT entry_id, tag FROM entry_tags WHERE user_id = ? AND entry_id IN "
                                  "(SELECT value FROM json_each(?)) ORDER BY tag",
                                  {viewer_id, id_list}))
      tags[t.i("entry_id")].push_back(t.s("tag"));
  }

  // The share nearest to the entry (itself, then its closest folder) decides, per person.
  [[nodiscard]] std::vector<const Row *> nearest_shares(const Row &entry) const {
    if (shares.empty()) return {};
    const auto ids = path_ids(entry);
    std::map<int64_t, size_t> depth;
    // Maps each id of the path to its position. With the path "5/9/12", a share on 9 (position 1)
    // beats one on 5 (position 0) for the same person.
    for (size_t k = 0; k < ids.size(); ++k) depth[ids[k]] = k;
    std::vector<int64_t> order;
    std::map<int64_t, std::pair<size_t, const Row *>> nearest;
    for (const auto &sh : shares) {
      const auto d = depth.find(sh.i("entry_id"));
      // The list covers the whole page, so shares belonging to other entries' paths are passed
      // over here.
      if (d == depth.end()) continue;
      const int64_t uid = sh.i("user_id");
      const auto it = nearest.find(uid);
      if (it == nearest.end()) {
        // People are listed in the order their first matching share appears. A nearer share found
        // later replaces the row but not the place in the list.
        order.push_back(uid);
        nearest.emplace(uid, std::make_pair(d->second, &sh));
      } else if (d->second > it->second.first) {
        it->second = {d->second, &sh};
      }
    }
    // The pointers lead into the shares vector, so they hold only while this PageFacts lives and
    // that vector is unchanged.
    std::vector<const Row *> out;
    for (const auto uid : order) out.push_back(nearest.at(uid).second);
    return out;
  }

  // The owner gets all rights without a look at the shares. Anyone else gets what their one
  // nearest share says, so a closer share can also take away rights that a folder further up
  // grants.
  [[nodiscard]] static Access access(const Row &entry, int64_t viewer_id, const std::vector<const Row *> &near) {
    Access a;
    if (entry.i("owner_id") == viewer_id) {
      a.owner = a.edit = a.view = a.download = true;
      return a;
    }
    for (const auto *sh : near) {
      if (sh->i("user_id") != viewer_id) continue;
      // Edit is set first because the next two lines read it: the right to edit brings viewing and
      // downloading with it.
      a.edit = sh->i("can_edit") != 0;
      a.view = sh->i("can_view") != 0 || a.edit;
      a.download = sh->i("can_download") != 0 || a.edit;
    }
    return a;
  }
};

void append_person(std::string &out, const Row &u, bool owner, bool edit, bool view, bool download) {
  std::string display = trim(u.s("first_name") + " " + u.s("last_name"));
  // With both names empty the joined text is a single space, which trim reduces to nothing; the
  // email then stands in, and the phone if there is no email.
  if (display.empty()) display = u.os("email").value_or(u.s("phone"));
  out += "{\"email\":";
  append_text_or_null(out, u, "email");
  out += ",\"id\":";
  append_int(out, u.i("id"));
  out += ",\"avatar\":null,\"owns_entry\":";
  out += owner ? "true" : "false";
  out += ",\"entry_permissions\":{\"edit\":";
  out += edit ? "true" : "false";
  out += ",\"view\":";
  out += view || edit ? "true" : "false";
  out += ",\"download\":";
  out += download || edit ? "true" : "false";
  out += "},\"display_name\":";
  append_json_string(out, display);
  out += '}';
}

void append_entry(std::string &out, const PageFacts &facts, const Row &e, int64_t viewer_id) {
  const auto id = e.i("id");
  const bool folder = e.text("type") == "folder";
  const auto near = facts.nearest_shares(e);
  const auto access = PageFacts::access(e, viewer_id, near);
  int64_t size = e.i("file_size");
  // A folder shows the sum of the files below it instead of its own file_size column, or 0 when no
  // sum was read.
  if (folder) {
    const auto it = facts.folder_sizes.find(id);
    size = it == facts.folder_sizes.end() ? 0 : it->second;
  }
  out += "{\"id\":";
  append_int(out, id);
  out += ",\"name\":";
  append_json_string(out, e.text("name"));
  out += ",\"description\":";
  append_text_or_null(out, e, "description");
  out += ",\"file_name\":";
  append_json_string(out, e.text("file_name"));
  out += ",\"mime\":";
  append_text_or_null(out, e, "mime");
  out += ",\"file_size\":";
  append_int(out, size);
  out += ",\"parent_id\":";
  if (e.null("parent_id")) out += "null";
  else append_int(out, e.i("parent_id"));
  out += ",\"password\":null,\"created_at\":";
  append_json_string(out, e.text("created_at"));
  out += ",\"updated_at\":";
  append_json_string(out, e.text("updated_at"));
  out += ",\"deleted_at\":";
  append_text_or_null(out, e, "deleted_at");
  out += ",\"path\":";
  append_json_string(out, e.text("path"));
  out += folder ? ",\"disk_prefix\":null,\"type\":" : ",\"disk_prefix\":\"uploads\",\"type\":";
  append_json_string(out, e.text("type"));
  out += ",\"extension\":";
  append_text_or_null(out, e, "extension");
  out += facts.linked.count(id) ? ",\"public\":1" : ",\"public\":0";
  out += e.text("type") == "image" ? ",\"thumbnail\":true" : ",\"thumbnail\":null";
  out += ",\"workspace_id\":null,\"hash\":";
  append_json_string(out, e.text("hash"));
  if (folder) {
    out += ",\"url\":null";
  } else {
    out += ",\"url\":\"secure/file-entries/";
    append_int(out, id);
    out += '"';
  }
  out += ",\"users\":[";
  // The owner's row may not be found, so the comma depends on what has been written, not on the
  // position in the list.
  bool first = true;
  if (const auto owner = facts.owners.find(e.i("owner_id")); owner != facts.owners.end()) {
    append_person(out, owner->second, true, true, true, true);
    first = false;
  }
  for (const auto *sh : near) {
    if (!first) out += ',';
    first = false;
    append_person(out, *sh, false, sh->i("can_edit") != 0, sh->i("can_view") != 0, sh->i("can_download") != 0);
  }
  out += "],\"tags\":[";
  if (const auto t = facts.tags.find(id); t != facts.tags.end()) {
    for (size_t k = 0; k < t->second.size(); ++k) {
      if (k) out += ',';
      out += t->second[k] == "starred" ? "{\"id\":1,\"name\":" : "{\"id\":2,\"name\":";
      append_json_string(out, t->second[k]);
      out += '}';
    }
  }
  // Only granted rights are listed: readers take the leading run of true values.
  out += "],\"permissions\":{";
  first = true;
  const auto grant = [&](const char *name, bool on) {
    if (!on) return;
    if (!first) out += ',';
    first = false;
    out += '"';
    out += name;
    out += "\":true";
  };
  grant("files.update", access.can_edit());
  // Creating and deleting are listed for the owner alone; a share with the right to edit does not
  // add them.
  grant("files.create", access.owner);
  grant("files.download", access.can_download());
  grant("files.delete", access.owner);
  out += "}}";
}

} // namespace

// The result has one text per row at the same index, which EntryTexts::append relies on to match
// texts to ids.
std::vector<std::string> entry_texts(Db &db, const std::vector<Row> &rows, int64_t viewer_id) {
  const PageFacts facts(db, rows, viewer_id);
  std::vector<std::string> out;
  out.reserve(rows.size());
  for (const auto &r : rows) {
    out.emplace_back();
    out.back().reserve(768);
    append_entry(out.back(), facts, r, viewer_id);
  }
  return out;
}

json entries_json(Db &db, const std::vector<Row> &rows, int64_t viewer_id) {
  json out = json::array();
  for (const auto &text : entry_texts(db, rows, viewer_id)) out.push_back(json::parse(text));
  return out;
}

json entry_json(Db &db, const Row &e, int64_t viewer_id) { return json::parse(entry_texts(db, {e}, viewer_id)[0]); }

// The people listed do not depend on the viewer, so the owner's id serves here.
json entry_users_json(Db &db, const Row &entry) { return entry_json(db, entry, entry.i("owner_id"))["users"]; }

// Takes the shard's lock itself, so a caller must not hold it already: the mutex is not recursive.
void EntryTexts::keep(const Key &k, Item item) {
  auto &sh = shard(k);
  std::lock_guard lock(sh.mutex);
  // Each item is charged its text plus a flat 96 bytes. Replacing and evicting must subtract by
  // the same formula, or the shard's count drifts from what it holds.
  const size_t add = item.text->size() + 96;
  auto [it, fresh] = sh.items.try_emplace(k);
  // A fresh item has no text yet, so only a replaced one may be read and its old charge taken off.
  if (!fresh) sh.bytes -= it->second.text->size() + 96;
  it->second = std::move(item);
  sh.bytes += add;
  // Over its share of the budget: others go, in no particular order (what is read again comes back).
  while (sh.bytes > kShardBytes && sh.items.size() > 1) {
    auto victim = sh.items.begin();
    // The item just stored is spared. The loop condition guarantees a second one to evict, and a
    // single text larger than the budget stays by itself.
    if (victim->first == k) ++victim;
    sh.bytes -= victim->second.text->size() + 96;
    sh.items.erase(victim);
  }
}

size_t EntryTexts::append(Db &db, const std::vector<int64_t> &ids, int64_t viewer_id, std::string &out) {
  // Stamps read before anything is read from the database: a change committed meanwhile leaves
  // what is made now under the older stamps, which no longer hold.
  const uint64_t people = db.people();
  // Runs parallel to ids, so found and newly made texts fall into the requested order; a null
  // pointer marks an entry without text.
  std::vector<std::shared_ptr<const std::string>> texts(ids.size());
  std::vector<size_t> missing;
  std::vector<uint64_t> stamps(ids.size());
  size_t bytes = 0;
  for (size_t k = 0; k < ids.size(); ++k) {
    const Key key{ids[k], viewer_id};
    stamps[k] = db.entries().get(ids[k]);
    auto &sh = shard(key);
    {
      // The lock covers just the lookup. The shared pointer copied under it keeps the text alive
      // even if another thread evicts the item before it is written out.
      std::lock_guard lock(sh.mutex);
      const auto it = sh.items.find(key);
      if (it != sh.items.end() && it->second.entry_stamp == stamps[k] && it->second.people == people) {
        texts[k] = it->second.text;
        bytes += texts[k]->size() + 1;
        continue;
      }
    }
    missing.push_back(k);
  }
  if (!missing.empty()) {
    std::set<int64_t> wanted;
    // An id asked for twice is queried once, while missing keeps both positions so that both are
    // filled.
    for (const auto k : missing) wanted.insert(ids[k]);
    const auto rows = db.query("SELECT * FROM entries WHERE id IN (SELECT value FROM json_each(?))", {id_array(wanted)});
    auto made = entry_texts(db, rows, viewer_id);
    std::map<int64_t, std::shared_ptr<const std::string>> by_id;
    for (size_t r = 0; r < rows.size(); ++r)
      by_id[rows[r].i("id")] = std::make_shared<const std::string>(std::move(made[r]));
    for (const auto k : missing) {
      const auto it = by_id.find(ids[k]);
      if (it == by_id.end()) continue; // gone since the list was read
      texts[k] = it->second;
      bytes += texts[k]->size() + 1;
      keep({ids[k], viewer_id}, Item{stamps[k], people, it->second});
    }
  }
  out.reserve(out.size() + bytes);
  size_t written = 0;
  for (const auto &t : texts) {
    if (!t) continue;
    // The count before the increment decides the comma, so entries left out cause neither a
    // leading nor a doubled one.
    if (written++) out += ',';
    out += *t;
  }
  return written;
}

} // namespace devserver
