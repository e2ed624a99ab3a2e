// The board's server from outside: the real program on 127.0.0.1, the real game playing the
// replays, and the same tests on SQLite and on PostgreSQL.
#include <gtest/gtest.h>

#include <future>

#include "server/verifier.h"
#include "tests/server/board_server.h"

namespace board_test {
namespace {

// Each test starts one or more servers, posts replays that the game has just played, and compares
// the JSON answers with what the game recorded. The database fixture runs its tests once for each
// value of this enum: its set-up picks the URL, and its servers share that URL within a test, so
// entries outlive a server and can pass between servers. The second fixture uses SQLite alone, for
// budgets, request limits and the site's files. Servers stop when their pointers go out of scope,
// which some tests use to restart on the same data.
enum class Store { Sqlite, Postgres };

class BoardOnDatabase : public BoardDir, public ::testing::WithParamInterface<Store> {
 protected:
  void SetUp() override {
    // The base set-up comes first because the SQLite branch below builds its path from `dir`.
    ProgramDir::SetUp();
    if (GetParam() == Store::Postgres) {
      Postgres* pg = Postgres::shared();
      // A skip in the set-up also skips the test body, so a machine without PostgreSQL reports
      // these cases as skipped, not failed.
      if (!pg) GTEST_SKIP() << "PostgreSQL cannot start here: " << Postgres::why();
      // The tests expect places counted from an empty board, so each one needs a database of its
      // own.
      url = pg->freshDatabase();
      ASSERT_FALSE(url.empty());
    } else {
      url = "sqlite:" + (dir / "data" / "board.db").string();
    }
  }

  // Starts a server on the test's database. `extra` goes after the defaults, so a flag given
  // again, such as "--workers 0", relies on the last value winning over the 2 here. The zero
  // limits let a test send many requests from one address without a 429.
  std::unique_ptr<Server> serve(std::vector<std::string> extra = {},
                                const std::string& tag = "server") {
    std::vector<std::string> args = {"--database",     url, "--workers",    "2",
                                     "--submit-limit", "0", "--read-limit", "0"};
    args.insert(args.end(), extra.begin(), extra.end());
    auto s = std::make_unique<Server>(*this, args, tag);
    // A fatal ASSERT needs a function returning void, so this records the failure and still hands
    // the server back.
    EXPECT_TRUE(s->up()) << s->errors();
    return s;
  }

  // Plays a battle of 400 launches for this seed. A lost battle marks the test as failed and gives
  // an empty replay with 0 frames, so the caller runs on without a crash.
  Replay win(uint64_t seed) {
    std::optional<Replay> r = played(*this, strongHeroScript(seed, 400));
    EXPECT_TRUE(r) << "the strong hero no longer wins stage 1 with seed " << seed;
    return r.value_or(Replay{});
  }

  std::string url;
};

TEST_P(BoardOnDatabase, ListsAVerifiedReplayAndShowsItOnTheBoardAcrossARestart) {
  const Replay replay = win(7);
  {
    // The inner block destroys this server before the second one opens the same database.
    auto server = serve();
    const Server::Response health = server->get("/health");
    EXPECT_EQ(health.status, 200);
    EXPECT_EQ(health.json["status"].text, "ok");
    EXPECT_EQ(health.json["version"].text, MIRAJION_VERSION);
    EXPECT_EQ(health.json["database"].text, GetParam() == Store::Sqlite ? "sqlite" : "postgresql");

    const Server::Response sent = server->post(
        "/api/entries", entryBody(replay.text, replay.frames, replay.level, playerId(1)));
    ASSERT_EQ(sent.status, 201) << sent.body;
    EXPECT_TRUE(sent.json["listed"].boolean);
    EXPECT_EQ(sent.json["board"].text, "1");
    EXPECT_EQ(sent.json["place"].asInt(), 1);
  }
  // A new server on the same database: the schema is already there, the entry too.
  auto server = serve({}, "again");
  const Server::Response mine = server->get("/api/boards/1?player=" + playerId(1));
  ASSERT_EQ(mine.status, 200) << mine.body;
  ASSERT_EQ(mine.json["entries"].items.size(), 1u);
  const Json& row = mine.json["entries"][0];
  EXPECT_EQ(row["place"].asInt(), 1);
  EXPECT_EQ(row["name"].text, "Aki");
  EXPECT_EQ(row["frames"].asInt(), replay.frames);
  EXPECT_EQ(row["level"].asInt(), replay.level);
  EXPECT_TRUE(row["own"].boolean);
  EXPECT_EQ(mine.json["own"]["place"].asInt(), 1);

  // The same row seen by another player: it is not marked as own, and the player without an entry
  // gets a null place.
  const Server::Response theirs = server->get("/api/boards/1?player=" + playerId(2));
  EXPECT_FALSE(theirs.json["entries"][0]["own"].boolean);
  EXPECT_TRUE(theirs.json["own"].isNull());
  // A known board without entries answers with an empty list, while an unknown board is a 404.
  EXPECT_EQ(server->get("/api/boards/2").json["entries"].items.size(), 0u);
  EXPECT_EQ(server->get("/api/boards/extra").status, 200);
  EXPECT_EQ(server->get("/api/boards/11").status, 404);
}

TEST_P(BoardOnDatabase, RefusesWhatTheReplayDoesNotShowAndSaysWhy) {
  const Replay replay = win(7);
  std::string shortened = replay.text.substr(0, replay.text.size() / 4);
  // Cuts back to just after the last newline, so the script ends on a whole line and is only too
  // short, not malformed.
  shortened.resize(shortened.rfind('\n') + 1);
  std::string reseeded = replay.text;
  // Replaces the first line up to its newline, so the same launches are played in a battle with
  // another seed.
  reseeded.replace(0, reseeded.find('\n'), "seed 8");
  // The added wait alone is over the limit of 216000 frames, however short the battle was.
  const std::string endless = replay.text + "frames 300000\n";
  std::string huge = replay.text;
  while (huge.size() < 2 * 1024 * 1024) huge += "# padding padding padding padding padding\n";

  struct Case {
    const char* what;
    std::string body;
    int status;
    std::string reason;  // a part of the error
  };
  // Each reason is matched as a part of the error. For a recorded time of 5000 the forged claim is
  // 4940, and the error must contain "clears stage 1 in 5000 frames, not 4940". With another seed
  // the battle may end in different ways, so only "the " is asked for there.
  const Case cases[] = {
      {"a forged time", entryBody(replay.text, replay.frames - 60, replay.level, playerId(1)), 422,
       "clears stage 1 in " + std::to_string(replay.frames) + " frames, not " +
           std::to_string(replay.frames - 60)},
      {"a forged level", entryBody(replay.text, replay.frames, replay.level + 1, playerId(1)), 422,
       "ends at level " + std::to_string(replay.level)},
      {"a replay cut short", entryBody(shortened, replay.frames, replay.level, playerId(1)), 422,
       "the replay ends before the battle does"},
      {"another seed", entryBody(reseeded, replay.frames, replay.level, playerId(1)), 422, "the "},
      {"another version",
       entryBody(replay.text, replay.frames, replay.level, playerId(1), "Aki", "0.0.1"), 422,
       std::string("comes from version 0.0.1; this board verifies version ") + MIRAJION_VERSION},
      {"an endless replay", entryBody(endless, replay.frames, replay.level, playerId(1)), 413,
       "the replay runs more than 216000 frames"},
      {"an oversized entry", entryBody(huge, replay.frames, replay.level, playerId(1)), 413,
       "too large"},
  };
  // One server takes all the cases, so the empty board at the end covers every refusal.
  auto server = serve();
  for (const Case& c : cases) {
    const Server::Response r = server->post("/api/entries", c.body);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
    EXPECT_NE(r.json["error"].text.find(c.reason), std::string::npos)
        << c.what << ": " << r.json["error"].text;
  }
  EXPECT_EQ(server->get("/api/boards/1").json["entries"].items.size(), 0u);
}

TEST_P(BoardOnDatabase, KeepsEachPlayersBestInTheBoardsOrder) {
  // Three battles with three times: the first player's two, the second player's one between.
  std::vector<Replay> wins = {win(7), win(11), win(23)};
  // The seeds do not tell which battle is fastest, so the replays are ordered by their measured
  // times. The strict checks below rule out ties, which would leave the expected places unclear.
  std::sort(wins.begin(), wins.end(),
            [](const Replay& a, const Replay& b) { return a.frames < b.frames; });
  ASSERT_LT(wins[0].frames, wins[1].frames);
  ASSERT_LT(wins[1].frames, wins[2].frames);
  const Replay &fast = wins[0], &middle = wins[1], &slow = wins[2];
  auto server = serve();
  auto send = [&](const Replay& r, int player, const std::string& name) {
    return server->post("/api/entries",
                        entryBody(r.text, r.frames, r.level, playerId(player), name));
  };
  // The slow entry is alone, so it is first. The middle one beats it and takes first place, then
  // player 1's fast one replaces the slow one and leads again.
  EXPECT_EQ(send(slow, 1, "Aki").json["place"].asInt(), 1);
  EXPECT_EQ(send(middle, 2, "Ren").json["place"].asInt(), 1);
  EXPECT_EQ(send(fast, 1, "Aki").json["place"].asInt(), 1);
  // The same entry sent again (a client that never saw the answer) is the same entry.
  EXPECT_EQ(send(fast, 1, "Aki").status, 201);

  const Server::Response page = server->get("/api/boards/1?top=5&player=" + playerId(2));
  // Four sends leave two rows: one for each player.
  ASSERT_EQ(page.json["entries"].items.size(), 2u) << page.body;
  EXPECT_EQ(page.json["entries"][0]["name"].text, "Aki");
  EXPECT_EQ(page.json["entries"][0]["frames"].asInt(), fast.frames);
  EXPECT_EQ(page.json["entries"][1]["name"].text, "Ren");
  EXPECT_TRUE(page.json["entries"][1]["own"].boolean);
  EXPECT_EQ(page.json["own"]["place"].asInt(), 2);
  // Out of the top rows, the player's own place still comes back.
  const Server::Response top1 = server->get("/api/boards/1?top=1&player=" + playerId(2));
  EXPECT_EQ(top1.json["entries"].items.size(), 1u);
  EXPECT_EQ(top1.json["own"]["place"].asInt(), 2);
  EXPECT_EQ(top1.json["own"]["frames"].asInt(), middle.frames);
}

// Servers without workers of their own queue entries in the shared database; the workers of
// other servers claim each once.
TEST_P(BoardOnDatabase, ServersSharingADatabaseShareTheVerifications) {
  std::vector<Replay> wins;
  for (uint64_t seed : {7, 11, 23, 31}) wins.push_back(win(seed));
  // This server verifies nothing itself, so a 201 from it shows that one of the other two did the
  // work.
  auto front = serve({"--workers", "0"}, "front");
  auto verifierA = serve({"--workers", "2"}, "workers-a");
  auto verifierB = serve({"--workers", "2"}, "workers-b");
  // A post is answered only after the verdict, so each runs on its own thread to have several
  // entries waiting at once. `k` is captured by value because the loop changes it.
  std::vector<std::future<int>> sent;
  for (size_t k = 0; k < wins.size(); ++k)
    sent.push_back(std::async(std::launch::async, [&, k] {
      const Replay& r = wins[k];
      return front->post("/api/entries", entryBody(r.text, r.frames, r.level, playerId(int(k) + 1)))
          .status;
    }));
  // Waits for every answer before the rows are counted, and before the captured locals go away.
  for (auto& s : sent) EXPECT_EQ(s.get(), 201);
  EXPECT_EQ(front->get("/api/boards/1").json["entries"].items.size(), wins.size());

  std::string error;
  auto db = board::db::Database::open(url, 1, &error);
  ASSERT_TRUE(db) << error;
  for (const board::db::Row& row : db->take()->query("SELECT attempts, status FROM submissions")) {
    // One attempt means that no entry was claimed by both servers or tried again.
    EXPECT_EQ(row.integer(0), 1);
    EXPECT_EQ(row.text(1), "listed");
  }
}

TEST_P(BoardOnDatabase, RefusesToStartOnADatabaseNewerThanItself) {
  { auto server = serve(); }
  std::string error;
  auto db = board::db::Database::open(url, 1, &error);
  ASSERT_TRUE(db) << error;
  // The first server has created this table and stopped. The row makes the database look migrated
  // by a later program.
  db->take()->query(
      "INSERT INTO schema_migrations (version, name, applied_ms) VALUES (99, 'later', 0)");
  // Built directly, because serve() would count a server that does not come up as a failure.
  Server refused(*this, {"--database", url}, "refused");
  EXPECT_FALSE(refused.up());
  EXPECT_EQ(refused.exitStatus(), 1);
  EXPECT_NE(refused.errors().find("newer than this server's"), std::string::npos)
      << refused.errors();
}

INSTANTIATE_TEST_SUITE_P(Databases, BoardOnDatabase,
                         ::testing::Values(Store::Sqlite, Store::Postgres),
                         [](const ::testing::TestParamInfo<Store>& info) {
                           return info.param == Store::Sqlite ? "SQLite" : "PostgreSQL";
                         });

class BoardServer : public BoardDir {
 protected:
  // Passes no limits of its own, so each test names the settings it depends on.
  std::unique_ptr<Server> serve(std::vector<std::string> extra) {
    std::vector<std::string> args = {"--database", "sqlite:" + (dir / "board.db").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    auto s = std::make_unique<Server>(*this, args, "server");
    EXPECT_TRUE(s->up()) << s->errors();
    return s;
  }
};

TEST_F(BoardServer, KillsAReplayOverItsBudget) {
  // A won battle, then a long wait within the frame limit: far more than a fifth of a second of
  // play.
  std::optional<Replay> replay = played(*this, strongHeroScript(7, 400) + "frames 190000\n");
  ASSERT_TRUE(replay);
  auto server = serve({"--verify-seconds", "0.2"});
  const auto before = std::chrono::steady_clock::now();
  const Server::Response r = server->post(
      "/api/entries", entryBody(replay->text, replay->frames, replay->level, playerId(1)));
  EXPECT_EQ(r.status, 422) << r.body;
  EXPECT_EQ(r.json["error"].text, "the replay took longer than 0.2 s to play");
  // Far above the 0.2 s budget to allow for a slow machine, yet it still fails if the kill comes
  // late.
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
}

TEST_F(BoardServer, HoldsAReplayToItsMemoryBudget) {
  if (!board::kReplayMemoryLimited)
    GTEST_SKIP() << "a sanitizer build plays replays without a memory budget";
  std::optional<Replay> replay = played(*this, strongHeroScript(7, 400));
  ASSERT_TRUE(replay);
  // The game holds some 15 to 65 MiB to play it (a thread stack for each core that decodes
  // pictures, up to eight) and reserves several times as much address space it never touches.
  struct Case {
    const char* budget;
    int status;
    std::string error;
  };
  // 8 MiB is below the least the game needs and 128 is about twice the most. The empty error
  // stands for an accepted entry, whose answer has no error text.
  const Case cases[] = {
      {"8", 422, "the replay needs more than 8 MiB to play"},
      {"128", 201, ""},
  };
  int player = 0;
  for (const Case& c : cases) {
    auto server = serve({"--verify-memory", c.budget});
    // Both servers use the same database file, so each case sends as a new player and does not
    // meet the other's entry.
    const Server::Response r = server->post(
        "/api/entries", entryBody(replay->text, replay->frames, replay->level, playerId(++player)));
    EXPECT_EQ(r.status, c.status) << c.budget << " MiB: " << r.body;
    EXPECT_EQ(r.json["error"].text, c.error) << c.budget << " MiB";
  }
}

TEST_F(BoardServer, LimitsRequestsFromEachAddress) {
  auto server = serve({"--submit-limit", "2", "--read-limit", "3"});
  // Unreadable entries count as much as good ones.
  EXPECT_EQ(server->post("/api/entries", "{}").status, 400);
  EXPECT_EQ(server->post("/api/entries", "{}").status, 400);
  const Server::Response limited = server->post("/api/entries", "{}");
  EXPECT_EQ(limited.status, 429);
  // A missing header gives an empty string, which atoi reads as 0, so this also checks that the
  // header is there.
  EXPECT_GE(std::atoi(limited.header("Retry-After").c_str()), 1);
  EXPECT_NE(limited.json["error"].text.find("too many"), std::string::npos);
  // Submissions are already used up here, so three good reads show that the two limits are counted
  // apart.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(server->get("/api/boards/1").status, 200);
  EXPECT_EQ(server->get("/api/boards/1").status, 429);
  EXPECT_EQ(server->get("/health").status, 200);  // a health check is never limited
}

TEST_F(BoardServer, ServesTheSiteBesideTheApi) {
  fs::create_directories(dir / "site");
  write("site/index.html", "<!doctype html><title>mirajion</title>");
  // The length is given because the data begins with a zero byte, where a plain C string would
  // end.
  write("site/mirajion.wasm", std::string("\0asm\1\0\0\0", 8));
  // Lies one folder above the served one, exactly where the "/../" request below points.
  write("secret.txt", "not for the web");
  auto server = serve({"--site", (dir / "site").string()});
  const Server::Response index = server->get("/");
  EXPECT_EQ(index.status, 200);
  EXPECT_NE(index.body.find("<title>mirajion</title>"), std::string::npos);
  const Server::Response wasm = server->get("/mirajion.wasm");
  EXPECT_EQ(wasm.status, 200);
  EXPECT_EQ(wasm.header("Content-Type"), "application/wasm");
  const Server::Response outside = server->get("/../secret.txt");
  // Any error status will do, as long as the file's text does not come back.
  EXPECT_GE(outside.status, 400);
  EXPECT_EQ(outside.body.find("not for the web"), std::string::npos);
  EXPECT_EQ(server->get("/api/boards/1").status, 200);
  EXPECT_EQ(server->get("/api/boards/1").header("Access-Control-Allow-Origin"), "*");
  // One range is served; many ranges of one file are refused.
  httplib::Client c = server->client();
  // Both ends of a range count, so this asks for the first five bytes.
  EXPECT_EQ(c.Get("/index.html", {{"Range", "bytes=0-4"}})->status, 206);
  EXPECT_EQ(c.Get("/index.html", {{"Range", "bytes=0-4,0-4,0-4"}})->status, 416);
  // A browser build served elsewhere asks first whether it may send entries.
  auto preflight = c.Options("/api/entries");
  // The result is empty when the connection fails, so it is checked before it is dereferenced.
  ASSERT_TRUE(preflight);
  EXPECT_EQ(preflight->status, 204);
  // Browsers ask first for a cross-origin post with a JSON content type, and send it only if this
  // header is allowed.
  EXPECT_EQ(preflight->get_header_value("Access-Control-Allow-Headers"), "Content-Type");
}

}  // namespace
}  // namespace board_test
