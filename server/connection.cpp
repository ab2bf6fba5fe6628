#include "connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace devserver {

namespace {

// A head of the largest size allowed fits, and the buffer stays below the size at which the
// allocator maps memory of its own for it (and unmaps it again at every free).
constexpr size_t kBufferBytes = 96 << 10;
// Writes below this are held back to go out with the next one (an answer's head with its body).
constexpr size_t kHeldWrite = 16 << 10;
constexpr size_t kMostHeld = 64 << 10;
// How long a worker with nothing else to do waits for a kept-alive connection's next request.
constexpr int kNextRequestWaitMs = 1;

thread_local ConnectionStream *t_current = nullptr;
thread_local Workers *t_pool = nullptr;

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

ConnectionStream::ConnectionStream(socket_t sock, const ConnectionLimits &limits) : sock_(sock), limits_(limits) {}

ConnectionStream::~ConnectionStream() { flush(); }

void ConnectionStream::ensure_buffer() {
  if (buffer_) return;
  buffer_.reset(new char[kBufferBytes]);
  capacity_ = kBufferBytes;
  begin_ = end_ = 0;
}

void ConnectionStream::release_buffer() {
  if (begin_ != end_) return;
  buffer_.reset();
  capacity_ = begin_ = end_ = 0;
}

bool ConnectionStream::wait(short events, std::chrono::milliseconds timeout) const {
  pollfd p{sock_, events, 0};
  if (::poll(&p, 1, 0) > 0) return true;
  if (timeout.count() <= 0) return false;
  // Waiting for the client: another worker may run meanwhile.
  Workers::Waiting waiting;
  for (;;) {
    const int rc = ::poll(&p, 1, static_cast<int>(timeout.count()));
    if (rc < 0 && errno == EINTR) continue;
    return rc > 0;
  }
}

bool ConnectionStream::fill(std::chrono::milliseconds timeout) {
  ensure_buffer();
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

ssize_t ConnectionStream::read(char *ptr, size_t size) {
  if (size == 0) return 0;
  // Whatever was held back goes first: the client may wait for it before it sends more.
  if (!pending_out_.empty() && !flush()) return -1;
  if (begin_ == end_) {
    // Large reads go straight to the caller; small ones (the library reads the head byte by byte) refill.
    if (size >= kBufferBytes / 4) {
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

ssize_t ConnectionStream::write(const char *ptr, size_t size) {
  if (size < kHeldWrite && pending_out_.size() + size <= kMostHeld) {
    pending_out_.append(ptr, size);
    return static_cast<ssize_t>(size);
  }
  // What was held back and this piece in one call where the socket takes them.
  iovec parts[2] = {{pending_out_.data(), pending_out_.size()}, {const_cast<char *>(ptr), size}};
  size_t first = pending_out_.empty() ? 1 : 0;
  size_t sent_of_ptr = 0;
  while (first < 2) {
    if (!wait(POLLOUT, limits_.io_timeout)) break;
    msghdr msg{};
    msg.msg_iov = parts + first;
    msg.msg_iovlen = 2 - first;
    const auto n = ::sendmsg(sock_, &msg, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    auto left = static_cast<size_t>(n);
    while (first < 2 && left >= parts[first].iov_len) {
      left -= parts[first].iov_len;
      if (first == 1) sent_of_ptr = size;
      parts[first].iov_len = 0;
      ++first;
    }
    if (first < 2 && left) {
      parts[first].iov_base = static_cast<char *>(parts[first].iov_base) + left;
      parts[first].iov_len -= left;
      if (first == 1) sent_of_ptr = size - parts[1].iov_len;
    }
  }
  if (first >= 1) pending_out_.clear();
  else pending_out_.erase(0, pending_out_.size() - parts[0].iov_len);
  if (first < 2 && sent_of_ptr == 0) return -1;
  return static_cast<ssize_t>(sent_of_ptr);
}

bool ConnectionStream::flush() {
  size_t off = 0;
  while (off < pending_out_.size()) {
    if (!wait(POLLOUT, limits_.io_timeout)) break;
    const auto n = ::send(sock_, pending_out_.data() + off, pending_out_.size() - off, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    off += static_cast<size_t>(n);
  }
  const bool all = off == pending_out_.size();
  pending_out_.clear();
  return all;
}

void ConnectionStream::get_remote_ip_and_port(std::string &ip, int &port) const { address_of(sock_, true, ip, port); }

void ConnectionStream::get_local_ip_and_port(std::string &ip, int &port) const { address_of(sock_, false, ip, port); }

ConnectionStream::Head ConnectionStream::poll_head() {
  ensure_buffer();
  for (;;) {
    for (; begin_ + scanned_ < end_; ++scanned_) {
      if (buffer_[begin_ + scanned_] != '\n') continue;
      ++lines_;
      // A blank line (CRLF CRLF) ends the head.
      if (scanned_ >= 3 && std::memcmp(buffer_.get() + begin_ + scanned_ - 3, "\r\n\r\n", 4) == 0) {
        const bool fits = scanned_ < limits_.max_head_bytes;
        scanned_ = lines_ = 0;
        head_deadline_ = {};
        return fits ? Head::Ready : Head::TooLarge;
      }
      if (lines_ > limits_.max_header_lines + 1) return Head::TooLarge;
    }
    if (end_ - begin_ > limits_.max_head_bytes) return Head::TooLarge;
    const auto now = std::chrono::steady_clock::now();
    if (begin_ < end_) {
      if (head_deadline_ == std::chrono::steady_clock::time_point{}) head_deadline_ = now + limits_.head_timeout;
      else if (now >= head_deadline_) return Head::TooSlow;
    }
    if (begin_ == end_) begin_ = end_ = 0;
    if (end_ == capacity_) {
      std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
      end_ -= begin_;
      begin_ = 0;
    }
    const auto n = ::recv(sock_, buffer_.get() + end_, capacity_ - end_, MSG_DONTWAIT);
    if (n > 0) {
      end_ += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Head::More;
    return Head::Closed;
  }
}

// ---- workers ----

struct Workers::Worker {
  std::condition_variable wake;
  std::function<void()> job;
  std::thread thread;
};

Workers::Workers(size_t running, size_t most, std::function<void()> before_shutdown,
                 std::function<std::function<void()>()> find_work)
    : target_(std::max<size_t>(1, running)), most_(std::max(most, std::max<size_t>(1, running))),
      before_shutdown_(std::move(before_shutdown)), find_work_(std::move(find_work)) {}

Workers::~Workers() { shutdown(); }

Workers::Waiting::Waiting() : pool_(t_pool) {
  if (!pool_) return;
  std::unique_lock lock(pool_->mutex_);
  --pool_->running_;
  pool_->start_queued(lock);
  pool_->queued_.store(pool_->jobs_.size(), std::memory_order_relaxed);
}

Workers::Waiting::~Waiting() {
  if (!pool_) return;
  std::lock_guard lock(pool_->mutex_);
  ++pool_->running_;
}

void Workers::spawn(std::function<void()> job) {
  workers_.push_back(std::make_unique<Worker>());
  Worker *w = workers_.back().get();
  w->job = std::move(job);
  w->thread = std::thread([this, w] { run(*w); });
}

void Workers::start_queued(std::unique_lock<std::mutex> &) {
  while (!jobs_.empty() && running_ < target_) {
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    ++running_;
    if (!idle_.empty()) {
      Worker *w = idle_.back();
      idle_.pop_back();
      w->job = std::move(job);
      w->wake.notify_one();
    } else if (workers_.size() < most_) {
      spawn(std::move(job));
    } else {
      --running_;
      jobs_.push_front(std::move(job));
      return;
    }
  }
}

void Workers::enqueue(std::function<void()> job) {
  std::unique_lock lock(mutex_);
  if (stopping_) return; // the job's connection closes as it goes
  jobs_.push_back(std::move(job));
  start_queued(lock);
  queued_.store(jobs_.size(), std::memory_order_relaxed);
}

void Workers::run(Worker &w) {
  t_pool = this;
  std::unique_lock lock(mutex_);
  for (;;) {
    w.wake.wait(lock, [&] { return w.job || stopping_; });
    if (!w.job) return; // stopping, nothing left for this worker
    auto job = std::move(w.job);
    w.job = nullptr;
    lock.unlock();
    job();
    job = nullptr; // what it holds (a connection) goes before the lock is taken again
    lock.lock();
    --running_;
    if (!jobs_.empty() && (running_ < target_ || stopping_)) {
      w.job = std::move(jobs_.front());
      jobs_.pop_front();
      queued_.store(jobs_.size(), std::memory_order_relaxed);
      ++running_;
      continue;
    }
    // Work that is ready but not handed out yet (a connection whose next request has come) is
    // taken here, without a trip through the watcher and a wake-up of another thread.
    if (find_work_ && !stopping_ && running_ < target_) {
      ++running_;
      lock.unlock();
      auto found = find_work_();
      lock.lock();
      if (found) {
        w.job = std::move(found);
        continue;
      }
      --running_;
      if (!jobs_.empty() && (running_ < target_ || stopping_)) {
        w.job = std::move(jobs_.front());
        jobs_.pop_front();
        queued_.store(jobs_.size(), std::memory_order_relaxed);
        ++running_;
        continue;
      }
    }
    idle_.push_back(&w);
  }
}

void Workers::shutdown() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_ && workers_.empty()) return;
  }
  // Nothing new comes from the parked connections once their watcher has stopped.
  if (before_shutdown_) before_shutdown_();
  {
    std::lock_guard lock(mutex_);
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
  for (auto &w : workers_)
    if (w->thread.joinable()) w->thread.join();
  std::lock_guard lock(mutex_);
  workers_.clear();
  jobs_.clear();
}

// ---- the server ----

struct GuardedServer::Connection {
  Connection(socket_t s, const ConnectionLimits &limits, size_t requests) : sock(s), strm(s, limits), left(requests) {}
  ~Connection() {
    strm.flush();
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
  }
  socket_t sock;
  ConnectionStream strm;
  size_t left;
  std::chrono::steady_clock::time_point deadline{};
  bool registered = false; // in the epoll set (disarmed while it is served)
};

GuardedServer::GuardedServer(size_t running_workers, size_t most_workers, ConnectionLimits limits) : limits_(limits) {
  new_task_queue = [this, running_workers, most_workers] {
    workers_ = new Workers(running_workers, most_workers, [this] { stop_parking(); }, [this] {
      auto c = take_ready(0);
      return c ? serve_job(std::move(c)) : std::function<void()>();
    });
    return workers_;
  };
  epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
  wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (epoll_ < 0 || wake_ < 0) throw std::runtime_error("cannot make the connection watcher");
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.fd = wake_;
  ::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &ev);
  watcher_ = std::thread([this] { watch_parked(); });
}

GuardedServer::~GuardedServer() {
  stop_parking();
  ::close(epoll_);
  ::close(wake_);
}

ConnectionStream *GuardedServer::current_stream() { return t_current; }

bool GuardedServer::process_and_close_socket(socket_t sock) {
  // Answers go out whole at once: a head and body in two writes must not wait for an ACK.
  const int one = 1;
  ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  serve(std::make_unique<Connection>(sock, limits_, keep_alive_max_count_));
  return true;
}

void GuardedServer::serve(std::unique_ptr<Connection> c) {
  for (;;) {
    if (svr_sock_ == INVALID_SOCKET) return; // stopping: the connection closes
    const auto head = c->strm.poll_head();
    if (head == ConnectionStream::Head::More) {
      // A client that keeps its connection usually sends its next request at once: while
      // workers are to spare, this one waits a moment for it rather than passing the
      // connection through the watcher and back.
      if (c->strm.head_started() || !workers_ || !workers_->has_room()) return park(std::move(c));
      pollfd p{c->sock, POLLIN, 0};
      if (::poll(&p, 1, kNextRequestWaitMs) <= 0) return park(std::move(c));
      continue;
    }
    if (head == ConnectionStream::Head::Closed) return;
    if (head == ConnectionStream::Head::TooLarge) return answer_and_close(c->sock, "431 Request Header Fields Too Large");
    if (head == ConnectionStream::Head::TooSlow) return answer_and_close(c->sock, "408 Request Timeout");
    bool closed = false;
    t_current = &c->strm;
    const bool ok = process_request(c->strm, c->left == 1, closed, nullptr);
    t_current = nullptr;
    c->strm.flush();
    if (!ok || closed || c->strm.closing() || --c->left == 0) return;
  }
}

void GuardedServer::park(std::unique_ptr<Connection> c) {
  const bool started = c->strm.head_started();
  c->deadline = started ? c->strm.head_deadline() : std::chrono::steady_clock::now() + limits_.idle_timeout;
  if (!started) c->strm.release_buffer();
  const int fd = c->sock;
  std::lock_guard lock(parked_mutex_);
  if (parking_stopped_) return;
  epoll_event ev{};
  ev.events = EPOLLIN | EPOLLRDHUP | EPOLLONESHOT;
  ev.data.fd = fd;
  // Registered once (closing the socket takes it out); after that only armed again.
  const bool registered = c->registered;
  c->registered = true;
  auto &slot = parked_[fd];
  slot = std::move(c);
  if (::epoll_ctl(epoll_, registered ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, fd, &ev) != 0) parked_.erase(fd);
}

std::unique_ptr<GuardedServer::Connection> GuardedServer::take_ready(int timeout_ms) {
  epoll_event ev{};
  if (::epoll_wait(epoll_, &ev, 1, timeout_ms) != 1 || ev.data.fd == wake_) return nullptr;
  std::lock_guard lock(parked_mutex_);
  const auto it = parked_.find(ev.data.fd);
  if (it == parked_.end()) return nullptr;
  auto c = std::move(it->second);
  parked_.erase(it);
  return c;
}

std::function<void()> GuardedServer::serve_job(std::unique_ptr<Connection> c) {
  auto holder = std::make_shared<std::unique_ptr<Connection>>(std::move(c));
  return [this, holder] { serve(std::move(*holder)); };
}

void GuardedServer::watch_parked() {
  epoll_event events[128];
  auto next_sweep = std::chrono::steady_clock::now();
  for (;;) {
    const int n = ::epoll_wait(epoll_, events, 128, 100);
    std::vector<std::unique_ptr<Connection>> ready, expired;
    {
      std::lock_guard lock(parked_mutex_);
      if (parking_stopped_) return;
      for (int k = 0; k < n; ++k) {
        const int fd = events[k].data.fd;
        if (fd == wake_) continue;
        const auto it = parked_.find(fd);
        if (it == parked_.end()) continue;
        ready.push_back(std::move(it->second));
        parked_.erase(it);
      }
      const auto now = std::chrono::steady_clock::now();
      if (now >= next_sweep) {
        next_sweep = now + std::chrono::milliseconds(100);
        for (auto it = parked_.begin(); it != parked_.end();) {
          if (it->second->deadline > now) {
            ++it;
            continue;
          }
          ::epoll_ctl(epoll_, EPOLL_CTL_DEL, it->first, nullptr);
          expired.push_back(std::move(it->second));
          it = parked_.erase(it);
        }
      }
    }
    for (auto &c : ready) workers_->enqueue(serve_job(std::move(c)));
    // A head that did not come whole in time is told so; an idle connection just closes.
    for (auto &c : expired)
      if (c->strm.head_started()) answer_and_close(c->sock, "408 Request Timeout");
  }
}

void GuardedServer::stop_parking() {
  std::unordered_map<int, std::unique_ptr<Connection>> closing;
  {
    std::lock_guard lock(parked_mutex_);
    if (parking_stopped_) return;
    parking_stopped_ = true;
    closing.swap(parked_);
  }
  const uint64_t one = 1;
  // A wake-up only: when the counter cannot take it, the watcher is awake already.
  if (::write(wake_, &one, sizeof one) < 0) {
  }
  if (watcher_.joinable()) watcher_.join();
}

} // namespace devserver
