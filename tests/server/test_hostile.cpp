// Requests meant to hurt: huge or malformed input, partial failures, odd ranges and ids.
// Each case checks the answer and that the server still answers the next request.
#include "fixture.h"

#include <atomic>
#include <filesystem>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

std::string id_text(const json &e) { return std::to_string(e["id"].get<int64_t>()); }

// The server is still up and answering.
bool alive(const TestServer &s) {
  auto c = s.client();
  c.set_read_timeout(5, 0);
  const auto r = c.Get(api("/remote-config/mobile"));
  return r && r->status == 200;
}

// A raw connection for requests a well-behaved client library would not send.
class RawConnection {
public:
  explicit RawConnection(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) throw CheckFailed("connect failed");
  }
  ~RawConnection() { ::close(fd_); }
  [[nodiscard]] int fd() const { return fd_; }
  RawConnection(const RawConnection &) = delete;
  RawConnection &operator=(const RawConnection &) = delete;
  // Sends what it can; the server may close early, which is fine.
  void send(const std::string &text) const {
    size_t off = 0;
    while (off < text.size()) {
      const auto n = ::send(fd_, text.data() + off, text.size() - off, MSG_NOSIGNAL);
      if (n <= 0) return;
      off += static_cast<size_t>(n);
    }
  }
  // Everything received until the server closes or `seconds` pass.
  [[nodiscard]] std::string receive(int seconds) const {
    std::string out;
    char buf[65536];
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      pollfd p{fd_, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
      const auto n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
    }
    return out;
  }

private:
  int fd_ = -1;
};

int status_of(const std::string &answer) {
  if (answer.size() < 12 || answer.compare(0, 5, "HTTP/") != 0) return 0;
  return std::atoi(answer.c_str() + 9);
}

} // namespace

SERVER_TEST(hostile, long_date_texts_are_refused_not_fatal) {
  TestServer s;
  const auto token = s.login(TestServer::kDemoEmail, TestServer::kDemoPassword);
  const auto folder = s.post(api("/folders"), {{"name", "Dated"}}, token).body["folder"];
  const auto path = api("/file-entries/" + id_text(folder) + "/shareable-link");
  REQUIRE(s.post(path, json::object(), token).status == 200);
  for (const std::string &date : {std::string(40000, ' '), "2030-01-01" + std::string(40000, ' '),
                                 "2030-01-01T10:00:00." + std::string(40000, '1'), std::string("2030-13-01")}) {
    CHECK_EQ(s.send("PUT", path, {{"expiresAt", date}}, token).status, 422);
    REQUIRE(alive(s));
  }
  // The usual forms still read, offsets included.
  const std::vector<std::pair<std::string, std::string>> good = {
      {"2030-01-02", "2030-01-02T00:00:00.000Z"},
      {"2030-01-02T03:04:05Z", "2030-01-02T03:04:05.000Z"},
      {"2030-01-02T03:04:05.5+03:30", "2030-01-01T23:34:05.500Z"},
      {"2030-01-02 03:04", "2030-01-02T03:04:00.000Z"},
  };
  for (const auto &[in, out] : good)
    CHECK_EQ(s.send("PUT", path, {{"expiresAt", in}}, token).body["link"]["expires_at"], out);
}

SERVER_TEST(hostile, oversized_bodies_and_heads_are_refused_early) {
  TestServer s;
  const auto token = s.login(TestServer::kDemoEmail, TestServer::kDemoPassword);
  const std::string folders = "POST " + api("/folders") + " HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n";
  // A big JSON body is refused from its announced length, with or without a token, before it is read.
  for (const std::string &auth : {std::string(), "Authorization: Bearer " + token + "\r\n"}) {
    RawConnection c(s.port());
    // What follows the head reads like a request of its own; it is body all the same.
    c.send(folders + auth + "Content-Length: 1073741824\r\n\r\nGET " + api("/remote-config/mobile") +
           " HTTP/1.1\r\nHost: x\r\n\r\n");
    // One answer, and the connection ends: the rest of the body is no next request.
    const auto answer = c.receive(5);
    CHECK_EQ(status_of(answer), 413);
    CHECK_EQ(answer.find("HTTP/1.1", 1), std::string::npos);
  }
  {
    auto c = s.client();
    const auto r = c.Post(api("/folders"), bearer(token), "{\"name\":\"" + std::string(5 << 20, 'a') + "\"}",
                          "application/json");
    CHECK(!r || r->status == 413);
  }
  {
    RawConnection c(s.port());
    c.send(folders + "Transfer-Encoding: chunked\r\n\r\n5\r\n{\"a\":\r\n");
    const auto answer = c.receive(5);
    CHECK_EQ(status_of(answer), 411);
    CHECK_EQ(answer.find("HTTP/1.1", 1), std::string::npos);
  }
  // Too many header lines, or one huge line: refused without reading on.
  std::string many;
  for (int k = 0; k < 1000; ++k) many += "X-Filler-" + std::to_string(k) + ": 1\r\n";
  for (const std::string &extra : {many, "X-Big: " + std::string(100 << 10, 'b') + "\r\n"}) {
    RawConnection c(s.port());
    c.send("GET " + api("/remote-config/mobile") + " HTTP/1.1\r\nHost: x\r\n" + extra + "\r\n");
    CHECK_EQ(status_of(c.receive(5)), 431);
  }
  // A million header lines sent as fast as possible: the server stops reading and stays small.
  {
    RawConnection c(s.port());
    std::string block;
    for (int k = 0; k < 10000; ++k) block += "X-A: 1\r\n";
    c.send("GET / HTTP/1.1\r\nHost: x\r\n");
    for (int k = 0; k < 100; ++k) c.send(block);
    CHECK_EQ(status_of(c.receive(5)), 431);
  }
  CHECK(!kMemoryBoundsChecked || s.peak_rss_kib() < 200 * 1024);
  // Deep nesting in a body and a long path: parsed and matched without recursion that could overflow.
  {
    auto c = s.client();
    const auto deep = std::string(1500000, '[') + std::string(1500000, ']');
    const auto r = c.Post(api("/folders"), bearer(token), deep, "application/json");
    CHECK(r && r->status >= 400 && r->status < 500);
    const auto far = c.Get(api("/file-entries/download/" + std::string(8000, 'a')), bearer(token));
    CHECK(far && far->status >= 400 && far->status < 500);
  }
  // Ordinary requests go on working, a form of the usual size included.
  CHECK(alive(s));
  CHECK_EQ(s.post(api("/folders"), {{"name", std::string(200, 'n')}}, token).status, 200);
}

SERVER_TEST(concurrency, fifty_clients_are_served_beside_stalled_ones) {
  TestServer s;
  const auto token = s.login(TestServer::kDemoEmail, TestServer::kDemoPassword);
  // Connections that started a request and went quiet, and ones kept alive doing nothing.
  std::vector<std::unique_ptr<RawConnection>> stalled;
  for (int k = 0; k < 40; ++k) {
    stalled.push_back(std::make_unique<RawConnection>(s.port()));
    stalled.back()->send("GET " + api("/drive/file-entries") + " HTTP/1.1\r\nHost: x\r\n");
  }
  std::atomic<int> served{0}, failed{0};
  std::vector<std::thread> clients;
  for (int k = 0; k < 50; ++k) {
    clients.emplace_back([&] {
      auto c = s.client();
      c.set_keep_alive(true);
      c.set_read_timeout(5, 0);
      for (int n = 0; n < 4; ++n) {
        const auto r = c.Get(api("/drive/file-entries?perPage=10"), bearer(token));
        (r && r->status == 200 ? served : failed)++;
      }
    });
  }
  for (auto &t : clients) t.join();
  CHECK_EQ(failed.load(), 0);
  CHECK_EQ(served.load(), 200);
  // The quiet ones are told their request took too long, and then closed.
  CHECK_EQ(status_of(stalled.front()->receive(15)), 408);
}

SERVER_TEST(concurrency, idle_connections_are_closed) {
  TestServer s;
  RawConnection c(s.port());
  c.send("GET " + api("/remote-config/mobile") + " HTTP/1.1\r\nHost: x\r\n\r\n");
  const auto start = std::chrono::steady_clock::now();
  // The answer comes, then the server closes the idle connection well before the 20 s wait ends.
  CHECK_EQ(status_of(c.receive(20)), 200);
  CHECK(std::chrono::steady_clock::now() - start < std::chrono::seconds(8));
  // A head sent a byte at a time never completes: it is cut off although bytes keep coming.
  RawConnection slow(s.port());
  const std::string head = "GET " + api("/remote-config/mobile") + " HTTP/1.1\r\nHost: x\r\nX-Slow: " +
                           std::string(100, 's');
  std::string answer;
  for (size_t k = 0; k < head.size() && answer.empty(); ++k) {
    slow.send(head.substr(k, 1));
    answer = slow.receive(1);
  }
  CHECK_EQ(status_of(answer), 408);
}

SERVER_TEST(hostile, a_refused_request_changes_nothing) {
  TestServer s;
  const auto demo = s.login(TestServer::kDemoEmail, TestServer::kDemoPassword);
  const auto mine = s.upload(demo, "mine.txt", "mine");
  const auto [other, other_id] = s.new_account("other@abrinak.test", "09350000041");
  const auto folder = s.post(api("/folders"), {{"name", "Theirs"}}, other).body["folder"];
  const auto theirs = s.upload(other, "theirs.txt", "theirs", id_text(folder));
  REQUIRE(s.post(api("/file-entries/" + id_text(folder) + "/share"),
                 {{"emails", {TestServer::kDemoEmail}}, {"permissions", {{"view", true}}}}, other).status == 200);
  const auto state = [&] {
    return s.get(api("/drive/file-entries?perPage=100"), demo).raw +
           s.get(api("/drive/file-entries?deletedOnly=true"), demo).raw +
           s.get(api("/drive/file-entries?starredOnly=true"), demo).raw +
           s.get(api("/drive/file-entries?folderId=" + id_text(folder)), other).raw;
  };
  const auto blobs = [&] {
    return std::distance(std::filesystem::directory_iterator(s.data_dir() + "/data/files"),
                         std::filesystem::directory_iterator());
  };
  const auto trashed = s.get(api("/drive/file-entries?deletedOnly=true"), demo).body["data"].size();
  const auto before = state();
  const auto blobs_before = blobs();
  const json missing = 987654321;
  struct Case {
    std::string path;
    json body;
    int status;
  };
  const std::vector<Case> cases = {
      {"/file-entries/delete", {{"entryIds", {mine["id"], theirs["id"]}}}, 403},
      {"/file-entries/delete", {{"entryIds", {mine["id"], theirs["id"]}}, {"deleteForever", true}}, 403},
      {"/file-entries/duplicate", {{"entryIds", {mine["id"], missing}}}, 404},
      {"/file-entries/duplicate", {{"entryIds", {mine["id"], theirs["id"]}}}, 403},
      {"/file-entries/star", {{"entryIds", {mine["id"], missing}}}, 404},
      // A link refused for one bad field is not made with the others.
      {"/file-entries/" + id_text(mine) + "/shareable-link",
       {{"allowDownload", true}, {"password", "guess me"}, {"expiresAt", "not a date"}}, 422},
  };
  for (const auto &c : cases) {
    CHECK_EQ(s.post(api(c.path), c.body, demo).status, c.status);
    CHECK(state() == before);
    CHECK_EQ(blobs(), blobs_before);
  }
  // The same calls with reachable entries only go through.
  CHECK_EQ(s.post(api("/file-entries/duplicate"), {{"entryIds", {mine["id"]}}}, demo).status, 200);
  CHECK_EQ(blobs(), blobs_before + 1);
  CHECK_EQ(s.post(api("/file-entries/delete"), {{"entryIds", {mine["id"], folder["id"]}}}, demo).status, 200);
  CHECK_EQ(s.get(api("/drive/file-entries?deletedOnly=true"), demo).body["data"].size(), trashed + 1);
  CHECK_EQ(s.get(api("/drive/file-entries?sharedOnly=true"), demo).raw.find("Theirs"), std::string::npos);
}

SERVER_TEST(hostile, ranges_pages_and_ids_at_their_limits) {
  TestServer s;
  const auto token = s.login(TestServer::kDemoEmail, TestServer::kDemoPassword);
  const auto file = s.upload(token, "thousand.bin", pattern(0, 1000));
  const auto path = api("/file-entries/download/" + file["hash"].get<std::string>());
  struct Case {
    std::string range;
    int status;
    uint64_t from, length;
  };
  const std::vector<Case> cases = {
      {"bytes=990-5000", 206, 990, 10},     // the end is cut to the file
      {"bytes=0-1,5-9", 206, 0, 2},         // several ranges: the first one
      {"bytes=-5", 206, 995, 5},            // the last five bytes
      {"bytes=-5000", 206, 0, 1000},        // more than the file: all of it
      {"bytes=100-", 206, 100, 900},        // open end
      {"bytes=1000-1001", 416, 0, 0},       // starts past the end
      {"bytes=50-10", 416, 1, 0},           // backwards (refused while the head is read)
  };
  for (const auto &c : cases) {
    auto cl = s.client();
    const auto r = cl.Get(path, {{"Authorization", "Bearer " + token}, {"Range", c.range}});
    REQUIRE(r);
    CHECK_EQ(r->status, c.status);
    if (r->status != c.status) std::cerr << "    for " << c.range << "\n";
    if (c.status != 206) {
      if (c.from == 0) CHECK_EQ(r->get_header_value("Content-Range"), "bytes */1000");
      continue;
    }
    CHECK_EQ(r->get_header_value("Content-Length"), std::to_string(c.length));
    CHECK_EQ(r->get_header_value("Content-Range"),
             "bytes " + std::to_string(c.from) + "-" + std::to_string(c.from + c.length - 1) + "/1000");
    CHECK(r->body == pattern(c.from, static_cast<size_t>(c.length)));
  }
  // A Range header does not cut a JSON answer.
  auto cl = s.client();
  const auto listing = cl.Get(api("/drive/file-entries"), {{"Authorization", "Bearer " + token}, {"Range", "bytes=0-5"}});
  CHECK_EQ(listing->status, 200);
  CHECK(!json::parse(listing->body, nullptr, false).is_discarded());

  for (const char *page : {"100000000000000000", "99999999999999999999", "9223372036854775807"})
    CHECK_EQ(s.get(api("/drive/file-entries?perPage=1000&page=" + std::string(page)), token).status, 422);
  const std::string huge = "99999999999999999999999";
  CHECK_EQ(s.get(api("/file-entries/" + huge), token).status, 404);
  CHECK_EQ(s.send("PUT", api("/file-entries/" + huge), {{"name", "x"}}, token).status, 404);
  CHECK_EQ(s.post(api("/file-entries/" + huge + "/share"), {{"emails", {"a@b.test"}}}, token).status, 404);
  CHECK_EQ(s.post(api("/file-entries/delete"), json::parse(R"({"entryIds":[18446744073709551615]})"), token).status, 422);
  CHECK(alive(s));
}

SERVER_TEST(hostile, names_with_control_characters_are_refused) {
  TestServer s;
  const auto token = s.login(TestServer::kDemoEmail, TestServer::kDemoPassword);
  const auto ok = s.post(api("/folders"), {{"name", "Plain"}}, token).body["folder"];
  for (const std::string &name : {std::string("a\nb"), std::string("a\0b", 3), std::string("tab\there"),
                                 std::string("cr\r"), std::string("del\x7f"), std::string("c1\xc2\x85"),
                                 std::string("\n")}) {
    const auto made = s.post(api("/folders"), {{"name", name}}, token);
    CHECK_EQ(made.status, 422);
    CHECK(made.body["errors"]["name"].is_array());
    CHECK_EQ(s.send("PUT", api("/file-entries/" + id_text(ok)), {{"name", name}}, token).status, 422);
  }
  CHECK_EQ(s.get(api("/file-entries/" + id_text(ok)), token).status, 422); // still a folder named "Plain"
  CHECK_EQ(s.get(api("/drive/file-entries?query=Plain"), token).body["total"], 1);
  // Upload names too, raw bytes that are not UTF-8 included.
  for (const std::string &name : {std::string("bell\x07.txt"), std::string("bad\xff.txt")}) {
    auto c = s.client();
    httplib::MultipartFormDataItems items = {{"file", "x", name, "text/plain"}};
    const auto r = c.Post(api("/uploads"), bearer(token), items);
    REQUIRE(r);
    CHECK_EQ(r->status, 422);
  }
  // Persian names and emoji are fine.
  CHECK_EQ(s.post(api("/folders"), {{"name", "گزارش ۱۴۰۳ 📁"}}, token).status, 200);
}

SERVER_TEST(hostile, odd_uploads_get_one_clear_answer) {
  TestServer s;
  const auto token = s.login(TestServer::kDemoEmail, TestServer::kDemoPassword);
  const auto files_before = s.get(api("/drive/file-entries?perPage=100"), token).body["total"];
  const std::string b = "odd-upload-boundary";
  const auto part = [&](const std::string &name, const std::string &file, const std::string &content) {
    return "--" + b + "\r\nContent-Disposition: form-data; name=\"" + name + "\"" +
           (file.empty() ? "" : "; filename=\"" + file + "\"") + "\r\n\r\n" + content + "\r\n";
  };
  const auto request = [&](const std::string &body, size_t announced) {
    return "POST " + api("/uploads") + " HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + token +
           "\r\nContent-Type: multipart/form-data; boundary=" + b + "\r\nContent-Length: " +
           std::to_string(announced) + "\r\n\r\n" + body;
  };
  const auto count_answers = [](const std::string &text) {
    size_t n = 0;
    for (size_t at = text.find("HTTP/1.1 "); at != std::string::npos; at = text.find("HTTP/1.1 ", at + 1)) ++n;
    return n;
  };
  {
    // Two file parts: refused, nothing stored.
    const auto body = part("file", "one.txt", "1") + part("file", "two.txt", "2") + "--" + b + "--\r\n";
    RawConnection c(s.port());
    c.send(request(body, body.size()));
    const auto answer = c.receive(5);
    CHECK_EQ(status_of(answer), 422);
    CHECK_EQ(count_answers(answer), 1u);
  }
  {
    // The client goes away mid-body: one answer at most, and the server goes on.
    const auto body = part("parentId", "", "") + "--" + b + "\r\nContent-Disposition: form-data; name=\"file\"; "
                      "filename=\"cut.bin\"\r\n\r\n" + std::string(100 << 10, 'c');
    RawConnection c(s.port());
    c.send(request(body, body.size() + (1 << 20)));
    ::shutdown(c.fd(), SHUT_WR);
    const auto answer = c.receive(10);
    CHECK(count_answers(answer) <= 1);
  }
  {
    // A body that is not multipart at all ends with one 400.
    const std::string body = "this is not a multipart body";
    RawConnection c(s.port());
    c.send(request(body, body.size()));
    const auto answer = c.receive(5);
    CHECK_EQ(status_of(answer), 400);
    CHECK_EQ(count_answers(answer), 1u);
  }
  CHECK_EQ(s.get(api("/drive/file-entries?perPage=100"), token).body["total"], files_before);
  CHECK(std::filesystem::is_empty(s.data_dir() + "/data/tmp"));
  CHECK(alive(s));
}
