// The game as the board's client: a battle played through the stage select is recorded, sent,
// played by the server and listed; an entry made while the board cannot be reached waits beside
// the profile and goes once it can; RANKING shows the board with the player's own row marked.
#include <gtest/gtest.h>

#include "tests/server/board_server.h"

namespace board_test {
namespace {

class BoardClient : public BoardDir {
 protected:
  void SetUp() override {
    BoardDir::SetUp();
    url = "sqlite:" + (dir / "board.db").string();
  }
  std::unique_ptr<Server> serve(const std::string& listen = "127.0.0.1:0") {
    auto s = std::make_unique<Server>(
        *this, std::vector<std::string>{"--database", url, "--workers", "2", "--listen", listen},
        "server");
    EXPECT_TRUE(s->up()) << s->errors();
    return s;
  }
  // The game's settings: the board's address, and the name and id it goes under there.
  void settings(int port, const std::string& extra = "") {
    fs::create_directories(dir / "config-home" / "mirajion");
    write("config-home/mirajion/settings", "board-url http://127.0.0.1:" + std::to_string(port) +
                                               "\nboard-name Flow\nboard-player " + playerId(9) +
                                               "\n" + extra);
  }
  // The strong hero's battle, reached as a player reaches it: the stage select, its first tile.
  static std::string throughTheStageSelect() {
    const std::string battle = strongHeroScript(7, 400);
    const size_t start = battle.find("start battle 1\n");
    return battle.substr(0, start) + "start stage\nframes 200\ntap 240 684\n" +
           battle.substr(start + 15) + "frames 600\n";
  }
  // Plays the script headless on the test's profile; the clear time the game kept.
  int play(const std::string& script) {
    const fs::path file = write("play.txt", script), trace = dir / "play.trace";
    const program_run::Result r = run({"--headless", "--script", file.string(), "--profile",
                                       (dir / "profile").string(), "--trace", trace.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    int frames = 0;
    for (const std::string& line : program_run::linesOf(readFile(trace))) {
      const Json e = parseJson(line);
      if (e["key"].text == "time1") frames = e["value"].asInt();
    }
    return frames;
  }
  std::string url;
};

TEST_F(BoardClient, AWonBattleThroughTheStageSelectIsListedWithTheTimeTheGameKept) {
  auto server = serve();
  settings(server->port());
  const int frames = play(throughTheStageSelect());
  ASSERT_GT(frames, 0) << "the battle was not won";
  const Server::Response page = server->get("/api/boards/1?player=" + playerId(9));
  ASSERT_EQ(page.json["entries"].items.size(), 1u) << page.body << server->errors();
  EXPECT_EQ(page.json["entries"][0]["name"].text, "Flow");
  EXPECT_EQ(page.json["entries"][0]["frames"].asInt(), frames);
  EXPECT_TRUE(page.json["entries"][0]["own"].boolean);
  EXPECT_EQ(readFile(dir / "board-outbox"), "");
}

// The keys as the replay has them: a pause taken with P and ended with the pause panel's Resume
// pressed through the keyboard's focus (a press the focus makes, not a touch of the player's).
TEST_F(BoardClient, ABattlePausedAndResumedByTheKeysIsListed) {
  auto server = serve();
  settings(server->port());
  std::string script = throughTheStageSelect();
  size_t at = script.find("tap 240 684");
  for (int launch = 0; launch < 20; ++launch) at = script.find("down ", at + 1);  // in play
  script.insert(at, "key p\nframes 20\nkey down\nframes 1\nkey enter\nframes 20\n");
  const int frames = play(script);
  ASSERT_GT(frames, 0) << "the battle was not won";
  const Server::Response page = server->get("/api/boards/1?player=" + playerId(9));
  ASSERT_EQ(page.json["entries"].items.size(), 1u) << page.body << server->errors();
  EXPECT_EQ(page.json["entries"][0]["frames"].asInt(), frames);
}

TEST_F(BoardClient, AnEntryMadeOfflineWaitsBesideTheProfileAndGoesOnceTheBoardAnswers) {
  int port = 0;
  {
    auto first = serve();
    port = first->port();
  }  // the board is gone: nothing answers there now
  settings(port);
  const int frames = play(throughTheStageSelect());
  ASSERT_GT(frames, 0);
  ASSERT_TRUE(fs::exists(dir / "board-outbox"));
  EXPECT_NE(readFile(dir / "board-outbox").find("\"frames\":" + std::to_string(frames)),
            std::string::npos);

  auto server = serve("127.0.0.1:" + std::to_string(port));
  ASSERT_TRUE(server->up());
  play("start title\nframes 10\n");  // the next run sends what waits
  const Server::Response page = server->get("/api/boards/1");
  ASSERT_EQ(page.json["entries"].items.size(), 1u) << page.body;
  EXPECT_EQ(page.json["entries"][0]["frames"].asInt(), frames);
  EXPECT_EQ(readFile(dir / "board-outbox"), "");
}

TEST_F(BoardClient, TheBuiltInPlayersWinsAreNotSent) {
  auto server = serve();
  settings(server->port());
  const fs::path script = write("attract.txt", "frames 12000\n"), trace = dir / "attract.trace";
  const program_run::Result r =
      run({"--autoplay", "--headless", "--script", script.string(), "--profile",
           (dir / "profile").string(), "--trace", trace.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_NE(readFile(trace).find("\"key\":\"time1\""), std::string::npos) << "no battle was won";
  EXPECT_EQ(server->get("/api/boards/1").json["entries"].items.size(), 0u);
  EXPECT_FALSE(fs::exists(dir / "board-outbox"));
}

TEST_F(BoardClient, RankingShowsTheBoardWithThePlayersOwnRowMarked) {
  if (std::system("command -v Xvfb > /dev/null") != 0) GTEST_SKIP() << "needs Xvfb";
  std::optional<Replay> fast = played(*this, strongHeroScript(11, 400));
  std::optional<Replay> slow = played(*this, strongHeroScript(7, 400));
  ASSERT_TRUE(fast && slow);
  if (fast->frames > slow->frames) std::swap(fast, slow);
  auto server = serve();
  ASSERT_EQ(server
                ->post("/api/entries",
                       entryBody(fast->text, fast->frames, fast->level, playerId(1), "Ren"))
                .status,
            201);
  ASSERT_EQ(server
                ->post("/api/entries",
                       entryBody(slow->text, slow->frames, slow->level, playerId(9), "Flow"))
                .status,
            201);
  settings(server->port(), "language en\n");
  // In a window the frames take their real time, so the board's replies come in meanwhile.
  const fs::path script = write("ranking.txt",
                                "start title\nframes 150\ntap 240 166\nframes 30\n"
                                "tap 350 90\nframes 180\ndump\n");
  const program_run::Result r =
      finish(start({MIRAJION_VIRTUAL_DISPLAY, MIRAJION_BINARY, "--script", script.string(),
                    "--profile", (dir / "profile").string()},
                   "ranking"));
  ASSERT_EQ(r.status, 0) << r.err;
  const Json dump = parseJson(r.dumps().back());
  std::vector<std::string> lines;
  for (const Json& line : dump["screen"]["lines"].items) lines.push_back(line.text);
  const auto shows = [&](const std::string& part) {
    for (const std::string& l : lines)
      if (l.find(part) != std::string::npos) return true;
    return false;
  };
  ASSERT_TRUE(shows("ONLINE BOARD")) << r.dumps().back();
  EXPECT_TRUE(shows("Ren  ")) << r.dumps().back();
  EXPECT_TRUE(shows("★ You 2.")) << r.dumps().back();
  EXPECT_TRUE(shows("Board name: Flow")) << r.dumps().back();
}

}  // namespace
}  // namespace board_test
