/*
 * Serves client connections, each on one thread from its first byte to the close of its socket.
 * process_and_close_socket() loops over a connection's requests: wait_for_head() gathers a
 * complete head in the stream's buffer, and only then does the library's process_request() read it
 * through read(). Bytes past the head stay between begin_ and end_, so body data or a following
 * request is not lost. The pool's state is shared under mutex_, while a stream has no lock and
 * belongs to the thread that serves it.
 */
#include "connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace devserver {

namespace {

// Must be larger than max_head_bytes, because a head is gathered whole before parsing; the default
// limit of 64 KiB fits well within this 1 MiB.
constexpr size_t kBufferBytes = 1 << 20;
thread_local ConnectionStream *t_current = nullptr;

void address_of(int sock, bool peer, std::string &ip, int &port) {
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  const int rc = peer ? getpeername(sock, reinterpret_cast<sockaddr *>(&addr), &len)
                      : getsockname(sock, reinterpret_cast<sockaddr *>(&addr), &len);
  if (rc != 0) return;
  char text[INET6_ADDRSTRLEN] = {};
  if (addr.ss_family == AF_INET) {
    const auto *a = reinterpret_cast<const sockaddr_in *>(&addr);
    inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
    port = ntohs(a->sin_port);
  } else if (addr.ss_family == AF_INET6) {
    const auto *a = reinterpret_cast<const sockaddr_in6 *>(&addr);
    inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
    port = ntohs(a->sin6_port);
  }
  ip = text;
}

// For heads that never reach the library, so the reply is written by hand; closing the socket is
// left to process_and_close_socket().
void answer_and_close(int sock, const char *status) {
  const std::string text = std::string("HTTP/1.1 ") + status +
                           "\r\nConnection: close\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}";
  (void)::send(sock, text.data(), text.size(), MSG_NOSIGNAL);
}

} // namespace

ConnectionStream::ConnectionStream(socket_t sock, const ConnectionLimits &limits)
    : sock_(sock), limits_(limits), buffer_(new char[kBufferBytes]), capacity_(kBufferBytes) {}

bool ConnectionStream::wait(short events, std::chrono::milliseconds timeout) const {
  pollfd p{sock_, events, 0};
  for (;;) {
    const int rc = ::poll(&p, 1, static_cast<int>(timeout.count()));
    if (rc < 0 && errno == EINTR) continue;
    return rc > 0;
  }
}

// Appends after end_. Unread bytes move to the front only when the end of the buffer is reached,
// so offsets into the buffer may change across a call.
bool ConnectionStream::fill(std::chrono::milliseconds timeout) {
  if (begin_ == end_) begin_ = end_ = 0;
  if (end_ == capacity_) {
    if (begin_ == 0) return false; // full: the caller's limit is above the buffer
    std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (!wait(POLLIN, timeout)) return false;
  for (;;) {
    const auto n = ::recv(sock_, buffer_.get() + end_, capacity_ - end_, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    end_ += static_cast<size_t>(n);
    return true;
  }
}

// Buffered bytes must count first: poll() sees only what is still in the kernel, and would wait
// for data that has already been received.
bool ConnectionStream::is_readable() const { return begin_ < end_ || wait(POLLIN, limits_.io_timeout); }

bool ConnectionStream::is_writable() const { return wait(POLLOUT, limits_.io_timeout); }

// May return fewer bytes than asked: with 10 buffered and size 100 it returns 10 and leaves the
// socket alone. With an empty buffer, a read of at least 256 KiB (capacity_ / 4) skips the copy,
// and a closed peer gives 0; a smaller one goes through fill(), where it gives -1.
ssize_t ConnectionStream::read(char *ptr, size_t size) {
  if (size == 0) return 0;
  if (begin_ == end_) {
    // Large reads go straight to the caller; small ones (the library reads the head byte by byte) refill.
    if (size >= capacity_ / 4) {
      if (!wait(POLLIN, limits_.io_timeout)) return -1;
      for (;;) {
        const auto n = ::recv(sock_, ptr, size, 0);
        if (n < 0 && errno == EINTR) continue;
        return n;
      }
    }
    if (!fill(limits_.io_timeout)) return -1;
  }
  const size_t n = std::min(size, end_ - begin_);
  std::memcpy(ptr, buffer_.get() + begin_, n);
  begin_ += n;
  return static_cast<ssize_t>(n);
}

// io_timeout bounds each wait for room, not the whole write, so a slow client that keeps reading
// is served to the end. After a failure part of the way the count sent so far is returned, and -1
// only if nothing went out.
ssize_t ConnectionStream::write(const char *ptr, size_t size) {
  size_t off = 0;
  while (off < size) {
    if (!wait(POLLOUT, limits_.io_timeout)) return off ? static_cast<ssize_t>(off) : -1;
    const auto n = ::send(sock_, ptr + off, size - off, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return off ? static_cast<ssize_t>(off) : -1;
    off += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(size);
}

void ConnectionStream::get_remote_ip_and_port(std::string &ip, int &port) const { address_of(sock_, true, ip, port); }

void ConnectionStream::get_local_ip_and_port(std::string &ip, int &port) const { address_of(sock_, false, ip, port); }

ConnectionStream::Head ConnectionStream::wait_for_head(const std::function<bool()> &stopping) {
  using clock = std::chrono::steady_clock;
  // Idle: wait for the first byte in short steps so that a stopping server is noticed.
  const auto idle_end = clock::now() + limits_.idle_timeout;
  while (begin_ == end_) {
    if (stopping() || clock::now() >= idle_end) return Head::Closed;
    if (wait(POLLIN, std::chrono::milliseconds(100)) && !fill(std::chrono::milliseconds(0))) return Head::Closed;
  }
  const auto head_end = clock::now() + limits_.head_timeout;
  size_t scanned = begin_;
  size_t lines = 0;
  for (;;) {
    // A head of exactly 65536 bytes ends at offset 65535 from begin_ and still passes the default
    // size limit.
    for (; scanned < end_; ++scanned) {
      if (buffer_[scanned] != '\n') continue;
      ++lines;
      // A blank line (CRLF CRLF) ends the head.
      if (scanned >= begin_ + 3 && std::memcmp(buffer_.get() + scanned - 3, "\r\n\r\n", 4) == 0)
        return scanned - begin_ < limits_.max_head_bytes ? Head::Ready : Head::TooLarge;
      // The request line counts too: with a limit of 100, line feeds 1 to 101 pass and the 102nd
      // is refused unless it ends the blank line checked above.
      if (lines > limits_.max_header_lines + 1) return Head::TooLarge;
    }
    if (end_ - begin_ > limits_.max_head_bytes) return Head::TooLarge;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(head_end - clock::now());
    if (left.count() <= 0 || stopping()) return Head::TooSlow;
    const auto before = begin_;
    if (!fill(std::min(left, std::chrono::milliseconds(100)))) {
      if (clock::now() >= head_end || stopping()) return Head::TooSlow;
      if (wait(POLLIN, std::chrono::milliseconds(0))) return Head::Closed; // readable yet nothing came: closed
      continue;
    }
    scanned -= before - begin_; // the buffer may have moved to the front
  }
}

// Each worker has its own condition variable so that enqueue() can wake one chosen thread; job is
// read and written under the pool's mutex_.
struct LifoThreadPool::Worker {
  std::condition_variable wake;
  std::function<void()> job;
  std::thread thread;
};

LifoThreadPool::LifoThreadPool(size_t threads) {
  std::lock_guard lock(mutex_);
  for (size_t k = 0; k < threads; ++k) {
    workers_.push_back(std::make_unique<Worker>());
    Worker *w = workers_.back().get();
    idle_.push_back(w);
    w->thread = std::thread([this, w] { run(*w); });
  }
}

LifoThreadPool::~LifoThreadPool() { shutdown(); }

// A worker leaves idle_ before it gets a job, so its single job slot is not filled twice. Once
// shutdown has begun, new jobs are dropped.
void LifoThreadPool::enqueue(std::function<void()> job) {
  std::lock_guard lock(mutex_);
  if (stopping_) return;
  if (idle_.empty()) {
    jobs_.push_back(std::move(job));
    return;
  }
  Worker *w = idle_.back();
  idle_.pop_back();
  w->job = std::move(job);
  w->wake.notify_one();
}

void LifoThreadPool::run(Worker &w) {
  std::unique_lock lock(mutex_);
  for (;;) {
    w.wake.wait(lock, [&] { return w.job || stopping_; });
    if (!w.job) return; // stopping, nothing left for this worker
    auto job = std::move(w.job);
    // A moved-from std::function may still test as filled, and the wait above relies on an empty
    // one.
    w.job = nullptr;
    lock.unlock();
    job();
    lock.lock();
    // Queued jobs are taken before the worker turns idle, which keeps the rule that jobs wait only
    // while no worker is idle; busy workers also empty the queue this way during shutdown.
    if (!jobs_.empty()) {
      w.job = std::move(jobs_.front());
      jobs_.pop_front();
      continue;
    }
    idle_.push_back(&w);
  }
}

void LifoThreadPool::shutdown() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_ && workers_.empty()) return;
    stopping_ = true;
    // Connections already waiting are still served before the workers end.
    while (!jobs_.empty() && !idle_.empty()) {
      Worker *w = idle_.back();
      idle_.pop_back();
      w->job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    for (auto &w : workers_) w->wake.notify_one();
  }
  // Joined without the lock, because a worker needs mutex_ to finish its loop.
  for (auto &w : workers_)
    if (w->thread.joinable()) w->thread.join();
  std::lock_guard lock(mutex_);
  workers_.clear();
}

ConnectionStream *GuardedServer::current_stream() { return t_current; }

bool GuardedServer::process_and_close_socket(socket_t sock) {
  // Answers go out whole at once: a head and body in two writes must not wait for an ACK.
  const int one = 1;
  ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  ConnectionStream strm(sock, limits_);
  const auto stopping = [this] { return svr_sock_ == INVALID_SOCKET; };
  bool ret = true;
  for (size_t count = keep_alive_max_count_; count > 0; --count) {
    const auto head = strm.wait_for_head(stopping);
    if (head == ConnectionStream::Head::Closed) break;
    if (head == ConnectionStream::Head::TooLarge) {
      answer_and_close(sock, "431 Request Header Fields Too Large");
      break;
    }
    if (head == ConnectionStream::Head::TooSlow) {
      answer_and_close(sock, "408 Request Timeout");
      break;
    }
    bool closed = false;
    t_current = &strm;
    ret = process_request(strm, count == 1, closed, nullptr);
    t_current = nullptr;
    // closing() matters here: unread body bytes would otherwise be taken for the head of the next
    // request.
    if (!ret || closed || strm.closing()) break;
  }
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  return ret;
}

} // namespace devserver
