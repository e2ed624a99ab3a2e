// Bringing a database's schema up to date, once, however many servers start together.
#include "server/migrations.h"

#include <chrono>

namespace board {

namespace {

// Any fixed number: the PostgreSQL advisory lock that one migrating server holds.
constexpr int64_t kMigrationLock = 0x6d6972616a;

int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

int migrate(db::Database& database) {
  db::Database::Lease c = database.take();
  const bool postgres = database.kind() == db::Kind::Postgres;
  // The advisory lock belongs to the session, not to a transaction, so it stays held across every
  // commit in the loop below. A second server waits here and then reads the version the first one
  // left.
  if (postgres) c->query("SELECT pg_advisory_lock($1)", {kMigrationLock});
  // Declared after the lease, so it is destroyed first and unlocks on the connection that took the
  // lock. Errors are swallowed because an exception leaving a destructor would end the program.
  struct Unlock {
    db::Connection& c;
    bool on;
    ~Unlock() {
      if (!on) return;
      try {
        c.query("SELECT pg_advisory_unlock($1)", {kMigrationLock});
      } catch (const db::Error&) {
      }
    }
  } unlock{*c, postgres};

  c->script(
      "CREATE TABLE IF NOT EXISTS schema_migrations ("
      " version INTEGER PRIMARY KEY, name TEXT NOT NULL, applied_ms BIGINT NOT NULL)");
  int newestKnown = 0;
  for (const MigrationFile& f : migrationFiles())
    if (f.kind == database.kind()) newestKnown = std::max(newestKnown, f.version);

  int version = 0;
  for (;;) {
    db::Transaction tx(*c);
    const std::vector<db::Row> rows =
        c->query("SELECT COALESCE(MAX(version), 0) FROM schema_migrations");
    version = static_cast<int>(rows.at(0).integer(0));
    if (version > newestKnown)
      throw db::Error("the database's schema (version " + std::to_string(version) +
                      ") is newer than this server's (" + std::to_string(newestKnown) + ")");
    // Picks the lowest version above the current one, so neither gaps nor the order of the list
    // matter: at version 2 with files 5, 3 and 4, the next is 3.
    const MigrationFile* next = nullptr;
    for (const MigrationFile& f : migrationFiles())
      if (f.kind == database.kind() && f.version > version && (!next || f.version < next->version))
        next = &f;
    if (!next) break;
    c->script(next->sql);
    // The row shares the script's transaction, so a step that throws is never recorded as applied.
    c->query("INSERT INTO schema_migrations (version, name, applied_ms) VALUES ($1, $2, $3)",
             {int64_t{next->version}, std::string(next->name), nowMs()});
    tx.commit();
    version = next->version;
  }
  return version;
}

}  // namespace board
