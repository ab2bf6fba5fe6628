// The connection layer under the library's request handling: one buffered stream per
// connection that reads in large pieces, bounds the request head (size, line count, time)
// and closes idle keep-alive connections, so no client can hold a worker or memory for long.
#pragma once

#include <httplib.h>
#include <sys/socket.h>

#include <chrono>
#include <cstddef>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <memory>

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

  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char *ptr, size_t size) override;
  ssize_t write(const char *ptr, size_t size) override;
  void get_remote_ip_and_port(std::string &ip, int &port) const override;
  void get_local_ip_and_port(std::string &ip, int &port) const override;
  socket_t socket() const override { return sock_; }

  enum class Head { Ready, Closed, TooLarge, TooSlow };
  // Waits for a whole request head in the buffer; `stopping` is polled while idle.
  Head wait_for_head(const std::function<bool()> &stopping);
  // Reads at most n body bytes, buffered ones first, in as few system calls as possible.
  ssize_t read_some(char *out, size_t n) { return read(out, n); }
  // The connection ends after this response (its body was not read to the end).
  void close_after_response() { closing_ = true; }
  [[nodiscard]] bool closing() const { return closing_; }

private:
  bool wait(short events, std::chrono::milliseconds timeout) const;
  // Receives more bytes into the buffer; false on close, error or timeout.
  bool fill(std::chrono::milliseconds timeout);

  socket_t sock_;
  ConnectionLimits limits_;
  std::unique_ptr<char[]> buffer_; // not zeroed: pages are touched only as bytes arrive
  size_t capacity_;
  size_t begin_ = 0;
  size_t end_ = 0;
  bool closing_ = false;
};

// Workers for connections; an idle worker that finished last takes the next connection, so
// that a steady load keeps using the same few threads (and their stacks and caches) instead of
// touching every thread of the pool in turn.
class LifoThreadPool : public httplib::TaskQueue {
public:
  explicit LifoThreadPool(size_t threads);
  ~LifoThreadPool() override;
  void enqueue(std::function<void()> job) override;
  void shutdown() override;

private:
  struct Worker;
  void run(Worker &w);

  std::mutex mutex_;
  std::vector<std::unique_ptr<Worker>> workers_;
  std::vector<Worker *> idle_;             // most recently idle last
  std::deque<std::function<void()>> jobs_; // waiting while no worker is idle
  bool stopping_ = false;
};

// The library's server with the connection layer above.
class GuardedServer : public httplib::Server {
public:
  explicit GuardedServer(ConnectionLimits limits = {}) : limits_(limits) {}
  // The stream of the request being handled on this thread (uploads read their body from it).
  static ConnectionStream *current_stream();
  // After binding: room for many connections arriving at once (the library asks for 5, and a
  // client whose connection is dropped waits a second before it tries again).
  void widen_backlog(int n) { ::listen(svr_sock_, n); }

private:
  bool process_and_close_socket(socket_t sock) override;
  ConnectionLimits limits_;
};

} // namespace devserver
