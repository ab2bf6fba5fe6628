// A real abrinak-devserver process per test, and a small test runner.
#pragma once

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using json = nlohmann::ordered_json;

// ---- runner ----
struct TestCase {
  std::string suite;
  std::string name;
  std::function<void()> body;
};
std::vector<TestCase> &test_registry();
// Constructing one is the registration, so a static object adds its case before main starts.
struct TestRegistrar {
  TestRegistrar(const char *suite, const char *name, std::function<void()> body) {
    test_registry().push_back({suite, name, std::move(body)});
  }
};
// Pasting with ## does not expand its arguments. The second macro expands them first and then
// hands them on.
#define SERVER_TEST_CAT2(a, b) a##b
#define SERVER_TEST_CAT(a, b) SERVER_TEST_CAT2(a, b)
// Declares the test function, registers it, and ends with the head of its definition, so the
// braces after the macro become the body. SERVER_TEST(files, list) makes test_list and reg_list.
// The suite is not part of those names, so a test name can be used once per source file, even
// across suites.
#define SERVER_TEST(suite, name)                                                                                    \
  static void SERVER_TEST_CAT(test_, name)();                                                                       \
  static TestRegistrar SERVER_TEST_CAT(reg_, name)(#suite, #name, SERVER_TEST_CAT(test_, name));                    \
  static void SERVER_TEST_CAT(test_, name)()

// Derives from std::exception so that the handler in main catches it and prints the message. The
// object owns its text, which keeps the pointer from what() valid while it lives.
struct CheckFailed : std::exception {
  explicit CheckFailed(std::string m) : msg(std::move(m)) {}
  const char *what() const noexcept override { return msg.c_str(); }
  std::string msg;
};
void note_failure(const std::string &where, const std::string &what);

// Gives "got [404] expected [200]" for 404 and 200. If either type can't be streamed the result is
// empty, so CHECK_EQ also compiles for types that offer only ==.
template <typename A, typename B> std::string describe(const A &a, const B &b) {
  std::ostringstream s;
  if constexpr (requires(std::ostream &o) { o << a << b; }) s << "got [" << a << "] expected [" << b << "]";
  return s.str();
}

// Has to be a macro, since the file and line must be those of the check that uses it.
#define SERVER_WHERE (std::string(__FILE__) + ":" + std::to_string(__LINE__))
// CHECK records and goes on; REQUIRE ends the test case.
#define CHECK(cond)                                                                                                 \
  do {                                                                                                              \
    if (!(cond)) note_failure(SERVER_WHERE, #cond);                                                                 \
  } while (0)
// Each argument is evaluated once and kept, so the values printed are the ones compared, even when
// an argument is a request. The loop form makes the macro a single statement that fits after an
// if.
#define CHECK_EQ(a, b)                                                                                              \
  do {                                                                                                              \
    const auto va_ = (a);                                                                                           \
    const auto vb_ = (b);                                                                                           \
    if (!(va_ == vb_)) note_failure(SERVER_WHERE, std::string(#a " == " #b " ") + describe(va_, vb_));              \
  } while (0)
// Throwing also leaves helper functions such as login. On a thread started by a test it would end
// the program, as nothing catches it there.
#define REQUIRE(cond)                                                                                               \
  do {                                                                                                              \
    if (!(cond)) throw CheckFailed(SERVER_WHERE + ": " + #cond);                                                    \
  } while (0)

// ---- server ----
struct Reply {
  int status = 0;
  // Discarded when the response was not JSON; raw then still has the text.
  json body;
  httplib::Headers headers;
  std::string raw;
  // Names are matched without regard to case, as the library's header map does. A missing header
  // and an empty one both give "".
  [[nodiscard]] std::string header(const std::string &k) const {
    const auto it = headers.find(k);
    return it == headers.end() ? "" : it->second;
  }
};

// Under the sanitizers the resident size holds shadow memory and freed blocks kept
// back on purpose: bounds on the server's memory are checked in the plain build only.
#ifdef ABRINAK_SANITIZE
inline constexpr bool kMemoryBoundsChecked = false;
#else
// A constant instead of a macro test at each use keeps the memory checks compiling in both builds.
inline constexpr bool kMemoryBoundsChecked = true;
#endif

class TestServer {
public:
  // Extra arguments go after the fixed ones on the server's command line.
  explicit TestServer(std::vector<std::string> extra_args = {});
  ~TestServer();
  TestServer(const TestServer &) = delete;
  TestServer &operator=(const TestServer &) = delete;

  // Stops the server with the signal (SIGKILL: as a crash would) and starts it again on the same data.
  void restart(int signal = SIGTERM);
  void stop(int signal);

  [[nodiscard]] int port() const { return port_; }
  [[nodiscard]] pid_t pid() const { return pid_; }
  [[nodiscard]] const std::string &data_dir() const { return data_dir_; }
  // Makes a new client for each call, so requests share no connection. Reads and writes time out
  // after 30 seconds.
  [[nodiscard]] httplib::Client client() const;
  // Everything the server wrote to its console (codes, links) so far.
  [[nodiscard]] std::string console() const;
  // Highest resident size so far in KiB, or -1 if the kernel's status file has no such line.
  [[nodiscard]] long peak_rss_kib() const;

  Reply get(const std::string &path, const std::string &token = "") const;
  Reply send(const std::string &method, const std::string &path, const json &body, const std::string &token = "") const;
  Reply post(const std::string &path, const json &body, const std::string &token = "") const {
    return send("POST", path, body, token);
  }
  // One request with Connection: close from another local address (127.0.0.2 and so on), as
  // another machine would send it; the answer's head and body as they came.
  Reply send_from(const std::string &source, const std::string &method, const std::string &path,
                  const std::string &body, const std::string &content_type) const;
  std::string login(const std::string &email, const std::string &password) const;
  // A fresh account (registered through the API) with its token and user id.
  std::pair<std::string, int64_t> new_account(const std::string &email, const std::string &phone) const;
  json upload(const std::string &token, const std::string &name, const std::string &bytes,
              const std::string &parent_id = "") const;

  static constexpr const char *kDemoEmail = "demo@abrinak.test";
  static constexpr const char *kDemoPassword = "demo-pass-1234";
  // Passed to the server when it starts, so tests know the code without reading it from the
  // console.
  static constexpr const char *kOtp = "246810";

private:
  void start();
  std::vector<std::string> extra_args_;
  std::string data_dir_;
  std::string console_path_;
  pid_t pid_ = -1;
  int port_ = 0;
};

std::string api(const std::string &path);
httplib::Headers bearer(const std::string &token);
// Deterministic bytes for content checks without keeping the content around.
void pattern_fill(uint64_t offset, char *out, size_t n);
// Slices fit together: pattern(0, 10) followed by pattern(10, 6) equals pattern(0, 16).
std::string pattern(uint64_t offset, size_t n);
