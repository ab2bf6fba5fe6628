// The connection layer under the library's request handling: one buffered stream per
// connection that reads in large pieces and writes an answer in as few calls as it can, bounds
// the request head (size, line count, time) and closes idle keep-alive connections, so no
// client can hold a worker or memory for long. A connection between requests holds no worker:
// it waits in one epoll set until its next request comes.
#pragma once

#include <httplib.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace devserver {

struct ConnectionLimits {
  size_t max_head_bytes = 64 << 10;  // request line and headers together
  size_t max_header_lines = 100;
  std::chrono::milliseconds idle_timeout{5000};  // waiting for the next request on a kept-alive connection
  std::chrono::milliseconds head_timeout{10000}; // from a request's first byte to the end of its head
  std::chrono::milliseconds io_timeout{30000};   // any single wait for body bytes or for room to write
};

class ConnectionStream : public httplib::Stream {
public:
  ConnectionStream(socket_t sock, const ConnectionLimits &limits);
  ~ConnectionStream() override;

  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char *ptr, size_t size) override;
  ssize_t write(const char *ptr, size_t size) override;
  void get_remote_ip_and_port(std::string &ip, int &port) const override;
  void get_local_ip_and_port(std::string &ip, int &port) const override;
  socket_t socket() const override { return sock_; }

  enum class Head { Ready, More, Closed, TooLarge, TooSlow };
  // Takes what has arrived without waiting and looks for a whole request head: More when it
  // is not complete yet (TooSlow once a started head is late).
  Head poll_head();
  // A request head has begun to arrive (its time limit runs).
  [[nodiscard]] bool head_started() const { return begin_ < end_; }
  [[nodiscard]] std::chrono::steady_clock::time_point head_deadline() const { return head_deadline_; }
  // Reads at most n body bytes, buffered ones first, in as few system calls as possible.
  ssize_t read_some(char *out, size_t n) { return read(out, n); }
  // Sends what is held back (an answer's head waits to go out with its body).
  bool flush();
  // Between requests, with nothing buffered: the buffer goes back to the allocator.
  void release_buffer();
  // The connection ends after this response (its body was not read to the end).
  void close_after_response() { closing_ = true; }
  [[nodiscard]] bool closing() const { return closing_; }

private:
  bool wait(short events, std::chrono::milliseconds timeout) const;
  // Receives more bytes into the buffer; false on close, error or timeout.
  bool fill(std::chrono::milliseconds timeout);
  void ensure_buffer();

  socket_t sock_;
  ConnectionLimits limits_;
  std::unique_ptr<char[]> buffer_; // not zeroed: pages are touched only as bytes arrive
  size_t capacity_ = 0;
  size_t begin_ = 0;
  size_t end_ = 0;
  size_t scanned_ = 0; // how far the current head was searched for its end
  size_t lines_ = 0;
  std::chrono::steady_clock::time_point head_deadline_{};
  std::string pending_out_; // small writes held back until the next large one or a flush
  bool closing_ = false;
};

// Workers for requests, as many running at once as the machine has processors. A worker that
// must wait (for a slow client, for the database's writer) counts as not running while it
// waits, so another takes its place; more are started only then, up to a limit. An idle worker
// that finished last takes the next job, so that a steady load keeps using the same few threads
// (and their stacks and caches).
class Workers : public httplib::TaskQueue {
public:
  // `find_work`: asked by a worker with nothing queued before it goes idle (a parked
  // connection whose next request has come), without the pool's lock.
  Workers(size_t running, size_t most, std::function<void()> before_shutdown,
          std::function<std::function<void()>()> find_work = {});
  ~Workers() override;
  void enqueue(std::function<void()> job) override;
  void shutdown() override;
  // Fewer are running than may, and none waits for a worker (a guess: read without the lock).
  [[nodiscard]] bool has_room() const {
    return running_.load(std::memory_order_relaxed) < target_ && queued_.load(std::memory_order_relaxed) == 0;
  }

  // Marks the calling worker as waiting while it lives (nothing when not on a worker).
  class Waiting {
  public:
    Waiting();
    ~Waiting();
    Waiting(const Waiting &) = delete;
    Waiting &operator=(const Waiting &) = delete;

  private:
    Workers *pool_;
  };

private:
  struct Worker;
  void run(Worker &w);
  void start_queued(std::unique_lock<std::mutex> &lock);
  void spawn(std::function<void()> job);

  const size_t target_;
  const size_t most_;
  std::function<void()> before_shutdown_;
  std::function<std::function<void()>()> find_work_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Worker>> workers_;
  std::vector<Worker *> idle_;             // most recently idle last
  std::deque<std::function<void()>> jobs_; // waiting for a worker
  std::atomic<size_t> running_{0};         // busy and not waiting (changed under the lock)
  std::atomic<size_t> queued_{0};          // jobs_.size()
  bool stopping_ = false;
};

// Locks `m`, counting the wait as a worker's waiting when it has to wait.
template <typename Mutex> void lock_waiting(Mutex &m) {
  if (m.try_lock()) return;
  Workers::Waiting waiting;
  m.lock();
}

// The library's server with the connection layer above.
class GuardedServer : public httplib::Server {
public:
  GuardedServer(size_t running_workers, size_t most_workers, ConnectionLimits limits = {});
  ~GuardedServer() override;
  // The stream of the request being handled on this thread (uploads read their body from it).
  static ConnectionStream *current_stream();
  // After binding: room for many connections arriving at once (the library asks for 5, and a
  // client whose connection is dropped waits a second before it tries again).
  void widen_backlog(int n) { ::listen(svr_sock_, n); }

private:
  struct Connection;
  bool process_and_close_socket(socket_t sock) override;
  void serve(std::unique_ptr<Connection> c);
  // Between requests: into the epoll set until the next request's bytes come or time is up.
  void park(std::unique_ptr<Connection> c);
  // A parked connection whose bytes have come, taken out of the set (nullptr when none).
  std::unique_ptr<Connection> take_ready(int timeout_ms);
  std::function<void()> serve_job(std::unique_ptr<Connection> c);
  void watch_parked();
  void stop_parking();

  ConnectionLimits limits_;
  Workers *workers_ = nullptr; // the library's task queue while it listens
  int epoll_ = -1;
  int wake_ = -1; // eventfd that ends watch_parked
  std::mutex parked_mutex_;
  std::unordered_map<int, std::unique_ptr<Connection>> parked_;
  std::thread watcher_;
  bool parking_stopped_ = false;
};

} // namespace devserver
