// Beaten enemies: experience by kind, the kill chain in the slots, removal, reinforcements,
// victory, and the experience and level written to the profile.
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "combat_fixture.h"
#include "engine/store.h"
#include "engine/temporary_folder.h"
#include "engine/texture.h"
#include "kind_pictures.h"
#include "tests/common/json_reader.h"

namespace battle_test {
namespace {

// Lands a bolt on an enemy with one hit point and checks what the kill changes in the battle, the
// store and the sounds. The KillTest cases start a quiet battle, add enemies, call kill and read
// the battle's fields, some at once and some after a counted number of frames. The table tests
// that share one battle across their rows set the state a row depends on before its kill, since
// stagelv, the combo slots and the spawn counters carry over. The scripted fight instead runs the
// whole program and checks the same store writes through its trace, where their order shows.
class KillTest : public CombatTest {
 protected:
  // Beats the enemy with one bolt of the running burst (it has 1 hit point).
  void kill(eng::Node* enemy) {
    HelloWorld& b = battle();
    // The contact is made by hand between a shot 50 to the left and the enemy, so the kill is
    // complete when this returns and callers can check results without running a frame.
    b.boltActive = 1;
    touch(addShot(b.boltTex, {enemy->x() - 50, enemy->y()}, true), {100, 0}, enemy);
  }
  eng::Sprite* enemy1(int tag = 3) {
    return addEnemy(battle().picture(Kind::Enemy1), {1.5f * w, 1.5f * h}, 1, 0.0f, tag);
  }

  // Copies the pointers into a vector, so tests can index and loop over them; slot k of the tables
  // is element k - 1.
  std::vector<eng::Sprite*> slots() {
    const auto& all = battle().comboSlots;
    return {all.begin(), all.end()};
  }
  std::vector<eng::Label*> slotLabels() {
    const auto& all = battle().comboSlotLabels;
    return {all.begin(), all.end()};
  }
  // Ends a chain between table rows. The chain is read from slot opacity, so a slot left visible
  // by the previous kill would multiply the next one's experience.
  void hideChain() {
    HelloWorld& b = battle();
    std::vector<eng::Node*> all = {b.comboBanner, b.comboLabel};
    for (eng::Sprite* s : slots()) all.push_back(s);
    for (eng::Label* l : slotLabels()) all.push_back(l);
    for (eng::Node* n : all) {
      // Actions are stopped before the opacity is cleared, because a fade still running would go
      // on changing it in later frames.
      n->stopAllActions();
      n->setOpacity(0);
    }
  }
};

TEST_F(KillTest, ExperienceByKindStageAndRole) {
  struct Row {
    KindPicture kind;
    const char* file;
    // Experience is a base for the kind times the stage, tripled for tag 9: Enemy2 at stage 3
    // gives 15 x 3 = 45, and Gorlith with tag 9 at stage 9 gives 40 x 9 x 3 = 1080.
    int tag, stage, experience;
  };
  const Row rows[] = {
      {{Kind::Enemy1}, "enemy1.png", 3, 1, 10},
      {{Kind::Enemy2, kRight}, "enemy22.png", 3, 3, 45},
      {{Kind::H, kRight}, "enemyh12.png", 3, 5, 100},
      {{Kind::Enemy3}, "enemy3.png", 3, 12, 600},
      {{Kind::Enemy3, kRight}, "enemy32.png", 9, 10, 1500},
      {{Kind::Boss1, kRight}, "enemy12boss.png", 9, 1, 30},
      {{Kind::Boss2}, "enemy2boss.png", 9, 2, 90},
      {{Kind::BossE}, "enemye1boss.png", 9, 5, 300},
      {{Kind::Ryu}, "ryu1.png", 3, 6, 180},
      {{Kind::Ryu, kRight}, "ryu12.png", 9, 6, 540},
      {{Kind::Vesk}, "vesk1.png", 3, 8, 320},
      {{Kind::Gorlith, kRight}, "gorlith2.png", 9, 9, 1080},
  };
  HelloWorld& b = quietBattle(1);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    // The battle was started for stage 1, so pictures of kinds from other stages may not be in its
    // table yet; loadInto fills an empty place and leaves a filled one alone.
    eng::Texture* picture = row.kind.loadInto(b);
    // Set after the battle was built: the reward follows the value stagelv has at the moment of
    // the kill.
    stagelv = row.stage;
    hideChain();
    eng::Sprite* enemy = addEnemy(picture, {1.5f * w, 1.5f * h}, 1, 0.0f, row.tag);
    kill(enemy);
    EXPECT_EQ(b.unitArray->indexOf(enemy), -1);
    EXPECT_EQ(b.expGain, row.experience);
  }
}

TEST_F(KillTest, TheChainIsReadFromTheSlotsShowing) {
  struct Row {
    std::vector<int> showing;
    // The highest visible slot among 1 to 9 decides, and gaps do not matter: with 2 and 7 showing,
    // the kill takes slot 8 and counts 8 times. Slot 10 does not extend a chain, so 10 alone
    // starts again at slot 1, while 9 and 10 together give slot 10 once more.
    int slot, times;
  };
  const Row rows[] = {
      {{}, 1, 1},   {{1}, 2, 2},       {{3}, 4, 4},    {{1, 2, 3, 4, 5, 6, 7, 8, 9}, 10, 10},
      {{10}, 1, 1}, {{9, 10}, 10, 10}, {{2, 7}, 8, 8},
  };
  HelloWorld& b = quietBattle(1);
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "slot " << row.slot);
    hideChain();
    // The table counts slots from 1 and the vector from 0.
    for (int k : row.showing) slots()[static_cast<size_t>(k - 1)]->setOpacity(255);
    kill(enemy1());
    runFrames(1);

    EXPECT_EQ(b.expGain, 10 * row.times);
    eng::Sprite* slot = slots()[static_cast<size_t>(row.slot - 1)];
    eng::Label* text = slotLabels()[static_cast<size_t>(row.slot - 1)];
    EXPECT_EQ(slot->opacity(), 255);
    EXPECT_EQ(text->opacity(), 255);
    EXPECT_EQ(text->text(), "EXP+" + std::to_string(10 * row.times));
    // A first kill fills its slot but shows no combo caption, so the label keeps the zero opacity
    // hideChain gave it.
    if (row.times > 1) {
      EXPECT_EQ(b.comboLabel->text(), std::to_string(row.times) + "Combo!");
      EXPECT_EQ(b.comboLabel->opacity(), 255);
      EXPECT_EQ(b.comboBanner->opacity(), 255);
    } else {
      EXPECT_EQ(b.comboLabel->opacity(), 0);
    }
  }

  // Stage 10's last leader is worth 1500 alone and 3000 as the second kill of a chain.
  KindPicture{Kind::Enemy3}.loadInto(b);
  stagelv = 10;
  hideChain();
  // Slot 1 showing makes the next kill the second of a chain: 50 x 10 x 3 for the leader, doubled.
  b.comboSlots[0]->setOpacity(255);
  kill(addEnemy(b.picture(Kind::Enemy3), {1.5f * w, 1.5f * h}, 1, 0.0f, 9));
  EXPECT_EQ(b.expGain, 3000);
}

TEST_F(KillTest, TheChainLastsWhileTheLastSlotStillShows) {
  HelloWorld& b = quietBattle(1);
  kill(enemy1());
  // At 60 frames a second this is the 2 s mark, where the fade is only beginning, so the slot
  // still counts and the second kill is worth 10 x 2.
  runFrames(120);  // the slot shows 2 s, then fades over 0.25 s
  kill(enemy1());
  EXPECT_EQ(b.expGain, 20);
  EXPECT_EQ(b.comboLabel->text(), "2Combo!");
  // 150 frames are 2.5 s, longer than the 2.25 s a slot needs to vanish, so the next kill starts a
  // new chain in slot 1.
  runFrames(150);
  kill(enemy1());
  EXPECT_EQ(b.expGain, 10);
  runFrames(1);
  EXPECT_EQ(b.comboSlots[0]->opacity(), 255);
}

TEST_F(KillTest, TheBeatenEnemyLeavesWithItsBurst) {
  HelloWorld& b = quietBattle(1);
  eng::Sprite* before = addEnemy(b.picture(Kind::Enemy1), {1.0f * w, 1.5f * h}, 111);
  // The references held here and for the body keep both alive after the battle drops them, so
  // their parent, world and position can still be read below.
  eng::Ref<eng::Sprite> beaten = addEnemy(b.picture(Kind::Enemy1), {1.5f * w, 1.7f * h}, 1);
  eng::Sprite* after = addEnemy(b.picture(Kind::Enemy1), {2.0f * w, 1.5f * h}, 333);
  eng::Ref<eng::PhysicsBody> body = beaten->body();

  kill(beaten);

  // Index 0 is the entry the quiet battle already had; the two surviving enemies follow it. The
  // distinct hit points 111 and 333 show that unitArray and unitHp lost the same index, as a
  // mismatch would pair an enemy with another's value.
  ASSERT_EQ(b.unitArray->count(), 3);
  ASSERT_EQ(b.unitHp->count(), 3);
  EXPECT_EQ(b.unitArray->at(1), before);
  EXPECT_EQ(b.unitArray->at(2), after);
  EXPECT_EQ(hpOf(before), 111);
  EXPECT_EQ(hpOf(after), 333);
  EXPECT_EQ(beaten->parent(), nullptr);
  EXPECT_EQ(body->world(), nullptr);
  EXPECT_TRUE(b.defeatBurst->active());
  EXPECT_FLOAT_EQ(b.defeatBurst->duration(), 1.0f);
  EXPECT_EQ(b.defeatBurst->position(), beaten->position());
  EXPECT_EQ(audio().only("effect").back().file, "gekiha.mp3");
  EXPECT_EQ(b.enemiesLeft, 19);
}

TEST_F(KillTest, EveryFifthKillQueuesABatchWhileMoreThanNineRemain) {
  struct Row {
    int left, kills, queue;
    // The kill is counted first, then tested. From 12 left and 4 kills it reaches 11 and 5, so
    // five are queued, the counter returns to 0 and one spawns at once, leaving 4. From 15 and 9,
    // ten are queued and 9 remain. When no batch is due the counter keeps growing, as in 9 to 10.
    int leftAfter, killsAfter, queueAfter, spawned;
  };
  const Row rows[] = {
      {12, 4, 0, 11, 0, 4, 1},  // a new chain: appear runs at once with 5 queued
      {12, 4, 3, 11, 0, 8, 0},  // a chain already runs: the batch joins its queue
      {15, 9, 0, 14, 0, 9, 1},  // ten kills since the last batch
      {12, 3, 0, 11, 4, 0, 0}, {10, 4, 0, 9, 5, 0, 0},  // 9 left: no more batches
      {9, 9, 0, 8, 10, 0, 0},
  };
  HelloWorld& b = quietBattle(1);
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message()
                 << row.left << " left, " << row.kills << " kills, queue " << row.queue);
    b.enemiesLeft = row.left;
    b.killsSinceSpawn = row.kills;
    b.spawnQueue = row.queue;
    // spawnCount keeps running across the rows, so the difference from this value is what is
    // checked.
    const int spawned = b.spawnCount;
    kill(enemy1());
    EXPECT_EQ(b.enemiesLeft, row.leftAfter);
    EXPECT_EQ(b.killsSinceSpawn, row.killsAfter);
    EXPECT_EQ(b.spawnQueue, row.queueAfter);
    EXPECT_EQ(b.spawnCount - spawned, row.spawned);
  }
}

TEST_F(KillTest, TheLastKillRefillsThePlayerAndEndsTheBattle) {
  eng::store::setInt("lv", 50);
  HelloWorld& b = quietBattle(1);
  // The fraction is dropped in the refill: 12.7 adds 12 to the 5000 that level 50 brings, giving
  // 5012. The 7 hit points set next make the refill visible.
  b.ps = 12.7f;
  setPlayerHp(7);
  b.enemiesLeft = 1;
  kill(enemy1());

  EXPECT_EQ(b.enemiesLeft, 0);
  EXPECT_EQ(playerHp(), 5012);
  EXPECT_EQ(audio().only("releaseMusic").size(), 1u);
  EXPECT_EQ(eng::store::getInt("experience", -1), 10);  // the last kill still counts
  // The victory step is due on frame 120 exactly; checking at 119 as well catches one that comes
  // early.
  runFrames(119);
  EXPECT_EQ(b.clearedStage, 0);
  runFrames(1);  // result1, 2 s later
  EXPECT_EQ(b.clearedStage, 1);
  EXPECT_EQ(audio().only("musicOnce").back().file, "win.mp3");
}

TEST_F(KillTest, ExperienceAndLevelGoToTheStore) {
  struct Row {
    int lv, experience, stage;  // an enemy1 is worth 10 x the stage
    // The level needs 5 experience times its number, so 15 at level 3 and 5 at level 1. Reaching
    // it adds one level and resets experience to 0, however large the surplus.
    int lvAfter, experienceAfter;
  };
  const Row rows[] = {
      {3, 14, 1, 4, 0},   // 24 >= 15: one level, the surplus dropped
      {3, 14, 10, 4, 0},  // 114: still only one level
      {3, 0, 1, 3, 10},
      {1, 0, 1, 2, 0},  // a fresh profile reaches level 2 on its first kill
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "lv " << row.lv << ", experience " << row.experience
                                    << ", stage " << row.stage);
    // Written before the battle starts, because the kill works from the stored values and not from
    // the battle's own copies.
    eng::store::setInt("lv", row.lv);
    eng::store::setInt("experience", row.experience);
    HelloWorld& b = quietBattle(1);
    b.playerLevel = 99;  // stale copies are replaced by what the store holds
    b.experience = 99;
    stagelv = row.stage;
    kill(enemy1());

    EXPECT_EQ(eng::store::getInt("lv", -1), row.lvAfter);
    EXPECT_EQ(eng::store::getInt("experience", -1), row.experienceAfter);
    EXPECT_EQ(b.playerLevel, row.lvAfter);
    EXPECT_EQ(b.experience, row.experienceAfter);
    // A level gained brings the level-up presentation on the next frame.
    EXPECT_EQ(b.levelUpsPending, 0);
    runFrames(1);
    EXPECT_EQ(b.levelUpsPending, row.lvAfter > row.lv ? 1 : 0);
  }
}

using testjson::Json;

// The scripted fight of tests/battle/data, played by the program headless (its screenshots
// left out): kills, experience and levels in the store, the bolt burst, the boost pickup and
// the pause, as its dumps and trace tell them.
TEST(ScriptedFight, KillsRaiseTheLevelInTheStore) {
  namespace fs = std::filesystem;
  const eng::TemporaryFolder folder("mirajion-fight");
  ASSERT_TRUE(folder.made()) << folder.why();
  const fs::path& dir = folder.path();
  {
    // The enclosing block closes both streams, so the filtered script is fully on disk before the
    // program opens it.
    std::ifstream in(std::string(MIRAJION_TEST_DATA_DIR) + "/fight_stage1.txt");
    std::ofstream out(dir / "fight.txt");
    for (std::string line; std::getline(in, line);)
      if (line.rfind("screenshot", 0) != 0) out << line << "\n";
  }
  // Profile, trace and output all go into the temporary folder, so the run starts from a fresh
  // profile at level 1 and leaves the user's own untouched.
  const std::string cmd = std::string(MIRAJION_BINARY) + " --headless --profile " +
                          (dir / "p").string() + " --trace " + (dir / "t.jsonl").string() +
                          " --script " + (dir / "fight.txt").string() + " > " +
                          (dir / "out").string() + " 2> " + (dir / "err").string();
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::vector<Json> dumps, trace;
  {
    std::ifstream out(dir / "out"), traceFile(dir / "t.jsonl");
    // Standard output may hold other text too; lines starting with a brace are taken as dumps.
    for (std::string line; std::getline(out, line);)
      if (!line.empty() && line[0] == '{') dumps.push_back(testjson::parseJson(line));
    for (std::string line; std::getline(traceFile, line);)
      trace.push_back(testjson::parseJson(line));
  }
  // Also guards the dumps.back() calls below, which need at least one dump.
  ASSERT_GE(dumps.size(), 10u);

  // Every kill plays its burst sound and, on the same frame, writes the profile and flushes.
  int kills = 0, levels = 0, lastLevel = 1;
  for (size_t i = 0; i < trace.size(); ++i) {
    if (trace[i]["event"].text != "sound" || trace[i]["name"].text != "gekiha.mp3") continue;
    ++kills;
    const double frame = trace[i]["frame"].number;
    auto isStoreSet = [](const Json& e) {
      return e["event"].text == "store" && e["action"].text == "set";
    };
    size_t write = i + 1;
    // Skips other events of the kill's frame up to its first store write. The loop can also stop
    // at the end of the trace or on a later frame, and the two assertions after it tell these
    // cases apart.
    while (write < trace.size() && trace[write]["frame"].number == frame &&
           !isStoreSet(trace[write]))
      ++write;
    ASSERT_LT(write + 1, trace.size()) << "no store write after the kill on frame " << frame;
    ASSERT_EQ(trace[write]["frame"].number, frame);
    // A level-up writes lv, then experience as 0, then flushes; an ordinary kill writes experience
    // and flushes. The first key therefore tells which sequence to expect.
    const bool levelUp = trace[write]["key"].text == "lv";
    if (levelUp) {
      ++levels;
      EXPECT_EQ(trace[write]["value"].number, lastLevel + 1);
      lastLevel += 1;
      EXPECT_EQ(trace[write + 1]["key"].text, "experience");
      EXPECT_EQ(trace[write + 1]["value"].number, 0);
      // Steps onto the experience write, so that the flush is the next entry in both cases.
      ++write;
    } else {
      EXPECT_EQ(trace[write]["key"].text, "experience");
    }
    EXPECT_EQ(trace[write + 1]["event"].text, "store");
    EXPECT_EQ(trace[write + 1]["action"].text, "flush");
  }
  const double enemiesLeft = dumps.back()["battle"]["enemiesLeft"].number;
  EXPECT_GE(kills, 5) << "if the battle changed, rewrite the script with tools/fight_script.py";
  EXPECT_EQ(enemiesLeft, 20 - kills);
  EXPECT_GE(levels, 2);
  EXPECT_EQ(dumps.back()["battle"]["playerLevel"].number, lastLevel);

  bool burst = false, boosted = false, paused = false;
  std::string firstPaused;
  for (const Json& d : dumps) {
    const Json& battle = d["battle"];
    // Flags gather over all dumps, since a burst or boost may show in just some of them.
    burst |= battle["boltShotCount"].number == 5;
    boosted |= battle["boostGauge"].number > 0;
    if (battle["battlePhase"].number == phase::kPaused) {
      // Paused a second apart: the fighters have not moved.
      std::string fighters;
      for (const Json& unit : d["units"].items)
        fighters += std::to_string(unit["x"].number) + "," + std::to_string(unit["y"].number) + ";";
      // The first paused dump is the reference and later ones must match it. The paused flag is
      // set from the second on, so a script that yields a single paused dump fails the check at
      // the end.
      if (firstPaused.empty()) {
        firstPaused = fighters;
      } else {
        EXPECT_EQ(fighters, firstPaused);
        paused = true;
      }
    }
  }
  // The touches are aimed for the battle as it was when the script was written.
  const char* stale = "if the battle changed, rewrite the script with tools/fight_script.py";
  EXPECT_TRUE(burst) << stale;
  EXPECT_TRUE(boosted) << stale;
  EXPECT_TRUE(paused) << stale;
}

}  // namespace
}  // namespace battle_test
