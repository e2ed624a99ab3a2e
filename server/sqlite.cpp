// The SQLite driver: one file in write-ahead-log mode, each commit synced before it returns,
// a writer waiting up to a few seconds for another's lock.
#include <sqlite3.h>

#include <map>

#include "server/database.h"

namespace board::db {

namespace {

// A statement blocked by another connection's lock retries for up to ten seconds before it fails
// as busy.
constexpr int kBusyMilliseconds = 10000;

class SqliteConnection : public Connection {
 public:
  explicit SqliteConnection(const std::string& path) {
    // NOMUTEX leaves out SQLite's own lock on the connection, so two threads must not use one
    // connection at the same time.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
      const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      db_ = nullptr;
      throw Error("cannot open the SQLite database '" + path + "': " + why);
    }
    sqlite3_busy_timeout(db_, kBusyMilliseconds);
    script("PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON;");
  }
  ~SqliteConnection() override {
    // sqlite3_close refuses to close a connection that still has unfinalized statements, so these
    // go first.
    for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
    sqlite3_close(db_);
  }

  std::vector<Row> query(std::string_view sql, const std::vector<Param>& params) override {
    sqlite3_stmt* stmt = prepared(sql);
    // The statement may have been used before: it must be reset before values can be bound, and a
    // reset alone keeps the old bindings.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    for (size_t k = 0; k < params.size(); ++k) {
      const std::string name = "$" + std::to_string(k + 1);
      // SQLite treats $1 as a name and numbers parameters by first appearance: in "VALUES ($2,
      // $1)", $2 has index 1. Index 0 means the statement does not use that parameter.
      const int index = sqlite3_bind_parameter_index(stmt, name.c_str());
      if (index == 0) continue;
      int rc = SQLITE_OK;
      if (const auto* i = std::get_if<int64_t>(&params[k]))
        rc = sqlite3_bind_int64(stmt, index, *i);
      else if (const auto* s = std::get_if<std::string>(&params[k]))
        rc = sqlite3_bind_text(stmt, index, s->data(), static_cast<int>(s->size()),
                               SQLITE_TRANSIENT);
      else
        rc = sqlite3_bind_null(stmt, index);
      if (rc != SQLITE_OK) fail("binding a value");
    }
    std::vector<Row> rows;
    for (;;) {
      const int rc = sqlite3_step(stmt);
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) {
        sqlite3_reset(stmt);
        fail("a statement");
      }
      Row row;
      const int n = sqlite3_column_count(stmt);
      for (int c = 0; c < n; ++c) {
        if (sqlite3_column_type(stmt, c) == SQLITE_NULL) {
          row.values.emplace_back();
        } else {
          // The text is fetched before its byte count, since the conversion to text can change the
          // size. Integers become text here as well, as in the PostgreSQL driver.
          const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
          row.values.emplace_back(
              std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt, c))));
        }
      }
      rows.push_back(std::move(row));
    }
    // A kept statement that is not reset could hold its read lock open.
    sqlite3_reset(stmt);
    return rows;
  }

  void script(std::string_view sql) override {
    char* message = nullptr;
    if (sqlite3_exec(db_, std::string(sql).c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
      const std::string why = message ? message : sqlite3_errmsg(db_);
      sqlite3_free(message);
      throw Error("SQLite: " + why);
    }
  }

  // IMMEDIATE takes the write lock at the start, where the busy timeout applies. A plain BEGIN
  // that reads first can fail at its first write without waiting.
  void beginWrite() override { query("BEGIN IMMEDIATE", {}); }
  bool alive() override { return db_ != nullptr; }

 private:
  [[noreturn]] void fail(const char* what) {
    throw Error(std::string("SQLite, ") + what + ": " + sqlite3_errmsg(db_));
  }

  // Statements are prepared once per connection and kept.
  sqlite3_stmt* prepared(std::string_view sql) {
    // The whole SQL text is the key and entries stay until the connection closes, so values belong
    // in parameters: each different text adds a statement.
    const std::string key(sql);
    if (auto found = statements_.find(key); found != statements_.end()) return found->second;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, key.c_str(), static_cast<int>(key.size()), &stmt, nullptr) !=
        SQLITE_OK)
      fail("preparing a statement");
    statements_.emplace(key, stmt);
    return stmt;
  }

  sqlite3* db_ = nullptr;
  std::map<std::string, sqlite3_stmt*> statements_;
};

}  // namespace

std::unique_ptr<Connection> connectSqlite(const std::string& path) {
  return std::make_unique<SqliteConnection>(path);
}

}  // namespace board::db
