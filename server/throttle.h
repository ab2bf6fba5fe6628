// Slows down password guessing: sign-in passwords, one-time codes and link passwords.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace devserver {

// Failed attempts per key (an address, an account, a link). A key may fail a few times freely;
// after that it must wait before its next attempt, the wait doubling with each further failure up
// to a cap, so that guessing slows to a crawl while someone who mistyped waits seconds. A success
// clears the key; failures are forgotten after a quiet while.
class GuessThrottle {
public:
  using Clock = std::chrono::steady_clock;
  struct Policy {
    int free_failures; // answered as wrong before the first wait
    std::chrono::seconds first_wait;
    std::chrono::seconds max_wait;
    std::chrono::seconds forget_after;
  };
  explicit GuessThrottle(Policy policy) : policy_(policy) {}

  // Whole seconds before the key may try again; 0 when it may now.
  int64_t wait_seconds(const std::string &key, Clock::time_point now = Clock::now());
  void failed(const std::string &key, Clock::time_point now = Clock::now());
  void succeeded(const std::string &key);

private:
  struct Record {
    int failures = 0;
    Clock::time_point last;
    Clock::time_point next_allowed;
  };
  void trim(Clock::time_point now);

  static constexpr size_t kMaxKeys = 50'000; // what an attacker can make the server remember
  Policy policy_;
  std::mutex mutex_;
  std::unordered_map<std::string, Record> records_;
};

// The throttles of one server, and the answer of a refused attempt.
struct Throttles {
  // Per address: the guesser's own machine.
  GuessThrottle address{{10, std::chrono::seconds(1), std::chrono::seconds(60), std::chrono::minutes(15)}};
  // Per account or link, from every address together: the cap stays short, as the rightful
  // user waits it too.
  GuessThrottle account{{10, std::chrono::seconds(1), std::chrono::seconds(30), std::chrono::minutes(15)}};

  // Seconds to wait before an attempt of this address on this account may be checked; 0: now.
  int64_t wait_seconds(const std::string &address, const std::string &account);
  void failed(const std::string &address, const std::string &account);
  void succeeded(const std::string &address, const std::string &account);
};

// "Too many attempts, try again in N seconds", in Persian, N in Persian digits.
std::string too_many_attempts_message(int64_t seconds);

} // namespace devserver
