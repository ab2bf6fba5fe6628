/*
 * Counts failed attempts per key and works out how long each key must wait. A caller asks
 * wait_seconds before checking a password, then reports failed or succeeded; nothing here blocks.
 * Throttles applies this to the address and the account at once.
 */
#include "throttle.h"

#include <algorithm>

namespace devserver {

int64_t GuessThrottle::wait_seconds(const std::string &key, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  const auto it = records_.find(key);
  if (it == records_.end() || it->second.next_allowed <= now) return 0;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(it->second.next_allowed - now).count();
  // Rounded up, so that a client is not told to return too early: 1500 ms gives 2.
  return (left + 999) / 1000;
}

void GuessThrottle::failed(const std::string &key, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  if (records_.size() >= kMaxKeys) trim(now);
  auto &r = records_[key];
  if (r.failures > 0 && now - r.last > policy_.forget_after) r = Record{};
  ++r.failures;
  r.last = now;
  // With free_failures 10 and first_wait 1 s, the 10th failure sets 1 s, the 11th 2 s, and the
  // 16th 64 s, cut to a max_wait of 60. The shift stops at 20 so that it cannot overflow.
  const int over = r.failures - policy_.free_failures + 1;
  if (over <= 0) return;
  auto wait = policy_.first_wait * (int64_t{1} << std::min(over - 1, 20));
  r.next_allowed = now + std::min<std::chrono::seconds>(wait, policy_.max_wait);
}

void GuessThrottle::succeeded(const std::string &key) {
  std::lock_guard lock(mutex_);
  records_.erase(key);
}

// Called with mutex_ held, so it must not lock it again.
void GuessThrottle::trim(Clock::time_point now) {
  for (auto it = records_.begin(); it != records_.end();)
    it = now - it->second.last > policy_.forget_after ? records_.erase(it) : std::next(it);
  // Still full of fresh keys (made up by a guesser): the ones with the fewest failures go.
  if (records_.size() < kMaxKeys) return;
  // Drops keys with 1 failure, then 2, and so on, until fewer than 37,500 are left, so the next
  // new keys do not each cause a scan.
  for (int keep_above = 1; records_.size() >= kMaxKeys * 3 / 4; ++keep_above)
    for (auto it = records_.begin(); it != records_.end();)
      it = it->second.failures <= keep_above ? records_.erase(it) : std::next(it);
}

int64_t Throttles::wait_seconds(const std::string &address, const std::string &account) {
  // The longer wait counts: both must have run out.
  return std::max(this->address.wait_seconds(address), this->account.wait_seconds(account));
}

void Throttles::failed(const std::string &address, const std::string &account) {
  this->address.failed(address);
  this->account.failed(account);
}

void Throttles::succeeded(const std::string &address, const std::string &account) {
  this->address.succeeded(address);
  this->account.succeeded(account);
}

std::string too_many_attempts_message(int64_t seconds) {
  static const char *const digits[] = {"۰", "۱", "۲", "۳", "۴", "۵", "۶", "۷", "۸", "۹"};
  std::string n;
  // Persian digits take several bytes in UTF-8, hence strings; 0 is shown as 1.
  for (const char c : std::to_string(std::max<int64_t>(1, seconds))) n += digits[c - '0'];
  return "تلاش های ناموفق زیادی انجام شد. لطفا " + n + " ثانیه دیگر دوباره تلاش کنید.";
}

} // namespace devserver
