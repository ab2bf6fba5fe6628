/*
 * Runs the server's test cases against a real server process and reports each result. main()
 * stores the path of the server binary and then runs the registered cases of one suite; a
 * TestServer built before that would have nothing to start. Each TestServer forks a server on its
 * own temporary folder, learns its port from a file and talks HTTP to it over loopback. A case
 * fails through the shared failure counter, which checks and a server that will not stop both
 * raise, or through an exception that leaves its body.
 */
#include "fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {
std::string g_server_binary;
// Set to zero by main() before each case. It is a plain int, so failures must not be noted from
// several threads at once.
int g_failures_in_case = 0;
} // namespace

// The list is created on the first call, so cases can be registered during static initialization
// whatever order the source files are initialized in.
std::vector<TestCase> &test_registry() {
  static std::vector<TestCase> r;
  return r;
}

void note_failure(const std::string &where, const std::string &what) {
  ++g_failures_in_case;
  std::cerr << "  check failed at " << where << ": " << what << "\n";
}

std::string api(const std::string &path) { return "/api/v1" + path; }

httplib::Headers bearer(const std::string &token) {
  // An empty token sends no header at all, which is how a test makes a request without signing in.
  if (token.empty()) return {};
  return {{"Authorization", "Bearer " + token}};
}

// Each byte depends on its absolute offset alone, so any part of a large file can be made or
// checked without the rest. The number of the 8-byte block is mixed into 64 bits, and the position
// in the block picks the byte. Offset 10 is block 1, byte 2, a shift of 16 bits, whether the call
// starts at 0 or at 10.
void pattern_fill(uint64_t offset, char *out, size_t n) {
  for (size_t k = 0; k < n; ++k) {
    uint64_t x = (offset + k) / 8 + 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    x ^= x >> 31;
    out[k] = static_cast<char>(x >> (((offset + k) % 8) * 8));
  }
}

std::string pattern(uint64_t offset, size_t n) {
  std::string s(n, '\0');
  pattern_fill(offset, s.data(), n);
  return s;
}

TestServer::TestServer(std::vector<std::string> extra_args) : extra_args_(std::move(extra_args)) {
  // mkdtemp() writes the chosen name over the X letters, so this has to be a writable array.
  char tmpl[] = "/tmp/abrinak-server-test-XXXXXX";
  data_dir_ = mkdtemp(tmpl);
  console_path_ = data_dir_ + "/console.log";
  start();
}

void TestServer::start() {
  const auto port_file = data_dir_ + "/port";
  // On a restart the old file would end the wait below at once and give the port of the server
  // that has stopped.
  std::filesystem::remove(port_file);
  // Port 0 lets the system pick a free port, so tests can run side by side. The data folder stays
  // the same across restarts, and so does what the server stored there.
  std::vector<std::string> args = {g_server_binary, "--data", data_dir_ + "/data", "--port", "0", "--port-file",
                                   port_file,       "--otp-code", kOtp};
  args.insert(args.end(), extra_args_.begin(), extra_args_.end());
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ == 0) {
    // Dies with the test, so a crashed test leaves no server holding ctest's pipe.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The death signal covers a parent that dies after prctl(). If it died between fork() and that
    // call, the parent id has already changed, and the child leaves here.
    if (getppid() != parent) _exit(127);
    const auto out = data_dir_ + "/stdout.log";
    // Opened for appending, so console() still returns the output from before a restart.
    if (!freopen(out.c_str(), "a", stdout) || !freopen(console_path_.c_str(), "a", stderr)) _exit(126);
    std::vector<char *> argv;
    for (auto &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached when execv() fails. _exit() skips the exit handlers and the buffered output copied
    // from the parent.
    _exit(127);
  }
  // Waits up to 200 times 50 ms, about 10 seconds. If the file does not appear or holds no number,
  // the port is 0 and the check below throws with the server's console output.
  for (int k = 0; k < 200 && !std::filesystem::exists(port_file); ++k)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::ifstream in(port_file);
  port_ = 0;
  in >> port_;
  if (port_ <= 0) throw CheckFailed("server did not start: " + console());
}

void TestServer::stop(int signal) {
  // Makes a second stop harmless. It also keeps -1 away from kill(), which would signal every
  // process the user may signal.
  if (pid_ <= 0) return;
  kill(pid_, signal);
  int status = 0;
  for (int k = 0; k < 100; ++k) {
    // Polls without blocking for about 5 seconds; the successful call also reaps the child.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::cerr << "  server did not stop on signal " << signal << "\n";
  // SIGKILL cannot be caught, so the blocking wait after it ends. Having needed it counts as a
  // failure of the running case.
  kill(pid_, SIGKILL);
  waitpid(pid_, &status, 0);
  pid_ = -1;
  ++g_failures_in_case;
}

// The server may get another port, so a client made before the restart must not be used after it.
void TestServer::restart(int signal) {
  stop(signal);
  start();
}

TestServer::~TestServer() {
  stop(SIGTERM);
  // With an error code the removal reports trouble without throwing, which a destructor must not
  // do.
  std::error_code ec;
  std::filesystem::remove_all(data_dir_, ec);
}

httplib::Client TestServer::client() const {
  httplib::Client c("127.0.0.1", port_);
  c.set_read_timeout(30, 0);
  c.set_write_timeout(30, 0);
  return c;
}

std::string TestServer::console() const {
  std::ifstream in(console_path_);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

long TestServer::peak_rss_kib() const {
  std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

namespace {
Reply to_reply(const httplib::Result &r) {
  Reply out;
  if (!r) throw CheckFailed("request failed: " + httplib::to_string(r.error()));
  out.status = r->status;
  out.headers = r->headers;
  out.raw = r->body;
  // Parsing does not throw on a body that is not JSON but yields a discarded value; the text
  // itself stays in `raw`.
  out.body = json::parse(r->body, nullptr, false);
  return out;
}
} // namespace

Reply TestServer::get(const std::string &path, const std::string &token) const {
  auto c = client();
  return to_reply(c.Get(path, bearer(token)));
}

Reply TestServer::send(const std::string &method, const std::string &path, const json &body,
                       const std::string &token) const {
  auto c = client();
  const auto text = body.dump();
  if (method == "POST") return to_reply(c.Post(path, bearer(token), text, "application/json"));
  if (method == "PUT") return to_reply(c.Put(path, bearer(token), text, "application/json"));
  if (method == "DELETE") return to_reply(c.Delete(path, bearer(token), text, "application/json"));
  throw CheckFailed("unknown method " + method);
}

Reply TestServer::send_from(const std::string &source, const std::string &method, const std::string &path,
                            const std::string &body, const std::string &content_type) const {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in from{};
  from.sin_family = AF_INET;
  ::inet_pton(AF_INET, source.c_str(), &from.sin_addr);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port_));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr *>(&from), sizeof from) != 0 ||
      ::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
    ::close(fd);
    throw CheckFailed("cannot connect from " + source);
  }
  const std::string request = method + " " + path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Type: " +
                              content_type + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  (void)::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string answer;
  char buf[65536];
  for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) answer.append(buf, static_cast<size_t>(n));
  ::close(fd);
  Reply out;
  const auto end = answer.find("\r\n\r\n");
  if (answer.compare(0, 5, "HTTP/") != 0 || end == std::string::npos) throw CheckFailed("no answer from the server");
  // "HTTP/1.1 " is 9 characters long, so the status code starts at index 9.
  out.status = std::atoi(answer.c_str() + 9);
  std::istringstream head(answer.substr(0, end));
  std::string line;
  std::getline(head, line);
  while (std::getline(head, line)) {
    // getline() splits at the line feed and leaves the carriage return of each header line behind.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto colon = line.find(':');
    if (colon != std::string::npos) out.headers.emplace(line.substr(0, colon), line.substr(line.find_first_not_of(' ', colon + 1)));
  }
  out.raw = answer.substr(end + 4);
  out.body = json::parse(out.raw, nullptr, false);
  return out;
}

std::string TestServer::login(const std::string &email, const std::string &password) const {
  const auto r = post(api("/auth/login"), {{"email", email}, {"password", password}, {"token_name", "tests"}});
  REQUIRE(r.status == 200);
  return r.body["bootstrapData"]["user"]["access_token"].get<std::string>();
}

// Accounts share one fixed password, so a case can sign in again through login(). The returned
// token is usable at once.
std::pair<std::string, int64_t> TestServer::new_account(const std::string &email, const std::string &phone) const {
  const auto r = post(api("/auth/register"), {{"email", email},
                                              {"phone", phone},
                                              {"password", "secret-pass-1"},
                                              {"password_confirmation", "secret-pass-1"},
                                              {"token_name", "tests"}});
  if (r.status != 200) throw CheckFailed("register failed: " + r.raw);
  const auto &user = r.body["bootstrapData"]["user"];
  return {user["access_token"].get<std::string>(), user["id"].get<int64_t>()};
}

json TestServer::upload(const std::string &token, const std::string &name, const std::string &bytes,
                        const std::string &parent_id) const {
  auto c = client();
  httplib::MultipartFormDataItems items = {{"parentId", parent_id, "", ""},
                                           {"uploadType", "corvala", "", ""},
                                           {"file", bytes, name, "application/octet-stream"}};
  const auto r = to_reply(c.Post(api("/uploads"), bearer(token), items));
  if (r.status != 200) throw CheckFailed("upload failed: " + r.raw);
  return r.body["fileEntry"];
}

int main(int argc, char **argv) {
  if (argc < 3) {
    std::cerr << "usage: server_tests SUITE PATH-TO-abrinak-devserver [TEST]\n";
    return 2;
  }
  const std::string suite = argv[1];
  g_server_binary = argv[2];
  const std::string only = argc > 3 ? argv[3] : "";
  // Writing to a server that has gone then returns an error instead of ending the whole test run.
  std::signal(SIGPIPE, SIG_IGN);
  int passed = 0, failed = 0;
  for (const auto &t : test_registry()) {
    if (t.suite != suite || (!only.empty() && t.name != only)) continue;
    g_failures_in_case = 0;
    try {
      t.body();
    } catch (const std::exception &e) {
      // An exception ends its own case and the loop goes on. Unwinding destroys a TestServer local
      // to the case, so its server is stopped before the next one starts.
      std::cerr << "  stopped: " << e.what() << "\n";
      ++g_failures_in_case;
    }
    std::cout << (g_failures_in_case ? "[FAIL] " : "[ OK ] ") << suite << "." << t.name << std::endl;
    (g_failures_in_case ? failed : passed)++;
  }
  std::cout << passed << " passed, " << failed << " failed" << std::endl;
  // A run in which nothing passed is a failure too, so a mistyped suite or test name does not look
  // like success.
  return failed == 0 && passed > 0 ? 0 : 1;
}
