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

  [[nodiscard]] bool null(const std::string &col) const;
  [[nodiscard]] int64_t i(const std::string &col) const;
  [[nodiscard]] std::optional<int64_t> oi(const std::string &col) const;
  [[nodiscard]] std::string s(const std::string &col) const;
  [[nodiscard]] std::optional<std::string> os(const std::string &col) const;

private:
  [[nodiscard]] const DbValue &at(const std::string &col) const;
  std::shared_ptr<const std::vector<std::string>> cols_;
  std::vector<DbValue> vals_;
};

class Db {
public:
  explicit Db(const std::string &path);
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
  // Grows after every statement that may have changed the data (counted once it has run):
  // what was read while it had one value still holds as long as it keeps that value.
  [[nodiscard]] uint64_t writes() const { return writes_.load(std::memory_order_acquire); }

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
    sqlite3 *conn_;
    sqlite3 *outer_;
  };

private:
  // The connection this thread uses now, and whether it is the shared one (then locked).
  [[nodiscard]] sqlite3 *conn() const;
  sqlite3 *take_reader();
  void give_reader(sqlite3 *conn);

  std::string path_;
  sqlite3 *db_ = nullptr;
  std::recursive_mutex mutex_;
  std::mutex readers_mutex_;
  std::condition_variable readers_free_;
  std::vector<sqlite3 *> readers_;
  size_t readers_open_ = 0;
  std::atomic<uint64_t> writes_{0};
};

// The `id` column of queries' results, kept while the database is unchanged (Db::writes()):
// paging through a big listing then reads one page of rows instead of counting and skipping
// the whole listing at every page. A few lists only; very long ones are not kept.
class IdLists {
public:
  using Ids = std::shared_ptr<const std::vector<int64_t>>;
  Ids get(Db &db, const std::string &sql, const DbArgs &args);

private:
  struct Item {
    std::string key;
    uint64_t writes;
    Ids ids;
  };
  static constexpr size_t kMaxLists = 16;
  static constexpr size_t kMaxLength = 200'000;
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
