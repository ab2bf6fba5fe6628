#include "db.h"

#include "name_order.h"

#include <chrono>
#include <stdexcept>

namespace devserver {

// One SQLite connection and its prepared statements, reused: preparing costs more than most of
// the statements themselves.
struct Conn {
  struct Prepared {
    sqlite3_stmt *stmt = nullptr;
    std::shared_ptr<const std::vector<std::string>> cols;
    bool busy = false;
  };
  sqlite3 *db = nullptr;
  std::unordered_map<std::string, Prepared> cache;

  ~Conn() {
    for (auto &[sql, p] : cache) sqlite3_finalize(p.stmt);
    sqlite3_close(db);
  }
};

namespace {

// Statements with lists of values of every length would fill the cache: it keeps a few hundred.
constexpr size_t kMaxCachedStatements = 400;

// A statement for one use: the cached one (reset and unbound afterwards) or, when that is in use
// or the cache is full, one of its own.
class Stmt {
public:
  Stmt(Conn &c, const std::string &sql) {
    auto it = c.cache.find(sql);
    if (it == c.cache.end() && c.cache.size() < kMaxCachedStatements) {
      Conn::Prepared p;
      p.stmt = prepare(c.db, sql);
      auto cols = std::make_shared<std::vector<std::string>>();
      for (int k = 0, n = sqlite3_column_count(p.stmt); k < n; ++k) cols->emplace_back(sqlite3_column_name(p.stmt, k));
      p.cols = std::move(cols);
      it = c.cache.emplace(sql, std::move(p)).first;
    }
    if (it != c.cache.end() && !it->second.busy) {
      cached_ = &it->second;
      cached_->busy = true;
      stmt_ = cached_->stmt;
      cols_ = cached_->cols;
      return;
    }
    stmt_ = prepare(c.db, sql);
    auto cols = std::make_shared<std::vector<std::string>>();
    for (int k = 0, n = sqlite3_column_count(stmt_); k < n; ++k) cols->emplace_back(sqlite3_column_name(stmt_, k));
    cols_ = std::move(cols);
  }
  ~Stmt() {
    if (!cached_) {
      sqlite3_finalize(stmt_);
      return;
    }
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    cached_->busy = false;
  }
  Stmt(const Stmt &) = delete;
  Stmt &operator=(const Stmt &) = delete;
  sqlite3_stmt *get() const { return stmt_; }
  const std::shared_ptr<const std::vector<std::string>> &cols() const { return cols_; }

private:
  static sqlite3_stmt *prepare(sqlite3 *db, const std::string &sql) {
    sqlite3_stmt *s = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &s, nullptr) != SQLITE_OK)
      throw std::runtime_error(std::string("sqlite prepare: ") + sqlite3_errmsg(db) + " in: " + sql);
    return s;
  }
  Conn::Prepared *cached_ = nullptr;
  sqlite3_stmt *stmt_ = nullptr;
  std::shared_ptr<const std::vector<std::string>> cols_;
};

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
      // The value outlives the statement's use (the caller's arguments): no copy.
      rc = sqlite3_bind_text(stmt, idx, sv.data(), static_cast<int>(sv.size()), SQLITE_STATIC);
    }
    if (rc != SQLITE_OK) throw std::runtime_error(std::string("sqlite bind: ") + sqlite3_errmsg(db));
    ++idx;
  }
}

thread_local Conn *t_reader = nullptr;

int64_t int_of(sqlite3_value *v) { return sqlite3_value_int64(v); }

} // namespace

// The functions the change triggers call, on the shared connection (its lock held).
struct ChangeHooks {
  // abrinak_entry_changed(id, parent_id, owner_id, path, type): a row of entries before or after a change.
  static void entry(sqlite3_context *ctx, int, sqlite3_value **argv) {
    auto *db = static_cast<Db *>(sqlite3_user_data(ctx));
    const int64_t id = int_of(argv[0]);
    db->pending_entries_.push_back(id);
    db->pending_listings_.push_back(sqlite3_value_type(argv[1]) == SQLITE_NULL ? Db::root_key(int_of(argv[2]))
                                                                                : int_of(argv[1]));
    // A file counts in the size of every folder above it: the ids on its path.
    const auto *type = reinterpret_cast<const char *>(sqlite3_value_text(argv[4]));
    if (type && std::string_view(type) == "folder") return;
    const auto *path = reinterpret_cast<const char *>(sqlite3_value_text(argv[3]));
    int64_t n = 0;
    bool digits = false;
    for (const char *p = path ? path : ""; ; ++p) {
      if (*p >= '0' && *p <= '9') {
        n = n * 10 + (*p - '0');
        digits = true;
        continue;
      }
      if (digits && n != id) db->pending_entries_.push_back(n);
      n = 0;
      digits = false;
      if (!*p) break;
    }
    sqlite3_result_null(ctx);
  }
  // abrinak_tagged(entry_id): a tag or link of the entry changed.
  static void tagged(sqlite3_context *ctx, int, sqlite3_value **argv) {
    static_cast<Db *>(sqlite3_user_data(ctx))->pending_entries_.push_back(int_of(argv[0]));
    sqlite3_result_null(ctx);
  }
  // abrinak_people_changed(): shares, or how an account is shown.
  static void people(sqlite3_context *ctx, int, sqlite3_value **) {
    static_cast<Db *>(sqlite3_user_data(ctx))->pending_people_ = true;
    sqlite3_result_null(ctx);
  }
};

const DbValue &Row::at(std::string_view col) const {
  for (size_t k = 0; k < cols_->size(); ++k)
    if ((*cols_)[k] == col) return vals_[k];
  throw std::runtime_error("no column " + std::string(col));
}

bool Row::null(std::string_view col) const { return std::holds_alternative<std::nullptr_t>(at(col)); }

int64_t Row::i(std::string_view col) const { return oi(col).value_or(0); }

std::optional<int64_t> Row::oi(std::string_view col) const {
  const auto &v = at(col);
  if (const auto *iv = std::get_if<int64_t>(&v)) return *iv;
  if (const auto *dv = std::get_if<double>(&v)) return static_cast<int64_t>(*dv);
  if (const auto *sv = std::get_if<std::string>(&v)) return std::stoll(*sv);
  return std::nullopt;
}

std::string Row::s(std::string_view col) const { return os(col).value_or(""); }

const std::string &Row::text(std::string_view col) const {
  static const std::string empty;
  const auto *sv = std::get_if<std::string>(&at(col));
  return sv ? *sv : empty;
}

std::optional<std::string> Row::os(std::string_view col) const {
  const auto &v = at(col);
  if (const auto *sv = std::get_if<std::string>(&v)) return *sv;
  if (const auto *iv = std::get_if<int64_t>(&v)) return std::to_string(*iv);
  if (const auto *dv = std::get_if<double>(&v)) return std::to_string(*dv);
  return std::nullopt;
}

Db::Db(const std::string &path, size_t max_readers) : path_(path), writer_(new Conn), max_readers_(max_readers) {
  // Memory statistics take a process-wide lock on every allocation: off, so readers run in parallel.
  static const bool configured = [] {
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    return true;
  }();
  (void)configured;
  // Only one thread at a time uses a connection (the shared one under mutex_, a reader inside
  // its scope): SQLite's own locks on each call would add nothing.
  if (sqlite3_open_v2(path.c_str(), &writer_->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK)
    throw std::runtime_error("cannot open database " + path);
  sqlite3_busy_timeout(writer_->db, 5000);
  // Temporary storage (the change triggers' schema, statement journals) in memory: on disk every
  // write made, wrote and deleted a file of its own while holding the writer's lock.
  script("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON; PRAGMA temp_store=MEMORY;");
  for (const auto &[name, args, fn] :
       {std::tuple{"abrinak_entry_changed", 5, &ChangeHooks::entry}, std::tuple{"abrinak_tagged", 1, &ChangeHooks::tagged},
        std::tuple{"abrinak_people_changed", 0, &ChangeHooks::people}})
    if (sqlite3_create_function(writer_->db, name, args, SQLITE_UTF8, this, fn, nullptr, nullptr) != SQLITE_OK)
      throw std::runtime_error("cannot register " + std::string(name));
  if (!register_name_order(writer_->db)) throw std::runtime_error("cannot register the order of names");
  // The log is copied back into the database by a thread of its own: done by the writer at the
  // end of a commit, as SQLite does by default, every thousandth page's commit waited for a sync
  // of both files with the writer's lock held, stalling every write behind it.
  sqlite3_wal_hook(writer_->db, &Db::wal_grew, this);
  checkpointer_ = std::thread([this] { checkpoints(); });
}

Db::~Db() {
  {
    std::lock_guard lock(checkpoint_mutex_);
    stopping_ = true;
  }
  checkpoint_due_.notify_one();
  checkpointer_.join();
  for (auto *r : readers_) delete r;
}

int Db::wal_grew(void *self, sqlite3 *, const char *, int pages) {
  auto *db = static_cast<Db *>(self);
  {
    std::lock_guard lock(db->checkpoint_mutex_);
    db->log_grew_ = true;
    // SQLite's own threshold for a checkpoint.
    if (pages < 1000) return SQLITE_OK;
    db->checkpoint_wanted_ = true;
  }
  db->checkpoint_due_.notify_one();
  return SQLITE_OK;
}

void Db::checkpoints() {
  Conn conn;
  if (sqlite3_open_v2(path_.c_str(), &conn.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
    return; // the writer's own commits still work; the log only grows until the next start
  sqlite3_busy_timeout(conn.db, 5000);
  sqlite3_exec(conn.db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
  std::unique_lock lock(checkpoint_mutex_);
  for (;;) {
    // Also once a second, for the pages of commits too small to call for one.
    checkpoint_due_.wait_for(lock, std::chrono::seconds(1), [this] { return checkpoint_wanted_ || stopping_; });
    if (stopping_) return;
    if (!checkpoint_wanted_ && !log_grew_) continue;
    checkpoint_wanted_ = log_grew_ = false;
    lock.unlock();
    // Passive: it waits for no reader and no writer; the writer starts the log over once all of
    // it is back in the database and no reader still reads it. Under a steady load readers
    // always do: past 64 MiB the log is started over by a checkpoint that waits for them.
    int log = 0, copied = 0;
    sqlite3_wal_checkpoint_v2(conn.db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &log, &copied);
    if (log > 16384 && copied == log)
      sqlite3_wal_checkpoint_v2(conn.db, nullptr, SQLITE_CHECKPOINT_RESTART, nullptr, nullptr);
    lock.lock();
  }
}

void Db::watch_changes() {
  // Temporary triggers: they live on this connection only, beside the functions they call.
  script(R"SQL(
CREATE TEMP TRIGGER IF NOT EXISTS watch_entries_insert AFTER INSERT ON main.entries BEGIN
  SELECT abrinak_entry_changed(NEW.id, NEW.parent_id, NEW.owner_id, NEW.path, NEW.type);
END;
CREATE TEMP TRIGGER IF NOT EXISTS watch_entries_update AFTER UPDATE ON main.entries BEGIN
  SELECT abrinak_entry_changed(OLD.id, OLD.parent_id, OLD.owner_id, OLD.path, OLD.type);
  SELECT abrinak_entry_changed(NEW.id, NEW.parent_id, NEW.owner_id, NEW.path, NEW.type);
END;
CREATE TEMP TRIGGER IF NOT EXISTS watch_entries_delete AFTER DELETE ON main.entries BEGIN
  SELECT abrinak_entry_changed(OLD.id, OLD.parent_id, OLD.owner_id, OLD.path, OLD.type);
END;
CREATE TEMP TRIGGER IF NOT EXISTS watch_tags_insert AFTER INSERT ON main.entry_tags BEGIN SELECT abrinak_tagged(NEW.entry_id); END;
CREATE TEMP TRIGGER IF NOT EXISTS watch_tags_delete AFTER DELETE ON main.entry_tags BEGIN SELECT abrinak_tagged(OLD.entry_id); END;
CREATE TEMP TRIGGER IF NOT EXISTS watch_links_insert AFTER INSERT ON main.links BEGIN SELECT abrinak_tagged(NEW.entry_id); END;
CREATE TEMP TRIGGER IF NOT EXISTS watch_links_delete AFTER DELETE ON main.links BEGIN SELECT abrinak_tagged(OLD.entry_id); END;
CREATE TEMP TRIGGER IF NOT EXISTS watch_shares_insert AFTER INSERT ON main.entry_users BEGIN SELECT abrinak_people_changed(); END;
CREATE TEMP TRIGGER IF NOT EXISTS watch_shares_update AFTER UPDATE ON main.entry_users BEGIN SELECT abrinak_people_changed(); END;
CREATE TEMP TRIGGER IF NOT EXISTS watch_shares_delete AFTER DELETE ON main.entry_users BEGIN SELECT abrinak_people_changed(); END;
CREATE TEMP TRIGGER IF NOT EXISTS watch_people_update AFTER UPDATE OF email, phone, first_name, last_name ON main.users
  BEGIN SELECT abrinak_people_changed(); END;
CREATE TEMP TRIGGER IF NOT EXISTS watch_people_delete AFTER DELETE ON main.users BEGIN SELECT abrinak_people_changed(); END;
)SQL");
}

Conn *Db::conn() const { return t_reader ? t_reader : writer_.get(); }

Conn *Db::take_reader() {
  std::unique_lock lock(readers_mutex_);
  for (;;) {
    if (!readers_.empty()) {
      auto *r = readers_.back();
      readers_.pop_back();
      return r;
    }
    if (readers_open_ < max_readers_) break;
    readers_free_.wait(lock);
  }
  ++readers_open_;
  lock.unlock();
  auto r = std::make_unique<Conn>();
  // The order of names too: the listings sort by it and read the indexes made with it.
  if (sqlite3_open_v2(path_.c_str(), &r->db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK ||
      !register_name_order(r->db)) {
    r.reset();
    std::lock_guard again(readers_mutex_);
    --readers_open_;
    readers_free_.notify_one();
    throw std::runtime_error("cannot open database for reading " + path_);
  }
  sqlite3_busy_timeout(r->db, 5000);
  // A small page cache each: they are many. The file is read through one shared mapping instead,
  // so what one reader read is there for all (the operating system's cache, no copies).
  sqlite3_exec(r->db, "PRAGMA cache_size=-2048; PRAGMA mmap_size=1073741824", nullptr, nullptr, nullptr);
  return r.release();
}

void Db::give_reader(Conn *conn) {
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

void Db::after_write() {
  if (!sqlite3_get_autocommit(writer_->db)) return; // still inside a transaction: not visible yet
  for (const auto k : pending_listings_) listing_stamps_.bump(k);
  for (const auto k : pending_entries_) entry_stamps_.bump(k);
  if (pending_people_) people_.fetch_add(1, std::memory_order_acq_rel);
  if (pending_write_ || !pending_listings_.empty() || !pending_entries_.empty() || pending_people_)
    writes_.fetch_add(1, std::memory_order_acq_rel);
  pending_listings_.clear();
  pending_entries_.clear();
  pending_people_ = pending_write_ = false;
}

std::vector<Row> Db::query(const std::string &sql, const DbArgs &args) {
  Conn *c = conn();
  const bool shared = c == writer_.get();
  std::unique_lock<std::recursive_mutex> lock(mutex_, std::defer_lock);
  if (shared) lock.lock();
  std::vector<Row> rows;
  {
    Stmt st(*c, sql);
    auto *s = st.get();
    bind_all(c->db, s, args);
    const int n = sqlite3_column_count(s);
    for (;;) {
      const int rc = sqlite3_step(s);
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) {
        if (shared) after_write();
        throw std::runtime_error(std::string("sqlite step: ") + sqlite3_errmsg(c->db));
      }
      std::vector<DbValue> vals;
      vals.reserve(static_cast<size_t>(n));
      for (int k = 0; k < n; ++k) {
        switch (sqlite3_column_type(s, k)) {
        case SQLITE_INTEGER: vals.emplace_back(static_cast<int64_t>(sqlite3_column_int64(s, k))); break;
        case SQLITE_FLOAT: vals.emplace_back(sqlite3_column_double(s, k)); break;
        case SQLITE_NULL: vals.emplace_back(nullptr); break;
        default: {
          const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(s, k));
          vals.emplace_back(std::string(t, static_cast<size_t>(sqlite3_column_bytes(s, k))));
        }
        }
      }
      rows.emplace_back(st.cols(), std::move(vals));
    }
    if (shared && !sqlite3_stmt_readonly(s)) pending_write_ = true;
  }
  if (shared) after_write();
  return rows;
}

std::optional<Row> Db::one(const std::string &sql, const DbArgs &args) {
  auto rows = query(sql, args);
  if (rows.empty()) return std::nullopt;
  return std::move(rows.front());
}

int64_t Db::exec(const std::string &sql, const DbArgs &args) {
  std::lock_guard lock(mutex_);
  int rc;
  {
    Stmt st(*writer_, sql);
    bind_all(writer_->db, st.get(), args);
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
    }
    pending_write_ = true;
  }
  after_write();
  if (rc != SQLITE_DONE) throw std::runtime_error(std::string("sqlite exec: ") + sqlite3_errmsg(writer_->db));
  return sqlite3_changes(writer_->db);
}

void Db::script(const std::string &sql) {
  std::lock_guard lock(mutex_);
  char *err = nullptr;
  const int rc = sqlite3_exec(writer_->db, sql.c_str(), nullptr, nullptr, &err);
  pending_write_ = true;
  after_write();
  if (rc != SQLITE_OK) {
    std::string msg = err ? err : "unknown";
    sqlite3_free(err);
    throw std::runtime_error("sqlite script: " + msg);
  }
}

int64_t Db::last_id() const { return sqlite3_last_insert_rowid(writer_->db); }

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

IdLists::Ids IdLists::get(Db &db, const std::string &sql, const DbArgs &args, std::optional<int64_t> scope) {
  // Read before the query: a change committed while it runs moves the stamp past this value, so
  // a list is never kept under a stamp newer than what it was read from.
  const uint64_t stamp = stamp_of(db, scope);
  auto key = list_key(sql, args);
  {
    std::lock_guard lock(mutex_);
    for (auto it = items_.begin(); it != items_.end(); ++it) {
      if (it->key != key) continue;
      if (it->stamp != stamp) {
        items_.erase(it);
        break;
      }
      items_.splice(items_.begin(), items_, it);
      return items_.front().ids;
    }
  }
  auto ids = std::make_shared<std::vector<int64_t>>();
  for (const auto &r : db.query(sql, args)) ids->push_back(r.i("id"));
  if (ids->size() > kMaxLength) return ids;
  std::lock_guard lock(mutex_);
  items_.remove_if([&](const Item &i) { return i.key == key || i.stamp != stamp_of(db, i.scope); });
  items_.push_front({std::move(key), scope, stamp, ids});
  size_t held = 0;
  for (const auto &i : items_) held += i.ids->size();
  while (items_.size() > kMaxLists || (items_.size() > 1 && held > kMaxIdsHeld)) {
    held -= items_.back().ids->size();
    items_.pop_back();
  }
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
