// Load on the local backend over loopback, in several modes (each prints its figures on its
// last line, `name=value` pairs):
//   mix    HOST PORT TOKEN FOLDER_ID PAGES SERVER_PID CLIENTS SECONDS HASH:SIZE...
//          N clients, each on its own keep-alive connection, list pages of a big folder and
//          download files (whole and by range); latency percentiles and the server's memory.
//   sweep  HOST PORT TOKEN FOLDER_ID PAGES SECONDS C1,C2,... [ROUNDS]
//          pages of 25 at each number of connections: requests per second (median of ROUNDS
//          rounds over all levels, 3 by default).
//   rw     HOST PORT TOKEN FOLDER_ID PAGES SECONDS READERS WRITERS WRITE_PARENT_ID [ROUNDS]
//          readers alone, then the same readers beside writers (folders, small uploads,
//          renames and deletions in a folder of their own): the readers' rate both times.
//   writes HOST PORT TOKEN FOLDER_ID PAGES ROUNDS WRITE_PARENT_ID
//          one client: the cost of each kind of write (p50), and of the big folder's next page
//          after a write elsewhere.
//   pages  HOST PORT TOKEN FOLDER_ID PAGES ROUNDS STATIC_25 STATIC_1000
//          a page of 25 and one of 1,000 entries beside the same bytes as static files.
// The modes other than `mix` speak HTTP/1.1 on plain sockets, so that the client's own cost
// stays small beside the server's.
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  const auto k = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
  return v[k];
}

// Reads one figure from the process's status file. The key includes its colon: for "VmRSS:   20480
// kB", stol skips the blanks, stops at the unit and returns 20480. The result is -1 when the file
// cannot be read or has no such line, as after the process has ended.
long rss_kib(int pid, const char *key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  const std::string k = key;
  while (std::getline(in, line))
    if (line.rfind(k, 0) == 0) return std::stol(line.substr(k.size()));
  return -1;
}

// ---- a small keep-alive HTTP/1.1 client on a plain socket ----
struct Answer {
  int status = 0;
  std::string body;
  double server_ms = -1; // Server-Timing app;dur, when sent
};

class Conn {
public:
  Conn(std::string host, int port) : host_(std::move(host)), port_(port) {}
  ~Conn() { close(); }
  Conn(const Conn &) = delete;
  Conn &operator=(const Conn &) = delete;

  // Sends one request (the head is made here) and reads the whole answer; reconnects once
  // when a kept-alive connection was closed by the server.
  bool request(const std::string &method, const std::string &target, const std::string &token, Answer &out,
               const std::string &body = {}, const std::string &content_type = {}) {
    std::string head = method + " " + target + " HTTP/1.1\r\nHost: " + host_ + "\r\nAccept: application/json\r\n";
    if (!token.empty()) head += "Authorization: Bearer " + token + "\r\n";
    if (!content_type.empty()) head += "Content-Type: " + content_type + "\r\n";
    if (!body.empty() || method == "POST") head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    head += "\r\n";
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (fd_ < 0 && !connect()) return false;
      if (send_all(head) && (body.empty() || send_all(body)) && read_answer(out)) return true;
      close();
    }
    return false;
  }

private:
  bool connect() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd_ < 0) return false;
    const int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port_));
    ::inet_pton(AF_INET, host_.c_str(), &a.sin_addr);
    if (::connect(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
      close();
      return false;
    }
    buf_.clear();
    return true;
  }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  bool send_all(const std::string &s) {
    size_t off = 0;
    while (off < s.size()) {
      const auto n = ::send(fd_, s.data() + off, s.size() - off, MSG_NOSIGNAL);
      if (n <= 0) return false;
      off += static_cast<size_t>(n);
    }
    return true;
  }
  bool fill() {
    char tmp[65536];
    const auto n = ::recv(fd_, tmp, sizeof tmp, 0);
    if (n <= 0) return false;
    buf_.append(tmp, static_cast<size_t>(n));
    return true;
  }
  bool read_answer(Answer &out) {
    size_t end;
    while ((end = buf_.find("\r\n\r\n")) == std::string::npos)
      if (!fill()) return false;
    const std::string head = buf_.substr(0, end);
    buf_.erase(0, end + 4);
    out = Answer{};
    out.status = head.size() > 12 ? std::atoi(head.c_str() + 9) : 0;
    size_t length = 0;
    bool close_after = false;
    std::istringstream lines(head);
    std::string line;
    while (std::getline(lines, line)) {
      std::string lower = line;
      std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
      if (lower.rfind("content-length:", 0) == 0) length = std::stoull(line.substr(15));
      else if (lower.rfind("connection: close", 0) == 0) close_after = true;
      else if (lower.rfind("server-timing:", 0) == 0) {
        const auto d = lower.find("dur=");
        if (d != std::string::npos) out.server_ms = std::atof(line.c_str() + d + 4);
      }
    }
    while (buf_.size() < length)
      if (!fill()) return false;
    out.body = buf_.substr(0, length);
    buf_.erase(0, length);
    if (close_after) close();
    return true;
  }

  std::string host_;
  int port_;
  int fd_ = -1;
  std::string buf_;
};

// A file to download. Size 0 means the size was not given, and the length of the reply is then not
// checked.
struct Target {
  std::string hash;
  uint64_t size = 0;
};

std::string page_path(const std::string &folder, int page, int per_page = 25) {
  return "/api/v1/drive/file-entries?folderId=" + folder + "&perPage=" + std::to_string(per_page) +
         "&page=" + std::to_string(page) + "&orderBy=updated_at&orderDir=desc";
}

std::string json_field(const std::string &body, const std::string &key) {
  // Enough for the ids and hashes of our own answers: "key":123 or "key":"text".
  const auto at = body.find("\"" + key + "\":");
  if (at == std::string::npos) return {};
  auto from = at + key.size() + 3;
  if (body[from] == '"') {
    const auto to = body.find('"', from + 1);
    return body.substr(from + 1, to - from - 1);
  }
  auto to = from;
  while (to < body.size() && (std::isdigit(static_cast<unsigned char>(body[to])) || body[to] == '-')) ++to;
  return body.substr(from, to - from);
}

// The writes a writer makes, in turn; each returns false on an unexpected answer.
class Writer {
public:
  Writer(const std::string &host, int port, std::string token, std::string parent, int id)
      : conn_(host, port), token_(std::move(token)), parent_(std::move(parent)), id_(id), payload_(16 << 10, 'w') {}

  bool folder_in(const std::string &parent, std::string *id_out = nullptr) {
    Answer a;
    const std::string body = "{\"name\":\"w" + std::to_string(id_) + "-" + std::to_string(n_++) + "\",\"parentId\":" +
                             (parent.empty() ? std::string("null") : parent) + "}";
    if (!conn_.request("POST", "/api/v1/folders", token_, a, body, "application/json") || a.status != 200) return false;
    if (id_out) *id_out = json_field(a.body, "id");
    return true;
  }
  bool upload_into(const std::string &parent, std::string *id_out = nullptr) {
    const std::string boundary = "----abrinakbench";
    std::string body = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"parentId\"\r\n\r\n" + parent +
                       "\r\n--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"f" +
                       std::to_string(id_) + "-" + std::to_string(n_++) +
                       ".bin\"\r\nContent-Type: application/octet-stream\r\n\r\n" + payload_ + "\r\n--" + boundary +
                       "--\r\n";
    Answer a;
    if (!conn_.request("POST", "/api/v1/uploads", token_, a, body, "multipart/form-data; boundary=" + boundary) ||
        a.status != 200)
      return false;
    if (id_out) *id_out = json_field(a.body, "id");
    return true;
  }
  bool rename(const std::string &id) {
    Answer a;
    const std::string body = "{\"_method\":\"PUT\",\"name\":\"r" + std::to_string(id_) + "-" + std::to_string(n_++) + "\"}";
    return conn_.request("POST", "/api/v1/file-entries/" + id, token_, a, body, "application/json") && a.status == 200;
  }
  bool delete_forever(const std::string &id) {
    Answer a;
    const std::string body = "{\"entryIds\":[" + id + "],\"deleteForever\":true}";
    return conn_.request("POST", "/api/v1/file-entries/delete", token_, a, body, "application/json") && a.status == 200;
  }
  // One round of the writers beside readers: a folder, a file in it, a rename, the folder deleted.
  bool round(long &requests) {
    std::string folder, file;
    if (!folder_in(parent_, &folder) || !upload_into(folder, &file) || !rename(file) || !delete_forever(folder))
      return false;
    requests += 4;
    return true;
  }
  Conn &conn() { return conn_; }

private:
  Conn conn_;
  std::string token_;
  std::string parent_;
  int id_;
  long n_ = 0;
  std::string payload_;
};

struct Common {
  std::string host;
  int port = 0;
  std::string token;
  std::string folder;
  int pages = 1;
};

// Readers listing random pages of the folder until `stop`; counts their requests and errors.
struct Readers {
  std::atomic<long> requests{0}, errors{0};
  std::mutex mutex;
  std::vector<double> latencies;

  void run(const Common &c, int count, const std::atomic<bool> &stop, std::vector<std::thread> &threads) {
    for (int k = 0; k < count; ++k)
      threads.emplace_back([this, &c, &stop, k] {
        Conn conn(c.host, c.port);
        std::mt19937 rng(static_cast<unsigned>(k * 7919 + 17));
        std::vector<double> mine;
        Answer a;
        while (!stop.load(std::memory_order_relaxed)) {
          const auto t = Clock::now();
          const bool ok = conn.request("GET", page_path(c.folder, 1 + static_cast<int>(rng() % c.pages)), c.token, a) &&
                          a.status == 200;
          if (stop.load(std::memory_order_relaxed)) break;
          mine.push_back(ms_since(t));
          (ok ? requests : errors)++;
        }
        std::lock_guard lock(mutex);
        latencies.insert(latencies.end(), mine.begin(), mine.end());
      });
  }
};

// Readers alone for `seconds` (after a short warm-up): requests per second and p99.
std::pair<double, double> read_rate(const Common &c, int readers, double seconds, int writers, const std::string &parent,
                                    long *writes_out = nullptr, long *write_errors = nullptr) {
  Readers r;
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  std::atomic<long> writes{0}, werr{0};
  for (int w = 0; w < writers; ++w)
    threads.emplace_back([&, w] {
      Writer writer(c.host, c.port, c.token, parent, w);
      long n = 0;
      while (!stop.load(std::memory_order_relaxed))
        if (!writer.round(n)) ++werr;
      writes += n;
    });
  r.run(c, readers, stop, threads);
  std::this_thread::sleep_for(std::chrono::milliseconds(500)); // warm-up: not counted
  const long before = r.requests.load();
  const long writes_before = writes.load();
  const auto t = Clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const long counted = r.requests.load() - before;
  const double elapsed = ms_since(t) / 1000;
  stop = true;
  for (auto &th : threads) th.join();
  if (writes_out) *writes_out = writes.load() - writes_before;
  if (write_errors) *write_errors = werr.load();
  if (r.errors.load()) std::fprintf(stderr, "reader errors: %ld\n", r.errors.load());
  return {static_cast<double>(counted) / elapsed, percentile(r.latencies, 0.99)};
}

int mode_sweep(const Common &c, double seconds, const std::string &counts, int rounds) {
  std::vector<int> levels;
  std::stringstream ss(counts);
  std::string item;
  while (std::getline(ss, item, ','))
    if (!item.empty()) levels.push_back(std::max(1, std::stoi(item)));
  // Rounds over all levels, each level's median counting: the machine's other work weighs on
  // every level alike.
  std::vector<std::vector<double>> rates(levels.size());
  for (int r = 0; r < rounds; ++r)
    for (size_t k = 0; k < levels.size(); ++k) {
      const auto [rate, p99] = read_rate(c, levels[k], seconds, 0, {});
      rates[k].push_back(rate);
      std::fprintf(stderr, "round=%d connections=%d req_per_s=%.0f p99_ms=%.2f\n", r + 1, levels[k], rate, p99);
    }
  std::string line;
  double best = 0;
  for (size_t k = 0; k < levels.size(); ++k) {
    const double rate = percentile(rates[k], 0.5);
    best = std::max(best, rate);
    char buf[96];
    std::snprintf(buf, sizeof buf, "rps_c%d=%.0f ", levels[k], rate);
    line += buf;
  }
  std::printf("%sbest_rps=%.0f\n", line.c_str(), best);
  return 0;
}

int mode_rw(const Common &c, double seconds, int readers, int writers, const std::string &parent, int rounds) {
  // Alone and beside the writers in turn, each side's median counting.
  std::vector<double> alone_rates, alone_p99s, beside_rates, beside_p99s;
  long writes = 0, werr = 0;
  for (int r = 0; r < rounds; ++r) {
    const auto [a, ap] = read_rate(c, readers, seconds, 0, parent);
    long w = 0, e = 0;
    const auto [b, bp] = read_rate(c, readers, seconds, writers, parent, &w, &e);
    std::fprintf(stderr, "round=%d readers_alone=%.0f beside_writers=%.0f writes=%ld\n", r + 1, a, b, w);
    alone_rates.push_back(a);
    alone_p99s.push_back(ap);
    beside_rates.push_back(b);
    beside_p99s.push_back(bp);
    writes += w;
    werr += e;
  }
  const double alone = percentile(alone_rates, 0.5), alone_p99 = percentile(alone_p99s, 0.5);
  const double beside = percentile(beside_rates, 0.5), beside_p99 = percentile(beside_p99s, 0.5);
  seconds *= rounds;
  std::printf("readers=%d writers=%d readers_alone_rps=%.0f readers_alone_p99_ms=%.2f readers_beside_writers_rps=%.0f "
              "readers_beside_writers_p99_ms=%.2f writes_per_s=%.0f write_errors=%ld readers_kept=%.2f\n",
              readers, writers, alone, alone_p99, beside, beside_p99, static_cast<double>(writes) / seconds, werr,
              alone > 0 ? beside / alone : 0);
  return 0;
}

int mode_writes(const Common &c, int rounds, const std::string &parent) {
  Writer w(c.host, c.port, c.token, parent, 99);
  std::vector<double> upload, nested, root, page_after;
  std::string inner;
  if (!w.folder_in(parent, &inner)) return 1;
  Answer a;
  std::vector<std::string> made_root;
  for (int k = 0; k < rounds; ++k) {
    auto t = Clock::now();
    if (!w.upload_into(inner)) return 1;
    upload.push_back(ms_since(t));
    t = Clock::now();
    if (!w.folder_in(inner)) return 1;
    nested.push_back(ms_since(t));
    t = Clock::now();
    std::string id;
    if (!w.folder_in({}, &id)) return 1;
    root.push_back(ms_since(t));
    made_root.push_back(id);
    // The big folder's next page, right after a write somewhere else: the same few pages at every
    // size, so that what is measured is what the write costs the listing, not entries read for
    // the first time.
    t = Clock::now();
    if (!w.conn().request("GET", page_path(c.folder, 1 + k % std::min(c.pages, 10)), c.token, a) || a.status != 200)
      return 1;
    page_after.push_back(ms_since(t));
  }
  for (const auto &id : made_root) w.delete_forever(id);
  std::printf("upload_16k_p50_ms=%.3f folder_in_folder_p50_ms=%.3f folder_in_root_p50_ms=%.3f "
              "page_after_write_p50_ms=%.3f\n",
              percentile(upload, 0.5), percentile(nested, 0.5), percentile(root, 0.5), percentile(page_after, 0.5));
  return 0;
}

int mode_pages(const Common &c, int rounds, const std::string &static25, const std::string &static1000) {
  Conn conn(c.host, c.port);
  struct Series {
    std::vector<double> rtt, server;
    size_t bytes = 0;
  };
  Series p25, p1000, s25, s1000;
  const auto measure = [&](Series &s, const std::string &path, const std::string &token) {
    Answer a;
    const auto t = Clock::now();
    if (!conn.request("GET", path, token, a) || a.status != 200) return false;
    s.rtt.push_back(ms_since(t));
    if (a.server_ms >= 0) s.server.push_back(a.server_ms);
    s.bytes = a.body.size();
    return true;
  };
  // Each page beside its static file in turn, so that the machine's other work (and what the
  // request before left behind) weighs on both sides alike; the two sizes in rounds of their own.
  for (int k = 0; k < rounds; ++k)
    if (!measure(p25, page_path(c.folder, 1 + k % std::max(1, c.pages)), c.token) || !measure(s25, static25, {}))
      return 1;
  for (int k = 0; k < rounds; ++k)
    if (!measure(p1000, page_path(c.folder, 1 + k % std::max(1, (c.pages * 25 + 999) / 1000), 1000), c.token) ||
        !measure(s1000, static1000, {}))
      return 1;
  const double r25 = percentile(p25.rtt, 0.5), r1000 = percentile(p1000.rtt, 0.5);
  const double f25 = percentile(s25.rtt, 0.5), f1000 = percentile(s1000.rtt, 0.5);
  std::printf("page25_ms=%.3f static25_ms=%.3f page25_to_static=%.2f page25_server_ms=%.3f page1000_ms=%.3f "
              "static1000_ms=%.3f page1000_to_static=%.2f page1000_server_ms=%.3f page1000_bytes=%zu\n",
              r25, f25, f25 > 0 ? r25 / f25 : 0, percentile(p25.server, 0.5), r1000, f1000, f1000 > 0 ? r1000 / f1000 : 0,
              percentile(p1000.server, 0.5), p1000.bytes);
  return 0;
}

int mode_mix(int argc, char **argv) {
  if (argc < 9) {
    std::fprintf(stderr, "usage: %s mix HOST PORT TOKEN FOLDER_ID PAGES SERVER_PID CLIENTS SECONDS HASH:SIZE...\n", argv[0]);
    return 2;
  }
  const std::string host = argv[1];
  const int port = std::stoi(argv[2]);
  const std::string token = argv[3];
  const std::string folder = argv[4];
  const int pages = std::max(1, std::stoi(argv[5]));
  const int pid = std::stoi(argv[6]);
  const int clients = std::clamp(std::stoi(argv[7]), 1, 500);
  const int seconds = std::clamp(std::stoi(argv[8]), 1, 600);
  std::vector<Target> targets;
  for (int k = 9; k < argc; ++k) {
    const std::string t = argv[k];
    const auto colon = t.find(':');
    targets.push_back({t.substr(0, colon), colon == std::string::npos ? 0 : std::stoull(t.substr(colon + 1))});
  }

  const auto end = Clock::now() + std::chrono::seconds(seconds);
  std::atomic<long> requests{0}, errors{0};
  std::atomic<uint64_t> bytes{0};
  std::mutex mutex;
  std::vector<double> latencies, list_latencies, download_latencies;
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&, c] {
      httplib::Client client(host, port);
      client.set_keep_alive(true);
      client.set_read_timeout(30, 0);
      client.set_connection_timeout(10, 0);
      std::mt19937 rng(static_cast<unsigned>(c * 7919 + 1));
      std::vector<double> mine, mine_list, mine_download;
      const httplib::Headers auth = {{"Authorization", "Bearer " + token}};
      while (Clock::now() < end) {
        const int kind = static_cast<int>(rng() % 10);
        std::string path;
        httplib::Headers headers = auth;
        uint64_t expect = 0; // body size that must come back, when known
        if (kind < 6 || targets.empty()) {
          path = page_path(folder, 1 + static_cast<int>(rng() % pages));
        } else {
          const auto &t = targets[rng() % targets.size()];
          path = "/api/v1/file-entries/download/" + t.hash;
          expect = t.size;
          if (kind == 9 && t.size > 1) {
            const uint64_t from = rng() % (t.size / 2);
            headers.emplace("Range", "bytes=" + std::to_string(from) + "-" + std::to_string(from + t.size / 4));
            expect = std::min(t.size / 4 + 1, t.size - from);
          }
        }
        uint64_t got = 0;
        const auto started = Clock::now();
        const auto res = client.Get(path, headers, [&](const char *, size_t n) {
          got += n;
          return true;
        });
        const double took = ms_since(started);
        ++requests;
        bytes += got;
        const bool ok = res && (res->status == 200 || res->status == 206) && (expect == 0 || got == expect);
        if (!ok) {
          if (errors++ < 5)
            std::fprintf(stderr, "error: %s -> %s\n", path.c_str(),
                         res ? std::to_string(res->status).c_str() : httplib::to_string(res.error()).c_str());
        }
        mine.push_back(took);
        (expect == 0 ? mine_list : mine_download).push_back(took);
      }
      std::lock_guard lock(mutex);
      latencies.insert(latencies.end(), mine.begin(), mine.end());
      list_latencies.insert(list_latencies.end(), mine_list.begin(), mine_list.end());
      download_latencies.insert(download_latencies.end(), mine_download.begin(), mine_download.end());
    });
  }

  // The server's resident memory once a second: after the first tenth of the run, and at the end.
  std::vector<long> samples;
  const auto start = Clock::now();
  while (Clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    samples.push_back(rss_kib(pid, "VmRSS:"));
  }
  for (auto &t : threads) t.join();
  const double elapsed = ms_since(start) / 1000;
  const long peak = rss_kib(pid, "VmHWM:");
  const size_t warm = samples.empty() ? 0 : std::min(samples.size() - 1, std::max<size_t>(1, samples.size() / 10));
  const long after_warmup = samples.empty() ? -1 : samples[warm];
  const long last = samples.empty() ? -1 : samples.back();
  std::fprintf(stderr, "server rss MiB per second:");
  for (const auto s : samples) std::fprintf(stderr, " %.0f", static_cast<double>(s) / 1024);
  std::fprintf(stderr, "\n");
  const double mib_s = static_cast<double>(bytes.load()) / 1048576.0 / elapsed;
  const double max = latencies.empty() ? 0 : *std::max_element(latencies.begin(), latencies.end());
  std::printf("clients=%d seconds=%.0f requests=%ld errors=%ld req_per_s=%.0f mib_per_s=%.0f p50_ms=%.2f p99_ms=%.2f "
              "list_p99_ms=%.2f download_p99_ms=%.2f max_ms=%.1f server_peak_rss_mib=%.1f rss_after_warmup_mib=%.1f "
              "rss_end_mib=%.1f\n",
              clients, elapsed, requests.load(), errors.load(), static_cast<double>(requests.load()) / elapsed, mib_s,
              percentile(latencies, 0.5), percentile(latencies, 0.99), percentile(list_latencies, 0.99),
              percentile(download_latencies, 0.99), max, static_cast<double>(peak) / 1024,
              static_cast<double>(after_warmup) / 1024, static_cast<double>(last) / 1024);
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  std::signal(SIGPIPE, SIG_IGN);
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "mix") return mode_mix(argc - 1, argv + 1);
  if (argc < 7) {
    std::fprintf(stderr, "usage: %s mix|sweep|rw|writes|pages HOST PORT TOKEN FOLDER_ID ... (see the source)\n", argv[0]);
    return 2;
  }
  Common c{argv[2], std::stoi(argv[3]), argv[4], argv[5], 1};
  if (mode == "sweep" && argc >= 9) {
    c.pages = std::max(1, std::stoi(argv[6]));
    return mode_sweep(c, std::stod(argv[7]), argv[8], argc > 9 ? std::max(1, std::stoi(argv[9])) : 3);
  }
  if (mode == "rw" && argc >= 11) {
    c.pages = std::max(1, std::stoi(argv[6]));
    return mode_rw(c, std::stod(argv[7]), std::stoi(argv[8]), std::stoi(argv[9]), argv[10],
                   argc > 11 ? std::max(1, std::stoi(argv[11])) : 3);
  }
  if (mode == "writes" && argc >= 9) {
    c.pages = std::max(1, std::stoi(argv[6]));
    return mode_writes(c, std::stoi(argv[7]), argv[8]);
  }
  if (mode == "pages" && argc >= 10) {
    c.pages = std::max(1, std::stoi(argv[6]));
    return mode_pages(c, std::stoi(argv[7]), argv[8], argv[9]);
  }
  std::fprintf(stderr, "unknown mode or missing arguments: %s\n", mode.c_str());
  return 2;
}
