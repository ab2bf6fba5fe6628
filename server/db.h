// Thin SQLite wrapper: every statement is prepared and its values bound, never spliced.
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <variant>
#include <vector>

namespace devserver {

using DbValue = std::variant<std::nullptr_t, int64_t, double, std::string>;
using DbArgs = std::vector<DbValue>;

inline DbValue opt(const std::optional<std::string> &v) {
  return v ? DbValue(*v) : DbValue(nullptr);
}
inline DbValue opt(const std::optional<int64_t> &v) {
  return v ? DbValue(*v) : DbValue(nullptr);
}

class Row {
public:
  Row(std::shared_ptr<const std::vector<std::string>> cols, std::vector<DbValue> vals)
      : cols_(std::move(cols)), vals_(std::move(vals)) {}

  [[nodiscard]] bool null(std::string_view col) const;
  [[nodiscard]] int64_t i(std::string_view col) const;
  [[nodiscard]] std::optional<int64_t> oi(std::string_view col) const;
  [[nodiscard]] std::string s(std::string_view col) const;
  [[nodiscard]] std::optional<std::string> os(std::string_view col) const;
  // The text of a column without a copy; empty for NULL and numbers.
  [[nodiscard]] const std::string &text(std::string_view col) const;

private:
  [[nodiscard]] const DbValue &at(std::string_view col) const;
  std::shared_ptr<const std::vector<std::string>> cols_;
  std::vector<DbValue> vals_;
};

// Change counters kept in a fixed table of slots, one slot per key (keys sharing a slot share
// its counter, which only makes a cached value look changed when it is not). Readers compare
// a counter read before they read the data with its value when they reuse what they made of it.
class Stamps {
public:
  Stamps() : slots_(new std::atomic<uint64_t>[kSlots]) {
    for (size_t k = 0; k < kSlots; ++k) slots_[k].store(0, std::memory_order_relaxed);
  }
  [[nodiscard]] uint64_t get(int64_t key) const { return slots_[slot(key)].load(std::memory_order_acquire); }
  void bump(int64_t key) { slots_[slot(key)].fetch_add(1, std::memory_order_acq_rel); }

private:
  static constexpr size_t kBits = 16;
  static constexpr size_t kSlots = size_t{1} << kBits;
  static size_t slot(int64_t key) { return static_cast<size_t>((static_cast<uint64_t>(key) * 0x9E3779B97F4A7C15ull) >> (64 - kBits)); }
  std::unique_ptr<std::atomic<uint64_t>[]> slots_;
};

class Db {
public:
  explicit Db(const std::string &path, size_t max_readers = 16);
  ~Db();
  Db(const Db &) = delete;
  Db &operator=(const Db &) = delete;

  std::vector<Row> query(const std::string &sql, const DbArgs &args = {});
  std::optional<Row> one(const std::string &sql, const DbArgs &args = {});
  // Runs a statement; returns the number of changed rows.
  int64_t exec(const std::string &sql, const DbArgs &args = {});
  // Runs several statements without parameters (schema set-up only).
  void script(const std::string &sql);
  [[nodiscard]] int64_t last_id() const;
  // Grows after every commit that may have changed the data: what was read while it had one
  // value still holds as long as it keeps that value.
  [[nodiscard]] uint64_t writes() const { return writes_.load(std::memory_order_acquire); }

  // What changed, counted once the change is committed (see watch_changes):
  // - listing(key): the rows directly in a folder (key: its id) or in an account's root
  //   (key: root_key(owner)) came, went or changed;
  // - entry(id): what an entry's answer shows changed (its row, its tags or link, and for a
  //   folder the size of what it holds);
  // - people(): shares or the names of accounts changed (anyone's rights and lists of people).
  [[nodiscard]] const Stamps &listings() const { return listing_stamps_; }
  [[nodiscard]] const Stamps &entries() const { return entry_stamps_; }
  [[nodiscard]] uint64_t people() const { return people_.load(std::memory_order_acquire); }
  static int64_t root_key(int64_t owner_id) { return -owner_id - 1; }
  // Installs the triggers that report changes of entries, tags, links, shares and accounts on
  // the writing connection (after the schema exists).
  void watch_changes();

  // One connection shared by all request threads; callers hold this while they use it.
  std::recursive_mutex &mutex() { return mutex_; }

  // While one is alive, the thread's statements go to a read-only connection of its own from a
  // small pool, outside the lock above: WAL readers see the last commit and wait for no writer.
  class ReadScope {
  public:
    explicit ReadScope(Db &db);
    ~ReadScope();
    ReadScope(const ReadScope &) = delete;
    ReadScope &operator=(const ReadScope &) = delete;

  private:
    Db &db_;
    struct Conn *conn_;
    struct Conn *outer_;
  };

private:
  friend struct ChangeHooks;
  // The connection this thread uses now (a reader's inside a ReadScope, else the shared one).
  [[nodiscard]] struct Conn *conn() const;
  struct Conn *take_reader();
  void give_reader(struct Conn *conn);
  // After a statement on the shared connection: once nothing is left uncommitted, what the
  // triggers collected is counted.
  void after_write();

  std::string path_;
  std::unique_ptr<struct Conn> writer_;
  std::recursive_mutex mutex_;
  std::mutex readers_mutex_;
  std::condition_variable readers_free_;
  std::vector<struct Conn *> readers_;
  size_t readers_open_ = 0;
  size_t max_readers_;
  std::atomic<uint64_t> writes_{0};
  // Checkpoints run on a thread and connection of their own (see Db::Db).
  void checkpoints();
  static int wal_grew(void *self, sqlite3 *, const char *, int pages);
  std::mutex checkpoint_mutex_;
  std::condition_variable checkpoint_due_;
  bool checkpoint_wanted_ = false;
  bool log_grew_ = false;
  bool stopping_ = false;
  std::thread checkpointer_;
  Stamps listing_stamps_;
  Stamps entry_stamps_;
  std::atomic<uint64_t> people_{0};
  // Collected by the triggers while a transaction is open (the shared connection's lock held).
  std::vector<int64_t> pending_listings_;
  std::vector<int64_t> pending_entries_;
  bool pending_people_ = false;
  bool pending_write_ = false;
};

// The `id` column of queries' results, kept while what they read is unchanged: paging through a
// big listing then reads one page of rows instead of counting and skipping the whole listing at
// every page. A listing of one folder or root is kept until a row directly in it changes
// (Db::listings()); any other until anything changes (Db::writes()). A few lists only; very long
// ones are not kept.
class IdLists {
public:
  using Ids = std::shared_ptr<const std::vector<int64_t>>;
  // `scope`: the listing key the query reads alone, if it reads one.
  Ids get(Db &db, const std::string &sql, const DbArgs &args, std::optional<int64_t> scope);

private:
  struct Item {
    std::string key;
    std::optional<int64_t> scope;
    uint64_t stamp;
    Ids ids;
  };
  static uint64_t stamp_of(const Db &db, const std::optional<int64_t> &scope) {
    return scope ? db.listings().get(*scope) : db.writes();
  }
  static constexpr size_t kMaxLists = 32;
  static constexpr size_t kMaxLength = 500'000;
  static constexpr size_t kMaxIdsHeld = 4'000'000; // 32 MB of ids at most, all lists together
  std::mutex mutex_;
  std::list<Item> items_; // most recently used first
};

// Rolls back unless commit() was called.
class Transaction {
public:
  explicit Transaction(Db &db);
  ~Transaction();
  void commit();

private:
  Db &db_;
  std::unique_lock<std::recursive_mutex> lock_;
  bool done_ = false;
};

} // namespace devserver
