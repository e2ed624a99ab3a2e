// The board's storage: SQLite (one file, nothing to set up) or PostgreSQL (shared by many
// servers), behind one small interface. Statements are written once for both, with $1, $2, ...
// parameters; values travel as text, integers or null.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace board::db {

// A statement or connection that failed; the message names the database's own reason.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using Param = std::variant<std::nullptr_t, int64_t, std::string>;

struct Row {
  std::vector<std::optional<std::string>> values;
  bool isNull(size_t i) const { return !values.at(i); }
  const std::string& text(size_t i) const;
  int64_t integer(size_t i) const;
};

enum class Kind { Sqlite, Postgres };

class Connection {
 public:
  virtual ~Connection() = default;
  // One statement; its rows (none for a statement that returns none).
  virtual std::vector<Row> query(std::string_view sql, const std::vector<Param>& params = {}) = 0;
  // Several statements without parameters (a migration file).
  virtual void script(std::string_view sql) = 0;
  // Starts a transaction that will write (SQLite takes its write lock at once, so that two
  // writers never deadlock upgrading from a read).
  virtual void beginWrite() = 0;
  // False once the connection is unusable; the pool then makes a new one.
  virtual bool alive() = 0;
};

// A transaction on one connection: rolled back unless committed.
class Transaction {
 public:
  explicit Transaction(Connection& c) : c_(c) { c_.beginWrite(); }
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void commit();

 private:
  Connection& c_;
  bool done_ = false;
};

// The connections of one database, made as they are needed up to a limit and handed out one
// caller at a time.
class Database {
 public:
  // "sqlite:PATH" (the folder is made) or "postgresql://..." / "postgres://..." (libpq's URI).
  // Connects once to prove it works. Nothing and the reason when it does not.
  static std::unique_ptr<Database> open(const std::string& url, size_t maxConnections,
                                        std::string* error);
  ~Database();

  Kind kind() const { return kind_; }
  // The URL without any password, for messages.
  const std::string& describe() const { return shown_; }

  class Lease {
   public:
    Lease(Database& db, std::unique_ptr<Connection> c) : db_(&db), c_(std::move(c)) {}
    Lease(Lease&& o) noexcept = default;
    ~Lease();
    Connection& operator*() { return *c_; }
    Connection* operator->() { return c_.get(); }

   private:
    Database* db_;
    std::unique_ptr<Connection> c_;
  };
  // A connection of one's own until the lease ends. Throws Error when none can be made.
  Lease take();

 private:
  Database(Kind kind, std::string target, std::string shown, size_t maxConnections);
  std::unique_ptr<Connection> connect();
  void giveBack(std::unique_ptr<Connection> c);

  Kind kind_;
  std::string target_;  // the file name or the connection string
  std::string shown_;
  size_t max_;
  std::mutex mutex_;
  std::condition_variable freed_;
  std::vector<std::unique_ptr<Connection>> idle_;
  size_t lent_ = 0;
};

// Drivers (sqlite.cpp, postgres.cpp).
std::unique_ptr<Connection> connectSqlite(const std::string& path);
std::unique_ptr<Connection> connectPostgres(const std::string& conninfo, std::string* shown);

}  // namespace board::db
