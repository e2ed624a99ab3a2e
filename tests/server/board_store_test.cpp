// The verification queue in the database, below the HTTP server: what a worker may claim.
#include <gtest/gtest.h>

#include "server/board.h"
#include "server/migrations.h"
#include "tests/common/run_program.h"

namespace board {
namespace {

class Queue : public program_run::ProgramDir {
 protected:
  void SetUp() override {
    ProgramDir::SetUp();
    std::string error;
    database = db::Database::open("sqlite:" + (dir / "board.db").string(), 2, &error);
    ASSERT_TRUE(database) << error;
    migrate(*database);
    store = std::make_unique<BoardStore>(*database);
  }
  Entry entry(const std::string& version, char player) {
    Entry e;
    e.version = version;
    e.name = "Aki";
    e.player = std::string(kPlayerIdLength, player);
    e.claim = {1, 100, 2};
    e.replay = "seed 1\nstart battle 1\n";
    e.digest = sha256Hex(version + player);
    return e;
  }
  std::unique_ptr<db::Database> database;
  std::unique_ptr<BoardStore> store;
};

TEST_F(Queue, AWorkerClaimsOnlyItsOwnVersionsEntriesOnceUntilTheClaimIsStale) {
  const int64_t older = store->enqueue(entry("0.0.9", 'a'), 1000);
  const int64_t mine = store->enqueue(entry("0.1.0", 'b'), 2000);
  EXPECT_EQ(store->enqueue(entry("0.1.0", 'b'), 3000), mine);  // sent again: the same entry

  std::optional<Job> job = store->claim("0.1.0", 5000, 60000);
  ASSERT_TRUE(job);
  EXPECT_EQ(job->id, mine);
  EXPECT_EQ(job->attempts, 1);
  EXPECT_EQ(job->entry.replay, "seed 1\nstart battle 1\n");
  EXPECT_FALSE(store->claim("0.1.0", 6000, 60000));  // claimed; the other is not this version's
  // A claim older than the lease is taken over (its worker is gone); the first worker's verdict
  // then no longer counts.
  std::optional<Job> again = store->claim("0.1.0", 70000, 60000);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->attempts, 2);
  EXPECT_TRUE(store->finish(*again, true, "", 71000));
  EXPECT_FALSE(store->finish(*job, false, "late", 72000));
  EXPECT_EQ(store->state(mine)->status, Status::Listed);
  EXPECT_EQ(store->read("1", 10, "").entries.size(), 1u);

  std::optional<Job> old = store->claim("0.0.9", 73000, 60000);
  ASSERT_TRUE(old);
  EXPECT_EQ(old->id, older);
  store->release(old->id);  // put back unplayed
  EXPECT_EQ(store->state(older)->status, Status::Queued);
  EXPECT_EQ(store->waiting(), 1);
}

}  // namespace
}  // namespace board
