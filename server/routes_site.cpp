// Pages outside the API: public pages of shareable links, e-mail confirmation, password reset,
// the small info pages of the about menu, and the account website's files.
#include "crypto.h"
#include "files.h"
#include "links.h"
#include "site_updates.h"
#include "store.h"

#include <fstream>
#include <sstream>

namespace devserver {

namespace {

// Escapes the title but inserts the body as it is, so callers must pass stored or requested text
// through html_escape first. no-store keeps pages that depend on a password or token out of
// caches, and DENY keeps them out of frames.
void html(httplib::Response &res, int status, const std::string &title, const std::string &body) {
  res.status = status;
  res.set_header("Cache-Control", "no-store");
  res.set_header("X-Frame-Options", "DENY");
  res.set_content("<!doctype html><html lang=\"fa\" dir=\"rtl\"><head><meta charset=\"utf-8\">"
                  "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>" +
                      html_escape(title) +
                      "</title><style>body{font-family:Vazirmatn,Tahoma,sans-serif;background:#f4f6fb;margin:0;"
                      "display:flex;justify-content:center;padding:48px 16px;color:#1d2433}main{background:#fff;"
                      "border-radius:16px;padding:32px;max-width:520px;width:100%;box-shadow:0 4px 24px #0001}"
                      "h1{font-size:20px;margin-top:0}a.button,button{display:inline-block;background:#2f6fed;color:#fff;"
                      "border:0;border-radius:10px;padding:10px 22px;font:inherit;text-decoration:none;cursor:pointer}"
                      "input{font:inherit;padding:9px;border:1px solid #c8cfdc;border-radius:10px;width:100%;"
                      "box-sizing:border-box;margin:8px 0 16px}.muted{color:#6b7487}.error{color:#c62828}"
                      "ul{padding-right:18px}</style></head><body><main>" +
                      body + "</main></body></html>",
                  "text/html; charset=utf-8");
}

// Divides by 1024 until the value is below it or the last unit is reached: 1536 becomes 1.50 of
// the second unit, while 500 stays in bytes and is printed without decimals. The limit of 4 is the
// last index of units.
std::string size_text(int64_t n) {
  const char *units[] = {"بایت", "کیلوبایت", "مگابایت", "گیگابایت", "ترابایت"};
  double v = static_cast<double>(n);
  int u = 0;
  while (v >= 1024 && u < 4) {
    v /= 1024;
    ++u;
  }
  char buf[32];
  std::snprintf(buf, sizeof buf, u ? "%.2f" : "%.0f", v);
  return std::string(buf) + " " + units[u];
}

// Parses the body itself, so a field sent there wins over a query parameter of the same name. A
// field found in neither gives "".
std::string form_value(const httplib::Request &req, const std::string &key) {
  httplib::Params form;
  httplib::detail::parse_query_text(req.body, form);
  const auto it = form.find(key);
  if (it != form.end()) return it->second;
  return req.has_param(key.c_str()) ? req.get_param_value(key.c_str()) : "";
}

// Someone who gave a link's password gets a signed key that opens the link for an hour.
std::string unlock_key(App &app, const std::string &link_hash) {
  // The key is the expiry in milliseconds, a dot and an HMAC over "hash|expiry". Since both are
  // signed, a key does not open another link and its time cannot be extended. Nothing is stored;
  // unlocked recomputes the signature.
  const auto exp = std::to_string(now_ms() + 3600 * 1000);
  return exp + "." + hmac_sha256_hex(app.page_secret, link_hash + "|" + exp);
}

bool unlocked(App &app, const std::string &link_hash, const std::string &key) {
  const auto dot = key.find('.');
  if (dot == std::string::npos) return false;
  const auto exp = key.substr(0, dot);
  // Keeps std::stoll from throwing on text taken from the address: digits only, and 15 of them at
  // most, which fits a 64-bit integer. Times in milliseconds have 13 digits at present.
  if (exp.empty() || exp.find_first_not_of("0123456789") != std::string::npos || exp.size() > 15) return false;
  // The signature is computed over the expiry text exactly as received, and compared in constant
  // time so that timing does not show how much of a guess matched.
  return std::stoll(exp) > now_ms() &&
         equal_constant_time(key.substr(dot + 1), hmac_sha256_hex(app.page_secret, link_hash + "|" + exp));
}

struct PublicLink {
  Row link;
  Row entry;
};

// When this returns nothing, the error page is already in res and the caller must simply return.
// The read scope covers both queries and ends here, before any password work starts.
std::optional<PublicLink> find_public(App &app, const std::string &hash, httplib::Response &res) {
  Db::ReadScope reading(app.db);
  const auto link = app.db.one("SELECT * FROM links WHERE hash = ?", {hash});
  const auto entry = link ? find_entry(app.db, link->i("entry_id")) : std::nullopt;
  // An unknown hash, a missing entry and one in the trash get the same page, so a visitor cannot
  // tell them apart.
  if (!link || !entry || !entry->null("deleted_at")) {
    html(res, 404, "پیدا نشد", "<h1>لینک پیدا نشد</h1><p class=\"muted\">این لینک وجود ندارد یا حذف شده است.</p>");
    return std::nullopt;
  }
  if (link_expired(*link)) {
    html(res, 410, "منقضی شده", "<h1>این لینک منقضی شده است</h1>");
    return std::nullopt;
  }
  return PublicLink{*link, *entry};
}

// Serves both GET and POST. A link without a password goes straight to the content; otherwise a
// valid key in the query or the right password in the form is needed, and until then the form is
// shown with status 200, 403 or 429.
void public_page(App &app, const httplib::Request &req, httplib::Response &res, const std::string &hash) {
  const auto pl = find_public(app, hash, res);
  if (!pl) return;
  std::string key = req.has_param("key") ? req.get_param_value("key") : "";
  std::string error;
  if (!pl->link.null("password_hash") && !unlocked(app, hash, key)) {
    int status = 200;
    if (req.method == "POST") {
      // Guesses are slowed per address and per link; a throttled one is not checked at all.
      const auto account = "link:" + hash;
      if (const auto wait = app.throttles.wait_seconds(req.remote_addr, account)) {
        error = too_many_attempts_message(wait);
        status = 429;
        res.set_header("Retry-After", std::to_string(wait));
      } else if (verify_password(form_value(req, "password"), pl->link.s("password_hash"))) {
        app.throttles.succeeded(req.remote_addr, account);
        // The new key passes through the same unlocked test below as one from the address, so a
        // single condition decides whether the form appears. It also ends up in the download
        // button.
        key = unlock_key(app, hash);
      } else {
        app.throttles.failed(req.remote_addr, account);
        error = "رمز وارد شده درست نیست.";
        status = 403;
      }
    }
    // True for a first visit, an expired key, a wrong password and a throttled try. The hash goes
    // into the form's address unescaped, which holds because the route pattern admits only letters
    // and digits.
    if (!unlocked(app, hash, key)) {
      html(res, status, "نیازمند رمز",
           "<h1>این لینک با رمز محافظت شده است</h1><form method=\"post\" action=\"/drive/s/" + hash +
               "\"><label for=\"password\">رمز را وارد کنید</label><input id=\"password\" name=\"password\" "
               "type=\"password\" autofocus>" +
               (error.empty() ? "" : "<p class=\"error\">" + error + "</p>") + "<button type=\"submit\">ادامه</button></form>");
      return;
    }
  }
  const auto &e = pl->entry;
  const bool folder = e.s("type") == "folder";
  std::string body = "<h1>" + html_escape(e.s("name")) + "</h1>";
  Db::ReadScope reading(app.db);
  if (folder) {
    body += "<p class=\"muted\">پوشه</p><ul>";
    // Lists direct children only, without those in the trash. The comparison gives 1 for folders,
    // so DESC puts them first; the id settles equal names.
    for (const auto &child : app.db.query("SELECT name, type FROM entries WHERE parent_id = ? AND deleted_at IS NULL "
                                          "ORDER BY type = 'folder' DESC, name COLLATE abrinak_name, id",
                                          {e.i("id")}))
      body += "<li>" + html_escape(child.s("name")) + (child.s("type") == "folder" ? "/" : "") + "</li>";
    body += "</ul>";
  } else {
    body += "<p class=\"muted\">" + size_text(e.i("file_size")) + " · " + html_escape(e.s("mime")) + "</p>";
  }
  if (pl->link.i("allow_download")) {
    // public_download makes its own check, so the button has to carry the key. For a link opened
    // without one the address stays bare.
    const auto query = key.empty() ? std::string() : "?key=" + url_encode(key);
    body += "<p><a class=\"button\" id=\"download\" href=\"/drive/s/" + hash + "/download" + query + "\">دانلود" +
            (folder ? " (zip)" : "") + "</a></p>";
  } else {
    body += "<p class=\"muted\">دانلود این مورد مجاز نیست.</p>";
  }
  html(res, 200, e.s("name"), body);
}

// Repeats the checks of public_page, because this address can be opened without visiting the page
// first: link and expiry, then password, then the download permission.
void public_download(App &app, const httplib::Request &req, httplib::Response &res, const std::string &hash) {
  const auto pl = find_public(app, hash, res);
  if (!pl) return;
  const auto key = req.has_param("key") ? req.get_param_value("key") : "";
  if (!pl->link.null("password_hash") && !unlocked(app, hash, key))
    return html(res, 403, "نیازمند رمز", "<h1>برای دانلود ابتدا رمز را وارد کنید</h1>");
  if (!pl->link.i("allow_download")) return html(res, 403, "غیرمجاز", "<h1>دانلود این مورد مجاز نیست</h1>");
  serve_entries(app, req, res, {pl->entry}, true);
}

// Only the token's hash is looked up, and the purpose must match, so a code for confirming an
// e-mail cannot reset a password. expires_at here is compared as a number of milliseconds, unlike
// the ISO text in links. The lock spans SELECT and DELETE, so two requests cannot both consume one
// code.
std::optional<Row> take_user_code(App &app, const std::string &token, const std::string &purpose, bool consume) {
  std::lock_guard lock(app.db.mutex());
  const auto row = app.db.one("SELECT * FROM user_codes WHERE code_hash = ? AND purpose = ? AND expires_at > ?",
                              {sha256_hex(token), purpose, now_ms()});
  if (row && consume) app.db.exec("DELETE FROM user_codes WHERE code_hash = ?", {sha256_hex(token)});
  return row;
}

// GET brings the token in the address, POST in the form's hidden field. The first lookup does not
// consume the code, so opening the page or sending a password that is too short leaves the link
// usable.
void password_reset_page(App &app, const httplib::Request &req, httplib::Response &res) {
  const auto token = req.method == "POST" ? form_value(req, "token") : req.get_param_value("token");
  if (!take_user_code(app, token, "reset_password", false))
    return html(res, 404, "بازیابی رمز", "<h1>لینک بازیابی معتبر نیست یا منقضی شده است.</h1>");
  std::string error;
  if (req.method == "POST") {
    const auto password = form_value(req, "password");
    if (password.size() < 8) {
      error = "رمز عبور باید حداقل ۸ کاراکتر باشد.";
    } else {
      // Consumed only once the new password is accepted, which makes the link work for one change.
      // The lookup takes the database lock itself and lets it go before the lock below is taken.
      const auto code = take_user_code(app, token, "reset_password", true);
      std::lock_guard lock(app.db.mutex());
      app.db.exec("UPDATE users SET password_hash = ?, updated_at = ? WHERE id = ?",
                  {hash_password(password), iso_now(), code->i("user_id")});
      // Tokens issued under the old password are withdrawn, so every device has to sign in again.
      revoke_tokens(app.db, code->i("user_id"));
      return html(res, 200, "بازیابی رمز", "<h1>رمز عبور شما تغییر کرد.</h1><p>اکنون با رمز جدید وارد شوید.</p>");
    }
  }
  // Shown on GET and again, with 422, after a refused password. The token comes from the request,
  // so it is escaped before it returns to the hidden field.
  html(res, error.empty() ? 200 : 422, "بازیابی رمز",
       "<h1>رمز عبور جدید</h1><form method=\"post\" action=\"/password/reset\"><input type=\"hidden\" name=\"token\" "
       "value=\"" + html_escape(token) + "\"><input name=\"password\" type=\"password\" autofocus>" +
           (error.empty() ? "" : "<p class=\"error\">" + error + "</p>") + "<button type=\"submit\">ذخیره</button></form>");
}

// Files of the account website, never outside its folder; without a file of its own there,
// "/update.json" is the generated manifest and "/updates/<name>" its installer.
void account_site(App &app, const std::optional<PublishedInstaller> &installer, const httplib::Request &req,
                  httplib::Response &res) {
  // Sources are tried in order: a file in the site folder, the generated manifest, the installer,
  // the built-in pricing page, then 404. A file in the folder therefore replaces the built-in
  // answer for the same address.
  const auto &path = req.path;
  const bool pricing = path == "/pricing" || path == "/pricing/";
  if (!app.opt.account_site_dir.empty() && path.find('\0') == std::string::npos &&
      path.find('\\') == std::string::npos) {
    bool safe = true;
    for (const auto &seg : split(path, '/'))
      if (seg == "..") safe = false;
    // Resolving symbolic links and dot segments in both paths makes the comparison below one of
    // real locations. substr(1) drops the leading slash; with it, the operator / would take the
    // path as absolute and discard root.
    const auto root = std::filesystem::weakly_canonical(app.opt.account_site_dir);
    auto file = std::filesystem::weakly_canonical(root / path.substr(1));
    // A directory, the root itself included, is served through its index.html.
    if (safe && std::filesystem::is_directory(file)) file /= "index.html";
    // With root /srv/site, the file /srv/site/a/b.css gives a/b.css, while /srv/x gives ../x and
    // is refused by its first part. A file that does not exist falls through to the generated
    // answers below.
    const auto rel = file.lexically_relative(root);
    if (safe && !rel.empty() && *rel.begin() != ".." && std::filesystem::is_regular_file(file)) {
      const auto ext = extension_of(file.filename().string());
      const auto mime = ext == "html" ? std::string("text/html; charset=utf-8")
                        : ext == "json" ? std::string("application/json")
                                        : mime_for_extension(ext);
      // Installers and archives are sent as downloads; other types may open in the browser.
      const bool attachment = ext == "exe" || ext == "msi" || ext == "zip";
      return serve_file(app, req, res, {file, mime, file.filename().string(), attachment, ""});
    }
  }
  if (path == "/update.json") {
    // Lets a client keep the manifest but makes it ask again before using it, so a newly published
    // version is noticed.
    res.set_header("Cache-Control", "no-cache");
    res.set_content(update_manifest(app, installer), "application/json");
    return;
  }
  // Only the exact name of the prepared installer matches, so this branch opens no other file.
  if (installer && path == "/updates/" + installer->name)
    return serve_file(app, req, res,
                      {installer->path,
                       installer->is_package ? "application/vnd.debian.binary-package" : "application/octet-stream",
                       installer->name, true, ""});
  if (pricing) {
    std::string who;
    // Signing in is optional here: without a valid user the page is the same, only without the
    // account line. That line shows the e-mail, or the phone number for an account that has none.
    if (const auto uid = app.authenticate(req, true)) {
      std::lock_guard lock(app.db.mutex());
      if (const auto u = find_user(app.db, *uid)) who = "<p class=\"muted\">حساب: " + html_escape(u->os("email").value_or(u->s("phone"))) + "</p>";
    }
    return html(res, 200, "ارتقاء حساب",
                "<h1>ارتقاء حساب کاربری</h1>" + who +
                    "<ul><li>پایه: ۱۰ گیگابایت، رایگان</li><li>حرفه ای: ۱۰۰ گیگابایت</li><li>سازمانی: ۱ ترابایت</li></ul>");
  }
  html(res, 404, "پیدا نشد", "<h1>صفحه پیدا نشد</h1>");
}

} // namespace

// Each handler is wrapped by guard, which turns a std::exception into a log line and a 500 page.
// The handlers hold app by reference, so it must outlive the server.
void register_site_routes(App &app, httplib::Server &srv) {
  const auto guard = [&app](auto fn) {
    return [&app, fn](const httplib::Request &req, httplib::Response &res) {
      try {
        fn(req, res);
      } catch (const std::exception &e) {
        app.log(std::string("error: ") + req.path + ": " + e.what());
        html(res, 500, "خطا", "<h1>خطای سرور</h1>");
      }
    };
  };
  srv.Get(R"(/drive/s/([A-Za-z0-9]+)/?)", guard([&app](const httplib::Request &req, httplib::Response &res) {
            public_page(app, req, res, req.matches[1]);
          }));
  srv.Post(R"(/drive/s/([A-Za-z0-9]+)/?)", guard([&app](const httplib::Request &req, httplib::Response &res) {
             public_page(app, req, res, req.matches[1]);
           }));
  srv.Get(R"(/drive/s/([A-Za-z0-9]+)/download)", guard([&app](const httplib::Request &req, httplib::Response &res) {
            public_download(app, req, res, req.matches[1]);
          }));
  // The code is consumed when the link is opened, so opening it a second time gives the 404 page.
  srv.Get("/email/verify", guard([&app](const httplib::Request &req, httplib::Response &res) {
            const auto code = take_user_code(app, req.get_param_value("token"), "verify_email", true);
            if (!code) return html(res, 404, "تایید ایمیل", "<h1>لینک تایید معتبر نیست یا منقضی شده است.</h1>");
            std::lock_guard lock(app.db.mutex());
            app.db.exec("UPDATE users SET email_verified_at = ?, updated_at = ? WHERE id = ?",
                        {iso_now(), iso_now(), code->i("user_id")});
            html(res, 200, "تایید ایمیل", "<h1>ایمیل شما تایید شد.</h1><p>اکنون می توانید وارد شوید.</p>");
          }));
  const auto reset = guard([&app](const httplib::Request &req, httplib::Response &res) { password_reset_page(app, req, res); });
  srv.Get("/password/reset", reset);
  srv.Post("/password/reset", reset);
  srv.Get(R"(/pages/(terms|privacy|contact))", guard([](const httplib::Request &req, httplib::Response &res) {
            const std::string page = req.matches[1];
            // The last case needs no test of its own, as the route pattern lets through just these
            // three names.
            const auto title = page == "terms" ? "قوانین و مقررات" : page == "privacy" ? "حریم خصوصی" : "تماس با ما";
            html(res, 200, title, std::string("<h1>") + title +
                                      "</h1><p class=\"muted\">این صفحه را سرور محلی توسعه ابرینک نشان می دهد.</p>");
          }));
  // Runs once at registration and outside guard, so an unreadable package or a failed write throws
  // to the caller instead of becoming an error page. The handler below keeps its own copy of the
  // result.
  const auto installer = prepare_published_installer(app);
  if (installer)
    app.log("update " + *app.opt.publish_update + " published in /update.json with /updates/" + installer->name +
            " (sha256 " + installer->sha256 + ")");
  // httplib takes the first matching handler in order of registration, so this catch-all must stay
  // after the other GET routes here. The lookahead leaves addresses under /api/ to others.
  srv.Get(R"(/(?!api/).*)", guard([&app, installer](const httplib::Request &req, httplib::Response &res) {
            account_site(app, installer, req, res);
          }));
}

} // namespace devserver
