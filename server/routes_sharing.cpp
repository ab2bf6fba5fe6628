// Sharing entries with people and through shareable links.
#include "crypto.h"
#include "links.h"
#include "store.h"

namespace devserver {

// Needs a full links row, because columns are read by name. The password hash never leaves the
// server: "password" is null without one and kKeepPasswordMarker with one, which save_link takes
// as "leave it as it is" when a form sends it back. "entry" is null when the entry is gone.
json link_json(Db &db, const Row &l, int64_t viewer_id) {
  const auto entry = find_entry(db, l.i("entry_id"));
  return {{"id", l.i("id")},
          {"hash", l.s("hash")},
          {"user_id", l.i("user_id")},
          {"entry_id", l.i("entry_id")},
          {"allow_edit", l.i("allow_edit") != 0},
          {"allow_download", l.i("allow_download") != 0},
          {"password", l.null("password_hash") ? json(nullptr) : json(kKeepPasswordMarker)},
          {"expires_at", l.null("expires_at") ? json(nullptr) : json(l.s("expires_at"))},
          {"created_at", l.s("created_at")},
          {"updated_at", l.s("updated_at")},
          {"single_use", false},
          {"entry", entry ? entry_json(db, *entry, viewer_id) : json(nullptr)}};
}

// The bound is inclusive: an expiry equal to now_ms() has already passed. A null expires_at means
// the link has no end.
bool link_expired(const Row &l) {
  if (l.null("expires_at")) return false;
  const auto ms = parse_iso_ms(l.s("expires_at"));
  return ms && *ms <= now_ms();
}

namespace {

struct Perms {
  bool edit, view, download;
};

// Throws 422 unless given an object. A missing key reaches json_truthy as JSON null. Edit outranks
// the others: {"edit": true, "download": false} ends with all three set, and {"view": false} still
// ends with view set.
Perms read_permissions(const json &p) {
  if (!p.is_object()) throw HttpError(422, "سطح دسترسی معتبر نیست.", {{"permissions", {"سطح دسترسی معتبر نیست."}}});
  Perms r{json_truthy(p.value("edit", json())), json_truthy(p.value("view", json())),
          json_truthy(p.value("download", json()))};
  if (r.edit) r.view = r.download = true;
  r.view = true; // whoever gets an entry can at least see it
  return r;
}

// Gate for the routes that need edit rights. entry_for answers 404 for an entry the user cannot
// reach and fills the access; someone who reaches it but neither owns nor edits it gets 403.
Row editable_entry(App &app, Ctx &c) {
  Access a;
  auto e = entry_for(app.db, c.id_at(1), c.user(), &a);
  if (!a.can_edit()) fail(403, "اجازه اشتراک گذاری این مورد را ندارید.");
  return e;
}

// Reads the entry again after a write, so the answer shows the stored grants. The id must name an
// existing row, as the result is dereferenced directly.
json users_of(App &app, int64_t entry_id) { return {{"users", entry_users_json(app.db, *find_entry(app.db, entry_id))}}; }

// Addresses and permissions are checked before the first account or grant is written, so one bad
// address refuses the whole list. After that each address becomes a user id, through an existing
// account or a new one, and gets a grant.
json share(App &app, Ctx &c) {
  const auto entry = editable_entry(app, c);
  const auto &emails = c.field("emails");
  Validator v;
  std::vector<std::string> list;
  if (!emails.is_array() || emails.empty()) v.add("emails", "حداقل یک ایمیل وارد کنید.");
  else
    for (const auto &e : emails) {
      const auto text = e.is_string() ? to_lower(trim(e.get<std::string>())) : std::string();
      if (!is_email(text)) v.add("emails", "ایمیل وارد شده معتبر نیست: " + (e.is_string() ? e.get<std::string>() : e.dump()));
      else list.push_back(text);
    }
  v.check();
  const auto p = read_permissions(c.field("permissions"));
  for (const auto &email : list) {
    auto user = find_user_by_email(app.db, email);
    int64_t uid;
    if (user) {
      uid = user->i("id");
    } else {
      // Unknown addresses get an account that waits for its owner to register.
      NewUser nu;
      nu.email = email;
      nu.first_name = email.substr(0, email.find('@'));
      nu.invited = true;
      uid = create_user(app.db, nu);
      app.log("[mail] invitation to " + email + " for \"" + entry.s("name") + "\"");
    }
    // The owner already has full access through ownership, so no grant row is made; unshare
    // refuses to remove the owner too.
    if (uid == entry.i("owner_id")) continue;
    // Sharing again with the same person overwrites the three flags but keeps created_at, which
    // the update part leaves out. An address repeated in the list therefore ends as one row.
    app.db.exec("INSERT INTO entry_users (entry_id, user_id, can_edit, can_view, can_download, created_at) "
                "VALUES (?,?,?,?,?,?) ON CONFLICT(entry_id, user_id) DO UPDATE SET can_edit = excluded.can_edit, "
                "can_view = excluded.can_view, can_download = excluded.can_download",
                {entry.i("id"), uid, int64_t(p.edit), int64_t(p.view), int64_t(p.download), iso_now()});
    app.log("[push] A01 to user " + std::to_string(uid) + ": entry " + std::to_string(entry.i("id")) + " shared");
  }
  return users_of(app, entry.i("id"));
}

// Checks only that an id was given. Whether it matches a grant shows later, in the rows that the
// UPDATE or DELETE touches.
int64_t user_id_field(const Ctx &c) {
  const auto id = json_int(c.field("userId"));
  if (!id) throw HttpError(422, "کاربر مشخص نشده است.", {{"userId", {"کاربر مشخص نشده است."}}});
  return *id;
}

json change_permissions(App &app, Ctx &c) {
  const auto entry = editable_entry(app, c);
  const auto uid = user_id_field(c);
  const auto p = read_permissions(c.field("permissions"));
  // No row touched means the entry is not shared with this user. This route never creates a grant;
  // share does.
  if (app.db.exec("UPDATE entry_users SET can_edit = ?, can_view = ?, can_download = ? WHERE entry_id = ? AND user_id = ?",
                  {int64_t(p.edit), int64_t(p.view), int64_t(p.download), entry.i("id"), uid}) == 0)
    throw HttpError(422, "این مورد با این کاربر به اشتراک گذاشته نشده است.");
  return users_of(app, entry.i("id"));
}

// Does not go through editable_entry, because people with view access alone may still remove
// themselves: uid equal to the caller passes without edit rights.
json unshare(App &app, Ctx &c) {
  const auto me = c.user();
  const auto uid = user_id_field(c);
  Access a;
  const auto entry = entry_for(app.db, c.id_at(1), me, &a);
  if (!a.can_edit() && uid != me) fail(403, "اجازه حذف این کاربر را ندارید.");
  if (uid == entry.i("owner_id")) throw HttpError(422, "مالک را نمی توان حذف کرد.");
  app.db.exec("DELETE FROM entry_users WHERE entry_id = ? AND user_id = ?", {entry.i("id"), uid});
  return users_of(app, entry.i("id"));
}

// The flag matters only when the entry has no link yet: PUT answers 404, POST creates one.
// Otherwise both change the existing row, so its hash, and with it the address people hold, stays
// the same.
json save_link(App &app, Ctx &c, bool update) {
  const auto entry = editable_entry(app, c);
  const auto me = c.user();
  // Every field is read and checked before anything is written, and the writes are one
  // transaction: a refused request leaves no link and no half of one behind.
  std::optional<DbValue> expires;
  if (c.body.contains("expiresAt")) {
    const auto &ex = c.field("expiresAt");
    if (ex.is_null() || (ex.is_string() && ex.get<std::string>().empty())) {
      // This fills the optional with a database NULL, which clears the expiry. An empty optional
      // means something else: the key was not sent and the column is left alone.
      expires = nullptr;
    } else {
      const auto ms = ex.is_string() ? parse_iso_ms(ex.get<std::string>()) : std::nullopt;
      if (!ms) throw HttpError(422, "تاریخ انقضا معتبر نیست.", {{"expiresAt", {"تاریخ انقضا معتبر نیست."}}});
      expires = iso_from_ms(*ms);
    }
  }
  std::optional<DbValue> password;
  if (c.body.contains("password")) {
    const auto &pw = c.field("password");
    // The marker from link_json matches neither branch, so password stays empty and the stored
    // hash survives. Null or "" removes the password.
    if (pw.is_null() || (pw.is_string() && pw.get<std::string>().empty())) password = nullptr;
    else if (pw.is_string() && pw.get<std::string>() != kKeepPasswordMarker) password = hash_password(pw.get<std::string>());
  }
  Transaction tx(app.db);
  auto link = app.db.one("SELECT id FROM links WHERE entry_id = ?", {entry.i("id")});
  const auto now = iso_now();
  if (!link) {
    if (update) fail(404, "لینکی برای این مورد وجود ندارد.");
    app.db.exec("INSERT INTO links (entry_id, user_id, hash, created_at, updated_at) VALUES (?,?,?,?,?)",
                {entry.i("id"), me, random_alnum(16), now, now});
    link = app.db.one("SELECT id FROM links WHERE entry_id = ?", {entry.i("id")});
  }
  const auto id = link->i("id");
  // Keys left out keep their value, so a form can send only what it changed.
  if (c.body.contains("allowEdit"))
    app.db.exec("UPDATE links SET allow_edit = ? WHERE id = ?", {int64_t(json_truthy(c.field("allowEdit"))), id});
  if (c.body.contains("allowDownload"))
    app.db.exec("UPDATE links SET allow_download = ? WHERE id = ?", {int64_t(json_truthy(c.field("allowDownload"))), id});
  if (password) app.db.exec("UPDATE links SET password_hash = ? WHERE id = ?", {*password, id});
  if (expires) app.db.exec("UPDATE links SET expires_at = ? WHERE id = ?", {*expires, id});
  app.db.exec("UPDATE links SET updated_at = ? WHERE id = ?", {now, id});
  tx.commit();
  return {{"link", link_json(app.db, *app.db.one("SELECT * FROM links WHERE id = ?", {id}), me)}};
}

} // namespace

void register_sharing_routes(App &app) {
  app.route("POST", R"(file-entries/(\d+)/share)", [&app](Ctx &c) { return share(app, c); });
  app.route("PUT", R"(file-entries/(\d+)/change-permissions)", [&app](Ctx &c) { return change_permissions(app, c); });
  app.route("POST", R"(file-entries/(\d+)/unshare)", [&app](Ctx &c) { return unshare(app, c); });
  // Reading the link needs edit rights as well. An entry without a link gives "link": null instead
  // of a 404, and an expired link is still returned so that its date can be changed.
  app.route("GET", R"(file-entries/(\d+)/shareable-link)", [&app](Ctx &c) {
    const auto entry = editable_entry(app, c);
    const auto link = app.db.one("SELECT * FROM links WHERE entry_id = ?", {entry.i("id")});
    return json{{"link", link ? link_json(app.db, *link, c.user()) : json(nullptr)}};
  });
  app.route("POST", R"(file-entries/(\d+)/shareable-link)", [&app](Ctx &c) { return save_link(app, c, false); });
  app.route("PUT", R"(file-entries/(\d+)/shareable-link)", [&app](Ctx &c) { return save_link(app, c, true); });
  // Succeeds also when there was no link. A link created later gets a new random hash, so the
  // deleted address does not come back to life.
  app.route("DELETE", R"(file-entries/(\d+)/shareable-link)", [&app](Ctx &c) {
    const auto entry = editable_entry(app, c);
    app.db.exec("DELETE FROM links WHERE entry_id = ?", {entry.i("id")});
    return json{{"status", "success"}};
  });
}

} // namespace devserver
