/*
 * Turns requests under /api/<version>/ into calls of registered handlers, and their results or
 * exceptions into JSON answers. install() hooks dispatch() into the HTTP library; dispatch()
 * parses the body into a Ctx, walks routes_ in order of registration and runs the first route
 * whose pattern and method both fit. Failures travel as a thrown HttpError, raised by fail(),
 * Validator::check() or the Ctx accessors, and are rendered by write_error() in one place. routes_
 * has no lock, so routes must be registered before requests are served.
 */
#include "app.h"

#include "connection.h"
#include "crypto.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <iostream>

namespace devserver {

void fail(int status, const std::string &message) { throw HttpError(status, message); }

void too_many_attempts(int64_t seconds) {
  HttpError e(429, too_many_attempts_message(seconds));
  e.retry_after = seconds;
  throw e;
}

// The first message doubles as the answer's main message. Adding "Required." and then "Too short."
// for "name" gives errors {"name": ["Required.", "Too short."]} and the message "Required.".
void Validator::add(const std::string &field, const std::string &message) {
  if (first_.empty()) first_ = message;
  errors_[field].push_back(message);
}

void Validator::check() const {
  if (!errors_.empty()) throw HttpError(422, first_, errors_);
}

// A missing key, or a body that is not an object, yields a shared static null, so the returned
// reference is valid either way. A reference into the body lasts only as long as that value does.
const json &Ctx::field(const std::string &key) const {
  static const json null_value;
  if (body.is_object()) {
    const auto it = body.find(key);
    if (it != body.end()) return *it;
  }
  return null_value;
}

// The integer 42 becomes "42"; a missing value, a boolean, a fraction or an array becomes "", so
// callers cannot tell these from an empty string.
std::string Ctx::text(const std::string &key) const {
  const auto &v = field(key);
  if (v.is_string()) return v.get<std::string>();
  if (v.is_number_integer()) return std::to_string(v.get<int64_t>());
  return "";
}

int64_t Ctx::id_at(size_t group) const {
  const auto text = m[group].str();
  int64_t id = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
  // The whole group must be a number: "12a" stops at the "a" and an empty group has no digits, so
  // both answer 404.
  if (ec != std::errc() || end != text.data() + text.size()) fail(404, "Not found.");
  return id;
}

// dispatch() lets requests without a valid token through; a handler that needs a login enforces it
// by calling this.
int64_t Ctx::user() const {
  if (!user_id) throw HttpError(401, "Unauthenticated.");
  return *user_id;
}

// Invalid UTF-8 in a string is replaced rather than making dump() throw, so one bad byte does not
// turn the whole answer into an error.
void write_json(httplib::Response &res, int status, const json &body) {
  res.status = status;
  // With the charset named, the HTTP library leaves the answer uncompressed: given a bare
  // "application/json" it picks Brotli at its highest quality for any client that
  // accepts it (Qt does), 30-60 ms for one page of a listing, where the whole answer
  // takes 1-2 ms and loopback carries the plain text at no cost.
  write_json_text(res, status, body.dump(-1, ' ', false, json::error_handler_t::replace));
}

void write_json_text(httplib::Response &res, int status, std::string text) {
  res.status = status;
  res.body = std::move(text);
  res.set_header("Content-Type", "application/json; charset=utf-8");
}

void write_error(httplib::Response &res, const HttpError &e) {
  json body = {{"message", e.message}};
  if (!e.errors.empty()) body["errors"] = e.errors;
  write_json(res, e.status, body);
  if (e.retry_after > 0) res.set_header("Retry-After", std::to_string(e.retry_after));
}

// Members are initialised in the order of their declaration, and each path here builds on the one
// before. The comma expression creates the data directory before the database file in it is
// opened.
App::App(Options o)
    : opt(std::move(o)), data_dir(std::filesystem::absolute(opt.data_dir)), files_dir(data_dir / "files"),
      tmp_dir(data_dir / "tmp"),
      db((std::filesystem::create_directories(data_dir), (data_dir / "drive.sqlite").string()), 64),
      page_secret(random_bytes(32)) {
  std::filesystem::create_directories(files_dir);
  std::filesystem::create_directories(tmp_dir);
  // Partial uploads of an earlier run are of no use.
  for (const auto &f : std::filesystem::directory_iterator(tmp_dir)) std::filesystem::remove_all(f.path());
}

// Splits off the fixed start that dispatch() compares first: "files/([0-9]+)" gives the literal
// "files/" and plain false, while "files" is all literal and plain.
void App::add(Route r, const std::string &pattern) {
  const auto special = pattern.find_first_of("\\^$.|?*+()[]{}");
  r.literal = pattern.substr(0, special);
  r.plain = special == std::string::npos;
  routes_.push_back(std::move(r));
}

void App::route(const std::string &method, const std::string &pattern, JsonHandler h) {
  add({method, std::regex(pattern), std::move(h), nullptr, false, {}, false}, pattern);
}

void App::read_route(const std::string &method, const std::string &pattern, JsonHandler h) {
  add({method, std::regex(pattern), std::move(h), nullptr, true, {}, false}, pattern);
}

// Raw handlers run without the database lock and without the JSON writing and timing steps; what
// they throw still becomes a JSON error.
void App::raw(const std::string &method, const std::string &pattern, RawHandler h) {
  add({method, std::regex(pattern), nullptr, std::move(h), false, {}, false}, pattern);
}

void App::log(const std::string &line) {
  std::lock_guard lock(log_mutex_);
  std::cerr << line << std::endl;
}

// insert() reports true only for a name not seen before, so each file name is granted one drop per
// run.
bool App::take_drop(const std::string &file_name) {
  if (!opt.drop_after_bytes) return false;
  std::lock_guard lock(drop_mutex_);
  return dropped_.insert(file_name).second;
}

// The scheme is matched in any case, and 7 is the length of "bearer ". The header wins over the
// query parameter. Tokens are looked up by their SHA-256 hash, and a revoked one counts as none.
std::optional<int64_t> App::authenticate(const httplib::Request &req, bool allow_query_token) {
  std::string token;
  const auto auth = req.get_header_value("Authorization");
  if (auth.size() > 7 && to_lower(auth.substr(0, 7)) == "bearer ") token = trim(auth.substr(7));
  if (token.empty() && allow_query_token && req.has_param("accessToken")) token = req.get_param_value("accessToken");
  if (token.empty()) return std::nullopt;
  const auto row = db.one("SELECT user_id FROM tokens WHERE token_hash = ? AND revoked_at IS NULL",
                          {sha256_hex(token)});
  if (!row) return std::nullopt;
  return row->i("user_id");
}

void App::dispatch(const httplib::Request &req, httplib::Response &res) {
  Ctx ctx(req, res);
  try {
    const std::string content_type = to_lower(req.get_header_value("Content-Type"));
    if (!req.body.empty() && content_type.find("json") != std::string::npos) {
      // With exceptions off, a syntax error gives a discarded value, which is answered with 400
      // instead of ending up as a 500.
      ctx.body = json::parse(req.body, nullptr, false);
      if (ctx.body.is_discarded()) fail(400, "Invalid JSON body.");
    } else if (content_type.find("application/x-www-form-urlencoded") != std::string::npos) {
      httplib::Params form;
      httplib::detail::parse_query_text(req.body, form);
      // Form values are stored as strings, and the last of a repeated key wins.
      for (const auto &[k, v] : form) ctx.body[k] = v;
    }
    // Clients without real PUT and DELETE send them as a POST that names the method.
    std::string method = req.method;
    if (method == "POST" && ctx.body.is_object() && ctx.body.contains("_method") && ctx.body["_method"].is_string()) {
      auto spoofed = ctx.body["_method"].get<std::string>();
      // toupper() is undefined for negative values, hence the cast to unsigned char.
      for (auto &c : spoofed) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (spoofed == "PUT" || spoofed == "DELETE" || spoofed == "PATCH") method = spoofed;
    }
    if (method == "HEAD") method = "GET";
    // PATCH and PUT share their routes, so handlers are registered under PUT only.
    if (method == "PATCH") method = "PUT";
    // The part after the version: "/api/v1/files/7" gives "files/7". The match kept in ctx.m
    // points into this string, so it must outlive the handler call.
    const std::string rest = req.matches[1].str();
    bool path_known = false;
    for (const auto &r : routes_) {
      // A cheap filter only: the expression still runs on what passes, since it also fills the
      // groups that id_at() reads.
      if (r.plain ? rest != r.literal : rest.compare(0, r.literal.size(), r.literal) != 0) continue;
      std::smatch m;
      if (!std::regex_match(rest, m, r.pattern)) continue;
      path_known = true;
      if (r.method != method) continue;
      ctx.m = m;
      if (r.raw_handler) {
        ctx.user_id = authenticate(req, true);
        r.raw_handler(ctx);
        return;
      }
      // A JSON answer is whole: a Range header does not cut it.
      const_cast<httplib::Request &>(req).ranges.clear();
      // Both guards are declared out here so that they last until the answer is written. A read
      // route opens its scope before authenticating; any other route authenticates first and then
      // takes the lock.
      std::optional<Db::ReadScope> reading;
      std::unique_lock<std::recursive_mutex> lock(db.mutex(), std::defer_lock);
      if (r.read_only) reading.emplace(db);
      ctx.user_id = authenticate(req, false);
      if (!r.read_only) {
        lock_waiting(db.mutex());
        // The mutex is already held here; adopting it makes the guard release it on return or on a
        // throw.
        lock = std::unique_lock<std::recursive_mutex>(db.mutex(), std::adopt_lock);
      }
      // Started after the lock is taken, so waiting for it is not counted; turning the result into
      // text is.
      const auto started = std::chrono::steady_clock::now();
      const json out = r.json_handler(ctx);
      if (ctx.json_text) write_json_text(res, ctx.status, std::move(*ctx.json_text));
      else write_json(res, ctx.status, out);
      // The handler's own time, for benchmarks that want the backend's share of a request.
      const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - started;
      char timing[64];
      std::snprintf(timing, sizeof timing, "app;dur=%.3f", took.count());
      res.set_header("Server-Timing", timing);
      return;
    }
    // Reached when no route fitted both: 405 if the path matched under another method, 404
    // otherwise.
    fail(path_known ? 405 : 404, path_known ? "Method not allowed." : "Not found.");
  } catch (const HttpError &e) {
    write_error(res, e);
  } catch (const std::exception &e) {
    // The detail goes to the log only; the client gets a general message.
    log(std::string("error: ") + req.method + " " + req.path + ": " + e.what());
    write_error(res, HttpError(500, "Server error."));
  }
}

bool is_upload_path(const std::string &path) {
  // "/api/<version>/uploads": the one address whose body is streamed, under its own limit.
  if (!starts_with(path, "/api/")) return false;
  const auto slash = path.find('/', 5);
  // For "/api/v1/uploads" the slash is at 7 and the rest equals "/uploads". "/api//uploads" fails
  // because its version is empty (slash at 5), and "/api/v1/uploads/3" because the comparison runs
  // to the end.
  return slash != std::string::npos && slash > 5 && path.compare(slash, std::string::npos, "/uploads") == 0;
}

void App::install(httplib::Server &srv) {
  // Every other body is read whole into memory before any handler (or authentication) runs:
  // refuse big ones from their announced length, and bodies without one.
  srv.set_pre_routing_handler([](const httplib::Request &req, httplib::Response &res) {
    if (is_upload_path(req.path)) return httplib::Server::HandlerResponse::Unhandled;
    const bool chunked = req.has_header("Transfer-Encoding");
    const auto length_text = req.get_header_value("Content-Length");
    uint64_t length = 0;
    // Nineteen digits always fit in 64 bits, so stoull() cannot overflow. A missing length passes
    // as 0; a malformed one such as "12x" is refused with 413, like one above kMaxRequestBody.
    const bool length_ok = length_text.size() <= 19 && length_text.find_first_not_of("0123456789") == std::string::npos;
    if (length_ok && !length_text.empty()) length = std::stoull(length_text);
    if (!chunked && length_ok && length <= kMaxRequestBody) return httplib::Server::HandlerResponse::Unhandled;
    // The unread body must not be taken for a next request on this connection.
    if (auto *strm = GuardedServer::current_stream()) strm->close_after_response();
    res.set_header("Connection", "close");
    write_error(res, chunked ? HttpError(411, "Length required.") : HttpError(413, "Request body too large."));
    return httplib::Server::HandlerResponse::Handled;
  });
  const std::string api = R"(/api/[^/]+/(.*))";
  // The handler keeps a pointer to this App, which must therefore outlive the server's use of it.
  const auto h = [this](const httplib::Request &req, httplib::Response &res) { dispatch(req, res); };
  srv.Get(api, h);
  srv.Post(api, h);
  srv.Put(api, h);
  srv.Delete(api, h);
  srv.Patch(api, h);
}

} // namespace devserver
