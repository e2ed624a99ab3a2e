// The board's statements. Every board is ordered the same way: the highest stage first (one
// stage on each of the ten boards), then the fastest clear, then the earliest entry.
#include "server/board.h"

namespace board {

namespace {

// Moves submissions through a queue held in the database and keeps one best row per player on each
// board. enqueue stores an entry as queued, claim makes it running, and finish settles it as
// listed or refused, unless release puts it back. The status column coordinates the workers:
// finish and release change a row only while it is running. Pages are read from the table of
// bests, not from the queue. Each store method borrows one connection and gives it back on return.
Status statusNamed(const std::string& s) {
  if (s == "running") return Status::Running;
  if (s == "listed") return Status::Listed;
  if (s == "refused") return Status::Refused;
  return Status::Queued;
}

// The order is fixed by position: rowOf reads columns 0 to 5, and read() takes submission_id from
// column 6.
constexpr const char* kRowColumns = "name, stage, frames, level, listed_ms, player, submission_id";

// The place stays 0 for the caller to fill in, since it depends on the other rows.
Row rowOf(const db::Row& r, const std::string& player) {
  Row row;
  row.name = r.text(0);
  row.stage = static_cast<int>(r.integer(1));
  row.frames = static_cast<int>(r.integer(2));
  row.level = static_cast<int>(r.integer(3));
  row.listedMs = r.integer(4);
  row.own = !player.empty() && r.text(5) == player;
  return row;
}

}  // namespace

int64_t BoardStore::enqueue(const Entry& e, int64_t nowMs) {
  db::Database::Lease c = db_.take();
  // A digest already stored makes the insert return no row. The stored entry keeps its status and
  // fields, and the second query only looks up its id.
  const std::vector<db::Row> inserted = c->query(
      "INSERT INTO submissions (digest, version, player, name, stage, frames, level, start_level,"
      " replay, replay_frames, status, created_ms)"
      " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, 'queued', $11)"
      " ON CONFLICT (digest) DO NOTHING RETURNING id",
      {e.digest, e.version, e.player, e.name, int64_t{e.claim.stage}, int64_t{e.claim.frames},
       int64_t{e.claim.level}, int64_t{e.startLevel}, e.replay, e.replayFrames, nowMs});
  if (!inserted.empty()) return inserted[0].integer(0);
  const std::vector<db::Row> found =
      c->query("SELECT id FROM submissions WHERE digest = $1", {e.digest});
  if (found.empty()) throw db::Error("an entry that is neither new nor stored");
  return found[0].integer(0);
}

int64_t BoardStore::waiting() {
  db::Database::Lease c = db_.take();
  return c->query("SELECT COUNT(*) FROM submissions WHERE status IN ('queued', 'running')")
      .at(0)
      .integer(0);
}

std::optional<Job> BoardStore::claim(const std::string& version, int64_t nowMs, int64_t leaseMs) {
  db::Database::Lease c = db_.take();
  // PostgreSQL: concurrent workers skip the rows another has locked. SQLite has one writer at a
  // time, so the statement alone is atomic.
  const char* skipLocked = db_.kind() == db::Kind::Postgres ? " FOR UPDATE SKIP LOCKED" : "";
  // Choosing, marking and reading the entry are one statement, so two workers cannot both take it
  // between steps. The lowest id goes first, whether it is queued or its claim has expired.
  const std::string sql =
      std::string(
          "UPDATE submissions SET status = 'running', claimed_ms = $1, attempts = attempts + 1"
          " WHERE id = (SELECT id FROM submissions"
          "  WHERE version = $3 AND (status = 'queued' OR (status = 'running' AND claimed_ms < $2))"
          "  ORDER BY id LIMIT 1") +
      skipLocked +
      ") AND status IN ('queued', 'running')"
      " RETURNING id, attempts, version, player, name, stage, frames, level, start_level, replay,"
      " replay_frames, digest";
  // With now at 100000 and a lease of 60000, $2 is 40000: a running entry claimed at 39999 is
  // taken over, one claimed at 40000 is not. A takeover raises attempts like a first claim does.
  const std::vector<db::Row> rows = c->query(sql, {nowMs, nowMs - leaseMs, version});
  if (rows.empty()) return std::nullopt;
  const db::Row& r = rows[0];
  Job job;
  job.id = r.integer(0);
  job.attempts = static_cast<int>(r.integer(1));
  Entry& e = job.entry;
  e.version = r.text(2);
  e.player = r.text(3);
  e.name = r.text(4);
  e.claim = {static_cast<int>(r.integer(5)), static_cast<int>(r.integer(6)),
             static_cast<int>(r.integer(7))};
  e.startLevel = static_cast<int>(r.integer(8));
  e.replay = r.text(9);
  e.replayFrames = r.integer(10);
  e.digest = r.text(11);
  return job;
}

void BoardStore::release(int64_t id) {
  db::Database::Lease c = db_.take();
  // The status test keeps a settled entry from returning to the queue. The attempts count is left
  // as it is, so the next claim adds to it.
  c->query(
      "UPDATE submissions SET status = 'queued', claimed_ms = NULL"
      " WHERE id = $1 AND status = 'running'",
      {id});
}

bool BoardStore::finish(const Job& job, bool listed, const std::string& reason, int64_t nowMs) {
  db::Database::Lease c = db_.take();
  // The verdict and the board row are committed together, so an entry is not left listed with its
  // board update missing. Declared after the lease, the transaction ends before the connection
  // goes back to the pool.
  db::Transaction tx(*c);
  const std::vector<db::Row> mine = c->query(
      "UPDATE submissions SET status = $2, reason = $3, done_ms = $4"
      " WHERE id = $1 AND status = 'running' RETURNING id",
      {job.id, std::string(listed ? "listed" : "refused"),
       listed ? db::Param(nullptr) : db::Param(reason), nowMs});
  // Returning here without a commit lets the transaction's destructor roll back.
  if (mine.empty()) return false;
  if (listed) {
    const Entry& e = job.entry;
    // The player's row is replaced only by a higher stage, or by fewer frames on the same stage.
    // Against a best of 900 frames, 850 replaces it, while 900 leaves the older row. The
    // submission counts as listed either way.
    c->query(
        "INSERT INTO bests (board, player, submission_id, name, stage, frames, level, listed_ms)"
        " VALUES ($1, $2, $3, $4, $5, $6, $7, $8)"
        " ON CONFLICT (board, player) DO UPDATE SET submission_id = excluded.submission_id,"
        " name = excluded.name, stage = excluded.stage, frames = excluded.frames,"
        " level = excluded.level, listed_ms = excluded.listed_ms"
        " WHERE excluded.stage > bests.stage"
        " OR (excluded.stage = bests.stage AND excluded.frames < bests.frames)",
        {boardOf(e.claim.stage), e.player, job.id, e.name, int64_t{e.claim.stage},
         int64_t{e.claim.frames}, int64_t{e.claim.level}, nowMs});
  }
  tx.commit();
  return true;
}

std::optional<SubmissionState> BoardStore::state(int64_t id) {
  db::Database::Lease c = db_.take();
  const std::vector<db::Row> rows =
      c->query("SELECT status, reason FROM submissions WHERE id = $1", {id});
  if (rows.empty()) return std::nullopt;
  SubmissionState s;
  s.status = statusNamed(rows[0].text(0));
  if (!rows[0].isNull(1)) s.reason = rows[0].text(1);
  return s;
}

Page BoardStore::read(const std::string& board, int top, const std::string& player) {
  db::Database::Lease c = db_.take();
  Page page;
  const std::vector<db::Row> rows = c->query(
      std::string("SELECT ") + kRowColumns +
          " FROM bests WHERE board = $1 ORDER BY stage DESC, frames, submission_id LIMIT $2",
      {board, int64_t{top}});
  for (const db::Row& r : rows) {
    page.entries.push_back(rowOf(r, player));
    // Counted after the push, so the first row gets place 1.
    page.entries.back().place = static_cast<int>(page.entries.size());
    if (page.entries.back().own) page.own = page.entries.back();
  }
  if (page.own || player.empty()) return page;
  const std::vector<db::Row> mine = c->query(
      std::string("SELECT ") + kRowColumns + " FROM bests WHERE board = $1 AND player = $2",
      {board, player});
  if (mine.empty()) return page;
  Row own = rowOf(mine[0], player);
  // Reached only when the player's row lies below the top rows. The conditions mirror the ORDER BY
  // above and must change with it: 41 rows ahead give place 42.
  const std::vector<db::Row> ahead = c->query(
      "SELECT COUNT(*) FROM bests WHERE board = $1 AND (stage > $2"
      " OR (stage = $2 AND (frames < $3 OR (frames = $3 AND submission_id < $4))))",
      {board, int64_t{own.stage}, int64_t{own.frames}, mine[0].integer(6)});
  own.place = static_cast<int>(ahead.at(0).integer(0)) + 1;
  page.own = own;
  return page;
}

}  // namespace board
