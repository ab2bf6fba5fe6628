// Bootstrap data, translation tables, notification subscriptions and account deletion.
#include "crypto.h"
#include "store.h"

#include <fstream>
#include <sstream>

namespace devserver {

namespace {

// Keeps a stored copy of each locale in step with its source, and answers JSON routes from those
// rows and from user data. refresh_locale runs at registration and again on each bootstrap or
// localization request, so an edited file takes effect without a restart. The routes with a user
// id in the path go through own_id before they read or change anything. Registration locks the
// database mutex itself, while the handlers given to app.route use app.db without locking it here.
json builtin_lines(const std::string &language) {
  if (language == "fa")
    return {{"تنظیمات", "تنظیمات"},
            {"حساب کاربری", "حساب کاربری"},
            {"اعلانات", "اعلانات"},
            {"اشتراک گذاری", "اشتراک گذاری"},
            {"کش پاک شد", "کش پاک شد"},
            {"درباره ابرینک", "درباره ابرینک"}};
  return {{"تنظیمات", "Settings"},
          {"حساب کاربری", "Account"},
          {"اعلانات", "Notifications"},
          {"اشتراک گذاری", "Sharing"},
          {"کش پاک شد", "Cache cleared"},
          {"درباره ابرینک", "About Abrinak"},
          {"خروج", "Sign out"},
          {"ورود", "Sign in"}};
}

// Start-up, bootstrap and the localization route all work from this list, so a language missing
// here gets a 404 even if a file for it exists. Its order is the order clients receive.
const std::vector<std::pair<std::string, std::string>> kLocales = {{"fa", "فارسی"}, {"en", "English"}};

// The table in force: <data>/localizations/<language>.json when present, else the built-in one.
// Its updated_at moves whenever the table's content changes.
Row refresh_locale(App &app, const std::string &language, const std::string &name) {
  json lines = builtin_lines(language);
  const auto file = app.data_dir / "localizations" / (language + ".json");
  if (std::filesystem::exists(file)) {
    std::ifstream in(file);
    std::stringstream ss;
    ss << in.rdbuf();
    // With exceptions turned off, broken JSON gives a discarded value that is not an object, so
    // the built-in table stays in force.
    auto parsed = json::parse(ss.str(), nullptr, false);
    if (parsed.is_object()) {
      // A usable file replaces the built-in table as a whole, without merging. Values that are not
      // strings are dropped.
      lines = json::object();
      for (auto &[k, v] : parsed.items())
        if (v.is_string()) lines[k] = v;
    }
  }
  const auto text = lines.dump();
  // Taken from the parsed and re-dumped table, so changing only the white space in the file does
  // not count as a new version.
  const auto digest = sha256_hex(text);
  auto row = app.db.one("SELECT * FROM locales WHERE language = ?", {language});
  if (!row) {
    const auto now = iso_now();
    // The display name is written only here; the UPDATE below leaves it alone, so a changed name
    // in kLocales does not reach a row that already exists.
    app.db.exec("INSERT INTO locales (language, name, lines, lines_hash, created_at, updated_at) VALUES (?,?,?,?,?,?)",
                {language, name, text, digest, now, now});
  } else if (row->s("lines_hash") != digest) {
    int64_t stamp = now_ms();
    // Keeps updated_at strictly rising even if the clock went back or two changes fall in one
    // millisecond: with 5000 stored and 4990 on the clock, the new stamp is 5001.
    if (const auto old = parse_iso_ms(row->s("updated_at")); old && *old >= stamp) stamp = *old + 1;
    app.db.exec("UPDATE locales SET lines = ?, lines_hash = ?, updated_at = ? WHERE language = ?",
                {text, digest, iso_from_ms(stamp), language});
  }
  // Read again so the caller gets the stored values; the row exists on every path that comes here.
  return *app.db.one("SELECT * FROM locales WHERE language = ?", {language});
}

// Leaves out the lines, which keeps the bootstrap answer small; the localization route adds them
// itself.
json locale_model(const Row &r) {
  return {{"id", r.i("id")},
          {"name", r.s("name")},
          {"language", r.s("language")},
          {"created_at", r.s("created_at")},
          {"updated_at", r.s("updated_at")}};
}

json bootstrap(App &app, Ctx &c) {
  json locales = json::array();
  for (const auto &[lang, name] : kLocales) locales.push_back(locale_model(refresh_locale(app, lang, name)));
  json data = {
      {"locales", locales},
      {"menus",
       {{{"name", "درباره ابرینک"},
         {"position", "about-section"},
         {"items",
          {{{"type", "link"}, {"label", "قوانین و مقررات"}, {"action", "pages/terms"}, {"id", 1}},
           {{"type", "link"}, {"label", "حریم خصوصی"}, {"action", "pages/privacy"}, {"id", 2}},
           {{"type", "link"}, {"label", "تماس با ما"}, {"action", "pages/contact"}, {"id", 3}}}}}}},
      {"settings",
       {{"branding.site_name", "Abrinak"},
        {"uploads.max_size", app.opt.max_upload_bytes},
        {"registration.email_verification", app.opt.require_email_verification},
        {"drive.default_view", "list"}}},
  };
  // Signing in is optional here: without a user id, or when its row is gone, the answer simply has
  // no "user" key.
  if (c.user_id)
    if (const auto u = find_user(app.db, *c.user_id)) data["user"] = user_json(*u);
  return {{"status", "success"}, {"bootstrapData", data}};
}

json subscriptions_index(App &app, int64_t uid) {
  json selections = json::array();
  // Keeps three states apart: NULL goes out as null, 0 as false and other numbers as true, so an
  // unset channel does not look switched off.
  const auto flag = [](const Row &r, const char *col) { return r.null(col) ? json(nullptr) : json(r.i(col) != 0); };
  for (const auto &r : app.db.query("SELECT * FROM subscriptions WHERE user_id = ? ORDER BY notif_id", {uid}))
    selections.push_back({{"id", std::to_string(uid) + "-" + r.s("notif_id")},
                          {"notif_id", r.s("notif_id")},
                          {"user_id", uid},
                          {"channels", {{"email", flag(r, "email")}, {"browser", flag(r, "browser")}, {"mobile", flag(r, "mobile")}}}});
  return {{"available_channels", {"email", "browser", "mobile"}},
          {"subscriptions",
           {{{"group_name", "اشتراک گذاری"},
             {"subscriptions", {{{"name", "وقتی فایل یا پوشه ای با شما به اشتراک گذاشته شد."}, {"notif_id", "A01"}}}}}}},
          {"user_selections", selections}};
}

// Returns the signed-in user's id after checking that the path names the same one, so callers can
// use the result directly in their queries.
int64_t own_id(Ctx &c) {
  const auto uid = c.user();
  if (c.id_at(1) != uid) fail(403, "دسترسی به حساب کاربر دیگر مجاز نیست.");
  return uid;
}

json update_subscriptions(App &app, Ctx &c) {
  const auto uid = own_id(c);
  const auto &selections = c.field("selections");
  if (!selections.is_array())
    throw HttpError(422, "فهرست انتخاب ها الزامی است.", {{"selections", {"فهرست انتخاب ها الزامی است."}}});
  for (const auto &s : selections) {
    // value() turns a missing key into null, so missing and wrongly typed fields fail the same
    // test.
    if (!s.is_object() || !s.value("notif_id", json()).is_string() || !s.value("channels", json()).is_object())
      throw HttpError(422, "انتخاب اعلان معتبر نیست.", {{"selections", {"انتخاب اعلان معتبر نیست."}}});
    const auto notif = s["notif_id"].get<std::string>();
    // Makes sure a row exists without touching the choices in an old one. The updates below then
    // change only the channels that were sent.
    app.db.exec("INSERT OR IGNORE INTO subscriptions (user_id, notif_id) VALUES (?,?)", {uid, notif});
    for (const char *channel : {"email", "browser", "mobile"}) {
      if (!s["channels"].contains(channel)) continue;
      const auto &v = s["channels"][channel];
      // The column name is joined into the SQL because it cannot be bound; it comes only from the
      // fixed list in the loop above. A null clears the choice, anything else is stored as 0 or 1.
      app.db.exec(std::string("UPDATE subscriptions SET ") + channel + " = ? WHERE user_id = ? AND notif_id = ?",
                  {v.is_null() ? DbValue(nullptr) : DbValue(int64_t(json_truthy(v))), uid, notif});
    }
  }
  return subscriptions_index(app, uid);
}

json delete_account(App &app, Ctx &c) {
  const auto uid = own_id(c);
  if (!json_truthy(c.field("deleteCurrentUser")))
    throw HttpError(422, "تایید حذف حساب الزامی است.", {{"deleteCurrentUser", {"تایید حذف حساب الزامی است."}}});
  // Collected before the user is deleted, because the entry rows that name the files may go with
  // the user.
  const auto blobs = app.db.query("SELECT file_name FROM entries WHERE owner_id = ? AND type != 'folder'", {uid});
  app.db.exec("DELETE FROM users WHERE id = ?", {uid});
  for (const auto &b : blobs) {
    // The error_code form does not throw, so one file that is missing or cannot be removed does
    // not stop the others.
    std::error_code ec;
    std::filesystem::remove(app.blob_path(b.s("file_name")), ec);
  }
  app.log("[auth] deleted account " + std::to_string(uid));
  return {{"status", "success"}, {"message", "حساب کاربری شما حذف شد."}};
}

} // namespace

void register_misc_routes(App &app) {
  {
    std::lock_guard lock(app.db.mutex());
    // Fills the locale rows before the first request arrives.
    for (const auto &[lang, name] : kLocales) refresh_locale(app, lang, name);
  }
  app.route("GET", "remote-config/mobile", [&app](Ctx &c) { return bootstrap(app, c); });
  app.route("GET", R"(localizations/([A-Za-z_\-]+))", [&app](Ctx &c) {
    const auto lang = c.m[1].str();
    for (const auto &[code, name] : kLocales) {
      // The text from the address is only compared with the known codes. The file path in
      // refresh_locale is built from the list's own code.
      if (code != lang) continue;
      const auto row = refresh_locale(app, code, name);
      // The lines are stored as text, so they are parsed to go out as an object and not as one
      // long string.
      return json{{"localization", {{"model", locale_model(row)}, {"lines", json::parse(row.s("lines"))}}}};
    }
    fail(404, "زبان پیدا نشد.");
  });
  app.route("GET", R"(notifications/(\d+)/subscriptions)", [&app](Ctx &c) { return subscriptions_index(app, own_id(c)); });
  app.route("PUT", R"(notifications/(\d+)/subscriptions)", [&app](Ctx &c) { return update_subscriptions(app, c); });
  app.route("DELETE", R"(users/(\d+))", [&app](Ctx &c) { return delete_account(app, c); });
}

} // namespace devserver
