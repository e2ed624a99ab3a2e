// The connection pool and the URL forms it opens.
#include "server/database.h"

#include <charconv>
#include <filesystem>

namespace board::db {

// Opens a database from its URL and lends out its connections, up to a fixed number at once. take
// reuses an idle connection or opens another, and the lease's destructor returns it through
// giveBack, which drops dead ones. The mutex guards the idle list and the lent count, and a
// waiting take wakes when a place is freed. Row values are read as text and converted on request,
// with an Error for a null or a bad number.
const std::string& Row::text(size_t i) const {
  const std::optional<std::string>& v = values.at(i);
  if (!v) throw Error("a null where a value was expected");
  return *v;
}

int64_t Row::integer(size_t i) const {
  const std::string& t = text(i);
  int64_t out = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
  // The whole text must be the number, so "12a" throws instead of giving 12.
  if (ec != std::errc() || end != t.data() + t.size()) throw Error("not an integer: " + t);
  return out;
}

Transaction::~Transaction() {
  if (done_) return;
  try {
    c_.query("ROLLBACK");
  } catch (const Error&) {
    // A connection that cannot roll back is dropped by the pool (it is no longer alive).
  }
}

void Transaction::commit() {
  c_.query("COMMIT");
  // Set only after COMMIT succeeds; if it throws, the destructor still tries a rollback.
  done_ = true;
}

Database::Database(Kind kind, std::string target, std::string shown, size_t maxConnections)
    : kind_(kind),
      target_(std::move(target)),
      shown_(std::move(shown)),
      max_(std::max<size_t>(1, maxConnections)) {}

Database::~Database() = default;

std::unique_ptr<Database> Database::open(const std::string& url, size_t maxConnections,
                                         std::string* error) {
  try {
    if (url.rfind("sqlite:", 0) == 0) {
      std::string path = url.substr(7);
      if (path.rfind("//", 0) == 0) path = path.substr(2);  // sqlite:///abs/path
      if (path.empty()) {
        *error = "the SQLite URL names no file (sqlite:PATH)";
        return nullptr;
      }
      const std::filesystem::path parent = std::filesystem::path(path).parent_path();
      std::error_code ec;
      if (!parent.empty()) std::filesystem::create_directories(parent, ec);
      std::unique_ptr<Database> db(
          new Database(Kind::Sqlite, path, "sqlite:" + path, maxConnections));
      // Connects at once, so a database that cannot be opened is reported here and not at the
      // first take.
      db->giveBack(db->connect());
      return db;
    }
    if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0) {
      std::string shown;
      std::unique_ptr<Connection> first = connectPostgres(url, &shown);
      std::unique_ptr<Database> db(new Database(Kind::Postgres, url, shown, maxConnections));
      db->giveBack(std::move(first));
      return db;
    }
  } catch (const Error& e) {
    *error = e.what();
    return nullptr;
  }
  *error = "unknown database URL (sqlite:PATH or postgresql://...)";
  return nullptr;
}

std::unique_ptr<Connection> Database::connect() {
  if (kind_ == Kind::Sqlite) return connectSqlite(target_);
  std::string ignored;
  return connectPostgres(target_, &ignored);
}

Database::Lease Database::take() {
  {
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [&] { return !idle_.empty() || lent_ < max_; });
    // The place is reserved under the lock, but connecting happens outside it, so a slow
    // connection does not block the others. A failed connect gives the place back and wakes a
    // waiter.
    ++lent_;
    if (!idle_.empty()) {
      std::unique_ptr<Connection> c = std::move(idle_.back());
      idle_.pop_back();
      return Lease(*this, std::move(c));
    }
  }
  try {
    return Lease(*this, connect());
  } catch (...) {
    std::lock_guard lock(mutex_);
    --lent_;
    freed_.notify_one();
    throw;
  }
}

void Database::giveBack(std::unique_ptr<Connection> c) {
  std::lock_guard lock(mutex_);
  if (c && c->alive()) idle_.push_back(std::move(c));
  // The connection that open() hands in was never lent, so the count may already be 0.
  if (lent_ > 0) --lent_;
  freed_.notify_one();
}

Database::Lease::~Lease() {
  if (db_ && c_) db_->giveBack(std::move(c_));
}

}  // namespace board::db
