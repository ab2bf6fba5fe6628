/*
 * Runs SQL on one shared read-write connection and a pool of read-only ones, and caches lists of
 * ids. conn() decides where a query goes: inside a ReadScope to the thread's own reader, without a
 * lock, and otherwise to the main connection under mutex_. exec() and script() raise a write
 * counter, as does query() when its statement writes, and IdLists accepts a cached list only while
 * that counter is unchanged. A Transaction keeps db.mutex() locked for its whole life.
 */
#include "db.h"

#include <stdexcept>

namespace devserver {

namespace {

struct StmtHandle {
  sqlite3_stmt *stmt = nullptr;
  ~StmtHandle() { sqlite3_finalize(stmt); }
};

// Parameters count from 1. Too many values raise SQLite's range error, while parameters left
// without a value are NULL. SQLITE_TRANSIENT makes SQLite copy a text, so it need not outlive the
// call.
void bind_all(sqlite3 *db, sqlite3_stmt *stmt, const DbArgs &args) {
  int idx = 1;
  for (const auto &a : args) {
    int rc = SQLITE_OK;
    if (std::holds_alternative<std::nullptr_t>(a)) {
      rc = sqlite3_bind_null(stmt, idx);
    } else if (const auto *iv = std::get_if<int64_t>(&a)) {
      rc = sqlite3_bind_int64(stmt, idx, *iv);
    } else if (const auto *dv = std::get_if<double>(&a)) {
      rc = sqlite3_bind_double(stmt, idx, *dv);
    } else {
      const auto &sv = std::get<std::string>(a);
      rc = sqlite3_bind_text(stmt, idx, sv.data(), static_cast<int>(sv.size()), SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK) throw std::runtime_error(std::string("sqlite bind: ") + sqlite3_errmsg(db));
    ++idx;
  }
}

// Compiles only the first statement of sql, since the rest is not asked for; several at once go
// through script().
void prepare(sqlite3 *db, const std::string &sql, StmtHandle &h) {
  if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &h.stmt, nullptr) != SQLITE_OK)
    throw std::runtime_error(std::string("sqlite prepare: ") + sqlite3_errmsg(db) + " in: " + sql);
}

constexpr size_t kMaxReaders = 16;
thread_local sqlite3 *t_reader = nullptr;

} // namespace

const DbValue &Row::at(const std::string &col) const {
  for (size_t k = 0; k < cols_->size(); ++k)
    if ((*cols_)[k] == col) return vals_[k];
  throw std::runtime_error("no column " + col);
}

bool Row::null(const std::string &col) const { return std::holds_alternative<std::nullptr_t>(at(col)); }

// NULL becomes 0 here; callers that must tell the two apart use oi().
int64_t Row::i(const std::string &col) const { return oi(col).value_or(0); }

// A fraction is cut towards zero (2.9 gives 2) and a text is parsed ("42" gives 42); a text that
// does not start with a number throws.
std::optional<int64_t> Row::oi(const std::string &col) const {
  const auto &v = at(col);
  if (const auto *iv = std::get_if<int64_t>(&v)) return *iv;
  if (const auto *dv = std::get_if<double>(&v)) return static_cast<int64_t>(*dv);
  if (const auto *sv = std::get_if<std::string>(&v)) return std::stoll(*sv);
  return std::nullopt;
}

std::string Row::s(const std::string &col) const { return os(col).value_or(""); }

std::optional<std::string> Row::os(const std::string &col) const {
  const auto &v = at(col);
  if (const auto *sv = std::get_if<std::string>(&v)) return *sv;
  if (const auto *iv = std::get_if<int64_t>(&v)) return std::to_string(*iv);
  if (const auto *dv = std::get_if<double>(&v)) return std::to_string(*dv);
  return std::nullopt;
}

Db::Db(const std::string &path) : path_(path) {
  // Memory statistics take a process-wide lock on every allocation: off, so readers run in parallel.
  static const bool configured = [] {
    // Accepted only before SQLite is initialized, hence ahead of the first open.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    return true;
  }();
  (void)configured;
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK)
    throw std::runtime_error("cannot open database " + path);
  sqlite3_busy_timeout(db_, 5000);
  script("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;");
}

Db::~Db() {
  for (auto *r : readers_) sqlite3_close(r);
  sqlite3_close(db_);
}

sqlite3 *Db::conn() const { return t_reader ? t_reader : db_; }

sqlite3 *Db::take_reader() {
  std::unique_lock lock(readers_mutex_);
  for (;;) {
    if (!readers_.empty()) {
      auto *r = readers_.back();
      readers_.pop_back();
      return r;
    }
    if (readers_open_ < kMaxReaders) break;
    readers_free_.wait(lock);
  }
  // Reserved before the lock is released, so that threads opening at the same time cannot pass
  // kMaxReaders; a failed open gives the place back and wakes a waiter.
  ++readers_open_;
  lock.unlock();
  sqlite3 *r = nullptr;
  if (sqlite3_open_v2(path_.c_str(), &r, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    sqlite3_close(r);
    std::lock_guard again(readers_mutex_);
    --readers_open_;
    readers_free_.notify_one();
    throw std::runtime_error("cannot open database for reading " + path_);
  }
  sqlite3_busy_timeout(r, 5000);
  // A small page cache each: they are many, and the operating system caches the file anyway.
  sqlite3_exec(r, "PRAGMA cache_size=-1024", nullptr, nullptr, nullptr);
  return r;
}

void Db::give_reader(sqlite3 *conn) {
  std::lock_guard lock(readers_mutex_);
  readers_.push_back(conn);
  readers_free_.notify_one();
}

Db::ReadScope::ReadScope(Db &db) : db_(db), conn_(db.take_reader()), outer_(t_reader) { t_reader = conn_; }

Db::ReadScope::~ReadScope() {
  // Restored first: once given back, conn_ may be taken by another thread, and it was opened
  // without a mutex of its own.
  t_reader = outer_;
  db_.give_reader(conn_);
}

std::vector<Row> Db::query(const std::string &sql, const DbArgs &args) {
  sqlite3 *c = conn();
  std::unique_lock<std::recursive_mutex> lock(mutex_, std::defer_lock);
  if (c == db_) lock.lock();
  StmtHandle h;
  prepare(c, sql, h);
  bind_all(c, h.stmt, args);
  auto cols = std::make_shared<std::vector<std::string>>();
  const int n = sqlite3_column_count(h.stmt);
  for (int c = 0; c < n; ++c) cols->emplace_back(sqlite3_column_name(h.stmt, c));
  std::vector<Row> rows;
  for (;;) {
    const int rc = sqlite3_step(h.stmt);
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) throw std::runtime_error(std::string("sqlite step: ") + sqlite3_errmsg(c));
    std::vector<DbValue> vals;
    vals.reserve(n);
    for (int c = 0; c < n; ++c) {
      switch (sqlite3_column_type(h.stmt, c)) {
      case SQLITE_INTEGER: vals.emplace_back(static_cast<int64_t>(sqlite3_column_int64(h.stmt, c))); break;
      case SQLITE_FLOAT: vals.emplace_back(sqlite3_column_double(h.stmt, c)); break;
      case SQLITE_NULL: vals.emplace_back(nullptr); break;
      default: {
        // The text is fetched before its length, as a conversion can change the byte count; the
        // explicit length keeps embedded zero bytes.
        const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(h.stmt, c));
        vals.emplace_back(std::string(t, static_cast<size_t>(sqlite3_column_bytes(h.stmt, c))));
      }
      }
    }
    rows.emplace_back(cols, std::move(vals));
  }
  // A writing statement, such as an INSERT with RETURNING, can come through here too and must make
  // cached id lists stale.
  if (!sqlite3_stmt_readonly(h.stmt)) writes_.fetch_add(1, std::memory_order_acq_rel);
  return rows;
}

std::optional<Row> Db::one(const std::string &sql, const DbArgs &args) {
  auto rows = query(sql, args);
  if (rows.empty()) return std::nullopt;
  return std::move(rows.front());
}

int64_t Db::exec(const std::string &sql, const DbArgs &args) {
  std::lock_guard lock(mutex_);
  StmtHandle h;
  prepare(db_, sql, h);
  bind_all(db_, h.stmt, args);
  int rc;
  while ((rc = sqlite3_step(h.stmt)) == SQLITE_ROW) {
  }
  // Raised before the error check, so a failed step also makes cached lists stale, which costs
  // only a new query.
  writes_.fetch_add(1, std::memory_order_acq_rel);
  if (rc != SQLITE_DONE) throw std::runtime_error(std::string("sqlite exec: ") + sqlite3_errmsg(db_));
  // SQLite updates this number only on INSERT, UPDATE and DELETE; after other statements it is
  // still that of an earlier one.
  return sqlite3_changes(db_);
}

void Db::script(const std::string &sql) {
  std::lock_guard lock(mutex_);
  char *err = nullptr;
  const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err);
  writes_.fetch_add(1, std::memory_order_acq_rel);
  if (rc != SQLITE_OK) {
    std::string msg = err ? err : "unknown";
    sqlite3_free(err);
    throw std::runtime_error("sqlite script: " + msg);
  }
}

// The id of the latest insert on the main connection by whichever thread, so keep a Transaction
// open from the insert to this call.
int64_t Db::last_id() const { return sqlite3_last_insert_rowid(db_); }

namespace {

// The statement and its values, with each value's kind, so that different queries never share a key.
std::string list_key(const std::string &sql, const DbArgs &args) {
  // The number 5 adds a zero byte and i5, the text "5" a zero byte and s1:5; the length keeps a
  // text from running into the next value.
  std::string key = sql;
  for (const auto &a : args) {
    key += '\0';
    if (std::holds_alternative<std::nullptr_t>(a)) key += 'n';
    else if (const auto *iv = std::get_if<int64_t>(&a)) key += 'i' + std::to_string(*iv);
    else if (const auto *dv = std::get_if<double>(&a)) key += 'd' + std::to_string(*dv);
    else {
      const auto &sv = std::get<std::string>(a);
      key += 's' + std::to_string(sv.size()) + ':' + sv;
    }
  }
  return key;
}

} // namespace

IdLists::Ids IdLists::get(Db &db, const std::string &sql, const DbArgs &args) {
  // Read before the query: a write that ends while it runs moves the count past this value,
  // so a list is never kept under a count newer than what it was read from.
  const uint64_t writes = db.writes();
  auto key = list_key(sql, args);
  {
    std::lock_guard lock(mutex_);
    for (auto it = items_.begin(); it != items_.end(); ++it) {
      if (it->key != key || it->writes != writes) continue;
      items_.splice(items_.begin(), items_, it);
      return items_.front().ids;
    }
  }
  auto ids = std::make_shared<std::vector<int64_t>>();
  // The list's mutex_ is not held during the query, so two threads may read the same list at once;
  // the later one replaces the earlier entry below.
  for (const auto &r : db.query(sql, args)) ids->push_back(r.i("id"));
  if (ids->size() > kMaxLength) return ids;
  std::lock_guard lock(mutex_);
  items_.remove_if([&](const Item &i) { return i.key == key || i.writes != db.writes(); });
  items_.push_front({std::move(key), writes, ids});
  if (items_.size() > kMaxLists) items_.pop_back();
  return ids;
}

// Savepoints nest: a step that has its own transaction can run inside a request's one.
Transaction::Transaction(Db &db) : db_(db), lock_(db.mutex()) { db_.exec("SAVEPOINT tx"); }

Transaction::~Transaction() {
  if (!done_) {
    try {
      // ROLLBACK TO undoes the changes but leaves the savepoint open, so RELEASE must follow.
      // Among nested ones of the same name SQLite picks the innermost. Errors are swallowed
      // because a destructor must not throw.
      db_.exec("ROLLBACK TO tx");
      db_.exec("RELEASE tx");
    } catch (...) {
    }
  }
}

// Releasing an inner savepoint only merges it into the outer one; the outermost release commits.
// done_ is set last, so that a failed release still leads to the rollback in the destructor.
void Transaction::commit() {
  db_.exec("RELEASE tx");
  done_ = true;
}

} // namespace devserver
