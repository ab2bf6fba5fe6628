// The server's shared state and its small router over cpp-httplib.
#pragma once

#include "db.h"
#include "entry_json.h"
#include "options.h"
#include "throttle.h"
#include "util.h"

#include <httplib.h>

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace devserver {

// A failure answered with the error body {"message", "errors"}.
struct HttpError : std::exception {
  HttpError(int s, std::string m, json e = json::object()) : status(s), message(std::move(m)), errors(std::move(e)) {}
  const char *what() const noexcept override { return message.c_str(); }
  int status;
  std::string message;
  json errors;
  int64_t retry_after = 0; // seconds, sent as Retry-After when set
};

// 429 for an attempt made before the throttle allows it.
[[noreturn]] void too_many_attempts(int64_t seconds);

[[noreturn]] void fail(int status, const std::string &message);

// Collects field errors and answers 422 with all of them.
class Validator {
public:
  void add(const std::string &field, const std::string &message);
  [[nodiscard]] bool has(const std::string &field) const { return errors_.contains(field); }
  void check() const;

private:
  json errors_ = json::object();
  std::string first_;
};

struct Ctx {
  Ctx(const httplib::Request &rq, httplib::Response &rs) : req(rq), res(rs) {}
  const httplib::Request &req;
  httplib::Response &res;
  std::smatch m;
  json body = json::object();
  std::optional<int64_t> user_id;
  int status = 200;
  // A handler that wrote its answer's JSON text itself leaves it here (and returns null).
  std::optional<std::string> json_text;

  // A body value, or the query parameter of that name.
  [[nodiscard]] const json &field(const std::string &key) const;
  [[nodiscard]] std::string text(const std::string &key) const;
  [[nodiscard]] bool has_query(const std::string &key) const { return req.has_param(key.c_str()); }
  [[nodiscard]] std::string query(const std::string &key) const { return req.get_param_value(key.c_str()); }
  // The id in the path; one too large for 64 bits names nothing that exists.
  [[nodiscard]] int64_t id_at(size_t group) const;
  int64_t user() const;
};

using JsonHandler = std::function<json(Ctx &)>;
using RawHandler = std::function<void(Ctx &)>;

class App {
public:
  explicit App(Options o);

  Options opt;
  std::filesystem::path data_dir;
  std::filesystem::path files_dir;
  std::filesystem::path tmp_dir;
  Db db;
  IdLists listings;
  EntryTexts entry_texts;
  Throttles throttles;
  // Key of the signed unlock keys of password-protected public pages; new at every start.
  std::string page_secret;
  std::string base_url;

  // JSON endpoints under /api/<version>/ (the database lock is held while they run).
  void route(const std::string &method, const std::string &pattern, JsonHandler h);
  // JSON endpoints that only read: they run side by side on read-only connections, unlocked.
  void read_route(const std::string &method, const std::string &pattern, JsonHandler h);
  // Endpoints that write the response themselves (file content) and lock the database briefly.
  void raw(const std::string &method, const std::string &pattern, RawHandler h);
  void install(httplib::Server &srv);

  // The user of the bearer token (or, where allowed, of the "accessToken" query parameter).
  std::optional<int64_t> authenticate(const httplib::Request &req, bool allow_query_token);

  void log(const std::string &line);

  std::filesystem::path blob_path(const std::string &file_name) const { return files_dir / file_name; }

  // --drop-after-bytes: each stored file is cut short once.
  bool take_drop(const std::string &file_name);

private:
  struct Route {
    std::string method;
    std::regex pattern;
    JsonHandler json_handler;
    RawHandler raw_handler;
    bool read_only = false;
    // The pattern's text up to its first special character, and whether that is all of it:
    // most paths are told apart by these alone, without running the (slow) expression.
    std::string literal;
    bool plain = false;
  };
  void add(Route r, const std::string &pattern);
  void dispatch(const httplib::Request &req, httplib::Response &res);

  std::vector<Route> routes_;
  std::mutex log_mutex_;
  std::mutex drop_mutex_;
  std::set<std::string> dropped_;
};

// Largest body of a request other than an upload (JSON, forms).
constexpr uint64_t kMaxRequestBody = 4ull << 20;
bool is_upload_path(const std::string &path);

void write_json(httplib::Response &res, int status, const json &body);
void write_json_text(httplib::Response &res, int status, std::string text);
void write_error(httplib::Response &res, const HttpError &e);

void register_auth_routes(App &app);
void register_entry_routes(App &app);
void register_sharing_routes(App &app);
void register_file_routes(App &app, httplib::Server &srv);
void register_misc_routes(App &app);
void register_site_routes(App &app, httplib::Server &srv);

} // namespace devserver
