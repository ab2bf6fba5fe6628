// Load on the local backend: N clients, each on its own keep-alive connection, listing pages
// of a big folder and downloading files (whole and by range) for a fixed time. Prints request
// counts, errors, latency percentiles and the server's memory (sampled from /proc) on one line.
//   abrinak-load-harness HOST PORT TOKEN FOLDER_ID PAGES SERVER_PID CLIENTS SECONDS HASH[:SIZE]...
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A file to download. Size 0 means the size was not given, and the length of the reply is then not
// checked.
struct Target {
  std::string hash;
  uint64_t size = 0;
};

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

double percentile(std::vector<double> &v, double p) {
  if (v.empty()) return 0;
  const auto k = static_cast<size_t>(p * static_cast<double>(v.size() - 1));
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
  return v[k];
}

} // namespace

int main(int argc, char **argv) {
  if (argc < 9) {
    std::fprintf(stderr, "usage: %s HOST PORT TOKEN FOLDER_ID PAGES SERVER_PID CLIENTS SECONDS HASH:SIZE...\n", argv[0]);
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
    // Without a colon, substr takes the whole argument as the hash and the size stays 0.
    targets.push_back({t.substr(0, colon), colon == std::string::npos ? 0 : std::stoull(t.substr(colon + 1))});
  }

  // One deadline for all clients, fixed before the first thread starts. It is tested only between
  // requests, so a request under way at the deadline still finishes and is counted.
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
      // A fixed seed per client repeats the same random draws from run to run while the clients
      // differ: client 0 starts from 1, client 1 from 7920.
      std::mt19937 rng(static_cast<unsigned>(c * 7919 + 1));
      std::vector<double> mine, mine_list, mine_download;
      const httplib::Headers auth = {{"Authorization", "Bearer " + token}};
      while (Clock::now() < end) {
        const int kind = static_cast<int>(rng() % 10);
        std::string path;
        httplib::Headers headers = auth;
        uint64_t expect = 0; // body size that must come back, when known
        // Of the ten kinds, 0 to 5 list a page, 6 to 8 fetch a whole file and 9 asks for a range.
        // With no targets everything is a listing, which also keeps the modulo below from dividing
        // by zero.
        if (kind < 6 || targets.empty()) {
          path = "/api/v1/drive/file-entries?folderId=" + folder + "&perPage=25&page=" + std::to_string(1 + rng() % pages);
        } else {
          const auto &t = targets[rng() % targets.size()];
          path = "/api/v1/file-entries/download/" + t.hash;
          expect = t.size;
          if (kind == 9 && t.size > 1) {
            // The range starts in the first half and spans a quarter, so it stays inside the file.
            // Both ends are inclusive, hence the + 1: for 1000 bytes and from = 400 it asks for
            // 400-650 and expects 251 bytes.
            const uint64_t from = rng() % (t.size / 2);
            headers.emplace("Range", "bytes=" + std::to_string(from) + "-" + std::to_string(from + t.size / 4));
            expect = std::min(t.size / 4 + 1, t.size - from);
          }
        }
        uint64_t got = 0;
        const auto started = Clock::now();
        // The receiver counts the body and drops it, so large downloads do not build up in this
        // process. Returning true keeps the transfer going.
        const auto res = client.Get(path, headers, [&](const char *, size_t n) {
          got += n;
          return true;
        });
        const std::chrono::duration<double, std::milli> took = Clock::now() - started;
        ++requests;
        bytes += got;
        // A reply of the right status but the wrong length counts as an error, which catches
        // bodies cut short.
        const bool ok = res && (res->status == 200 || res->status == 206) && (expect == 0 || got == expect);
        if (!ok) {
          // The atomic post-increment hands each failure its own number, so only the first five
          // across all threads are printed while the total keeps counting.
          if (errors++ < 5)
            std::fprintf(stderr, "error: %s -> %s\n", path.c_str(),
                         res ? std::to_string(res->status).c_str() : httplib::to_string(res.error()).c_str());
        }
        mine.push_back(took.count());
        (expect == 0 ? mine_list : mine_download).push_back(took.count());
      }
      // Each client merges its figures once, after its last request, so the lock never delays a
      // request being timed.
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
  // Joining comes before any result is read: after it no thread touches the shared vectors. The
  // elapsed time below therefore includes requests that ran past the deadline.
  for (auto &t : threads) t.join();
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  // VmHWM is the kernel's high-water mark for the process's resident memory, so it also catches
  // peaks between the samples, and any from before this run.
  const long peak = rss_kib(pid, "VmHWM:");
  // Skips the first tenth, but at least one sample when there are two or more: 60 samples give
  // index 6, a single sample gives index 0.
  const size_t warm = std::min(samples.size() - 1, std::max<size_t>(1, samples.size() / 10));
  const long after_warmup = samples.empty() ? -1 : samples[warm];
  const long last = samples.empty() ? -1 : samples.back();
  std::fprintf(stderr, "server rss MiB per second:");
  for (const auto s : samples) std::fprintf(stderr, " %.0f", static_cast<double>(s) / 1024);
  std::fprintf(stderr, "\n");
  // Bytes received by failed requests are included.
  const double mib_s = static_cast<double>(bytes.load()) / 1048576.0 / elapsed;
  std::vector<double> all = latencies;
  const double p50 = percentile(all, 0.50), p99 = percentile(all, 0.99);
  const double max = all.empty() ? 0 : *std::max_element(all.begin(), all.end());
  const double list_p99 = percentile(list_latencies, 0.99), download_p99 = percentile(download_latencies, 0.99);
  std::printf("clients=%d seconds=%.0f requests=%ld errors=%ld req_per_s=%.0f mib_per_s=%.0f p50_ms=%.2f p99_ms=%.2f "
              "list_p99_ms=%.2f download_p99_ms=%.2f max_ms=%.1f server_peak_rss_mib=%.1f rss_after_warmup_mib=%.1f "
              "rss_end_mib=%.1f\n",
              clients, elapsed, requests.load(), errors.load(), static_cast<double>(requests.load()) / elapsed, mib_s,
              p50, p99, list_p99, download_p99, max, static_cast<double>(peak) / 1024,
              static_cast<double>(after_warmup) / 1024, static_cast<double>(last) / 1024);
  return 0;
}
