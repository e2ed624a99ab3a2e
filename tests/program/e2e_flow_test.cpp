// Whole runs of the game as a player plays them, through the program: the built-in player has
// the touches, and each test reads the run back from its dumps, its trace and the profile file
// left on disk. A victory from a fresh profile, a defeat with points to spend, the extra stage.
#include <string>
#include <vector>

#include "battle/rules.h"
#include "tests/program/e2e_program.h"

namespace {

using e2e::Json;

// The first dump from `from` on that `holds`; dumps.size() when there is none.
template <class Pred>
size_t findFrom(const std::vector<Json>& dumps, size_t from, Pred holds) {
  for (size_t i = from; i < dumps.size(); ++i)
    if (holds(dumps[i])) return i;
  return dumps.size();
}

// Skill levels bought so far: each skill starts at level 1.
int levelsBought(const Json& store) {
  return store["rl"].asInt() + store["bl"].asInt() + store["yl"].asInt() + store["pl"].asInt() - 4;
}

bool inBattle(const Json& d) {
  return d["scene"].text == "battle";
}
bool onStageSelect(const Json& d) {
  return d["scene"].text == "stage";
}
// The stage select with its tiles settled: tile k (1-based) shown in the middle when unlocked.
bool tileShown(const Json& d, int k) {
  const Json& tile = d["nodes"]["stageTiles" + std::to_string(k)];
  return tile["opacity"].asInt() == 255 && std::abs(tile["x"].number - 240) < 1;
}
bool tileHidden(const Json& d, int k) {
  return d["nodes"]["stageTiles" + std::to_string(k)]["opacity"].asInt() == 0;
}
// The level-up screen with its choices shown and points left.
bool choosing(const Json& d) {
  return inBattle(d) && d["battle"]["statPoints"].asInt() > 0 &&
         d["nodes"]["boostIcon"]["opacity"].asInt() == 255;
}
bool endButtonsShown(const Json& d) {
  return inBattle(d) && d["battle"]["battlePhase"].asInt() == phase::kOver &&
         d["nodes"]["stageButton"]["opacity"].asInt() == 255;
}

std::vector<std::string> scenesOf(const std::vector<Json>& trace) {
  std::vector<std::string> out;
  for (const Json& e : trace)
    if (e["event"].text == "scene") out.push_back(e["name"].text);
  return out;
}

bool played(const std::vector<Json>& trace, const std::string& music) {
  for (const Json& e : trace)
    if (e["event"].text == "music" && e["action"].text == "play" && e["name"].text == music)
      return true;
  return false;
}

// The store writes of one key, in order.
std::vector<double> writesOf(const std::vector<Json>& trace, const std::string& key) {
  std::vector<double> out;
  for (const Json& e : trace)
    if (e["event"].text == "store" && e["action"].text == "set" && e["key"].text == key)
      out.push_back(e["value"].number);
  return out;
}

// The records kept beside the profile's keys (battles won and lost, clear times): the dump's
// store leaves them to the records screen.
bool isRecordKey(const std::string& key) {
  return key == "won" || key == "lost" || key.rfind("time", 0) == 0;
}

// The profile file on disk holds exactly the keys the store has, with the values it reads.
void expectProfileOnDisk(const e2e::fs::path& file, const Json& store) {
  auto disk = e2e::readProfile(file);
  std::erase_if(disk, [](const auto& entry) { return isRecordKey(entry.first); });
  std::vector<std::string> present;
  for (const Json& key : store["present"].items) present.push_back(key.text);
  std::vector<std::string> onDisk;
  for (const auto& [key, value] : disk) onDisk.push_back(key);
  EXPECT_EQ(onDisk, present);
  for (const auto& [key, value] : disk) EXPECT_NEAR(value, store[key].number, 1e-4) << key;
}

class EndToEnd : public e2e::ProgramRuns {
 protected:
  struct Run {
    e2e::Result result;
    std::vector<Json> dumps, trace;
  };
  Run play(const std::string& script) {
    Run run;
    const e2e::fs::path trace = dir / "trace.jsonl";
    run.result = runHeadless(script, "run", "profile", {"--trace", trace.string()});
    EXPECT_EQ(run.result.status, 0) << run.result.err;
    run.dumps = e2e::jsonLines(run.result.out);
    run.trace = e2e::jsonLines(e2e::readFile(trace));
    return run;
  }
};

TEST_F(EndToEnd, AFreshProfileClearsStageOneSpendsItsPointsAndUnlocksTheSecondTile) {
  const Run run = play("seed 11\nautoplay on\n" + e2e::dumpEvery(10, 60 * 60));
  const std::vector<Json>& d = run.dumps;
  ASSERT_FALSE(d.empty());

  EXPECT_EQ(d[0]["scene"].text, "title");
  EXPECT_EQ(d[0]["nodes"]["nextLabel"]["text"].text, "NEXT:第1次大規模侵攻");
  const size_t select =
      findFrom(d, 0, [](const Json& x) { return onStageSelect(x) && tileShown(x, 1); });
  ASSERT_LT(select, d.size()) << "never reached the stage select";
  EXPECT_TRUE(tileHidden(d[select], 2));
  EXPECT_EQ(d[select]["store"]["best"].asInt(), 0);

  const size_t fight = findFrom(d, select, [](const Json& x) {
    return inBattle(x) && x["battle"]["battlePhase"].asInt() == phase::kPlaying &&
           x["battle"]["enemiesLeft"].asInt() > 0;
  });
  ASSERT_LT(fight, d.size()) << "the battle never opened";
  EXPECT_EQ(d[fight]["stagelv"].asInt(), 1);

  // Won: the best stage is written, then the points of the battle are on offer.
  const size_t screen = findFrom(d, fight, choosing);
  ASSERT_LT(screen, d.size()) << "the level-up screen never opened";
  EXPECT_EQ(d[screen]["battle"]["enemiesLeft"].asInt(), 0);
  EXPECT_EQ(d[screen]["store"]["best"].asInt(), 1);
  const int levelsGained = d[screen]["store"]["lv"].asInt() - 1;
  EXPECT_GT(levelsGained, 0);
  EXPECT_EQ(d[screen]["battle"]["statPoints"].asInt() + levelsBought(d[screen]["store"]),
            levelsGained);
  EXPECT_EQ(d[screen]["nodes"]["pointsLabel"]["text"].text,
            std::to_string(d[screen]["battle"]["statPoints"].asInt()));

  const size_t buttons = findFrom(d, screen, endButtonsShown);
  ASSERT_LT(buttons, d.size()) << "the end buttons never showed";
  EXPECT_EQ(d[buttons]["battle"]["statPoints"].asInt(), 0);
  EXPECT_EQ(levelsBought(d[buttons]["store"]), levelsGained) << "every point is spent";

  // The stage button: back on the stage select, which now offers stage 2.
  const size_t after =
      findFrom(d, buttons, [](const Json& x) { return onStageSelect(x) && tileShown(x, 2); });
  ASSERT_LT(after, d.size()) << "the stage select never showed tile 2";
  EXPECT_TRUE(tileShown(d[after], 1));
  for (int k = 3; k <= 11; ++k) EXPECT_TRUE(tileHidden(d[after], k)) << "tile " << k;
  EXPECT_EQ(d[after]["stage"]["stageBest"].asInt(), 1);

  const std::vector<std::string> scenes = scenesOf(run.trace);
  ASSERT_GE(scenes.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(scenes.begin(), scenes.begin() + 4),
            (std::vector<std::string>{"title", "stage", "battle", "stage"}));
  EXPECT_TRUE(played(run.trace, "win.mp3"));
  EXPECT_EQ(writesOf(run.trace, "best"), std::vector<double>{1});
  // One write of a level key per point spent.
  size_t levelWrites = 0;
  for (const char* key : {"rl", "bl", "yl", "pl"}) {
    const std::vector<double> w = writesOf(run.trace, key);
    for (size_t i = 1; i < w.size(); ++i) levelWrites += w[i] == w[i - 1] + 1;
  }
  EXPECT_EQ(levelWrites, static_cast<size_t>(levelsGained));

  // The run goes on into the next battle; the file holds what the last dump shows.
  expectProfileOnDisk(dir / "profile", d.back()["store"]);
  EXPECT_EQ(e2e::readProfile(dir / "profile").at("best"), 1);
}

TEST_F(EndToEnd, AHeroLeftToFallKeepsThePointsSpentAfterTheDefeat) {
  // A frail hero (500 hit points) fights for a while, earning levels, then stands still.
  const Run run = play(
      "seed 7\nstore ps -4500\nstart battle 1\n"
      "autoplay on\nwait 12\nautoplay off\nwait 60\ndump\n"
      "autoplay on\n" +
      e2e::dumpEvery(10, 12 * 60));
  const std::vector<Json>& d = run.dumps;
  ASSERT_FALSE(d.empty());

  const Json& fallen = d[0];
  ASSERT_TRUE(inBattle(fallen));
  EXPECT_TRUE(played(run.trace, "zenmetsu.mp3"));
  EXPECT_FALSE(played(run.trace, "win.mp3"));
  EXPECT_EQ(fallen["nodes"]["playerSprite"]["opacity"].asInt(), 0);
  const int levelsGained = fallen["store"]["lv"].asInt() - 1;
  ASSERT_GT(levelsGained, 0) << "the hero gained no level before standing still";
  EXPECT_EQ(fallen["battle"]["statPoints"].asInt(), levelsGained)
      << "the points wait on the level-up screen";
  EXPECT_EQ(levelsBought(fallen["store"]), 0);
  EXPECT_TRUE(choosing(fallen));

  // The player comes back, spends them and goes back to the stage select.
  const size_t select =
      findFrom(d, 1, [](const Json& x) { return onStageSelect(x) && tileShown(x, 1); });
  ASSERT_LT(select, d.size()) << "never got back to the stage select";
  const Json& store = d[select]["store"];
  EXPECT_EQ(levelsBought(store), levelsGained);
  EXPECT_EQ(store["best"].asInt(), 0);
  EXPECT_TRUE(tileHidden(d[select], 2)) << "a lost stage unlocks nothing";
  expectProfileOnDisk(dir / "profile", d.back()["store"]);
  EXPECT_EQ(levelsBought(d.back()["store"]), levelsGained);
  EXPECT_EQ(e2e::readProfile(dir / "profile").count("best"), 0u);
}

TEST_F(EndToEnd, WithTheTenStagesClearedTheExtraStageIsPlayedOneAboveTheBest) {
  // A profile as ten cleared stages leave it.
  const Run run = play(
      "seed 5\nstore best 10\nstore lv 131\nstore rl 43\nstore yl 50\nstore pl 40\n"
      "store rs 1.42\nstore ys 1.49\nstore ps 3900\n"
      "autoplay on\n" +
      e2e::dumpEvery(10, 70 * 60));
  const std::vector<Json>& d = run.dumps;
  ASSERT_FALSE(d.empty());
  EXPECT_EQ(d[0]["nodes"]["nextLabel"]["text"].text, "NEXT:第11次大規模侵攻");

  const size_t select =
      findFrom(d, 0, [](const Json& x) { return onStageSelect(x) && tileShown(x, 11); });
  ASSERT_LT(select, d.size()) << "the stage select never showed the extra tile";
  for (int k = 1; k <= 10; ++k) EXPECT_TRUE(tileShown(d[select], k)) << "tile " << k;
  EXPECT_EQ(d[select]["nodes"]["stageTiles11"]["texture"].text, "stx.png");

  const size_t extra = findFrom(d, select, [](const Json& x) {
    return inBattle(x) && x["battle"]["battlePhase"].asInt() == phase::kPlaying;
  });
  ASSERT_LT(extra, d.size()) << "the extra battle never opened";
  EXPECT_EQ(d[extra]["stagelv"].asInt(), 11);
  EXPECT_EQ(d[extra]["nodes"]["stageTitleSprite"]["texture"].text, "stx.png");

  const size_t won =
      findFrom(d, extra, [](const Json& x) { return x["store"]["best"].asInt() == 11; });
  ASSERT_LT(won, d.size()) << "the extra stage was not cleared";
  const size_t next =
      findFrom(d, won, [](const Json& x) { return inBattle(x) && x["stagelv"].asInt() != 11; });
  ASSERT_LT(next, d.size()) << "no second extra battle";
  EXPECT_EQ(d[next]["stagelv"].asInt(), 12) << "the next extra stage is one above the new best";

  // The script's own write of 10, then the clear.
  EXPECT_EQ(writesOf(run.trace, "best"), (std::vector<double>{10, 11}));
  expectProfileOnDisk(dir / "profile", d.back()["store"]);
  EXPECT_EQ(e2e::readProfile(dir / "profile").at("best"), 11);
}

}  // namespace
