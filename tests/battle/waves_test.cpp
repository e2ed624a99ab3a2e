// The spawn chain and the stage tables: when enemies come, which kinds with which bodies and hit
// points, stage 10's fixed line-up, the leaders, and the spawn gate.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "loop_fixture.h"

namespace battle_test {
namespace {

// Plays battles frame by frame at 60 frames a second and checks the enemies that come out. The
// timing tests use startBattle and runUntilPlay, let the spawn chain run by itself, and compare
// the frames from spawnFrames with spawnCount and spawnQueue. The other tests take a battle from
// builtBattle and ask spawnAt for one enemy at a chosen spawn count, so kind, hit points, tag and
// body can be checked without waiting for the chain. Spawn count 15 gives the stage's leader; the
// other counts used here give ordinary enemies.
constexpr float w = 480, h = 720;
constexpr float kPi = 3.14159265f;

class WavesTest : public LoopTest {
 protected:
  // Drops the enemy on the floor (restitution 0.5): it leaves at the product of the two.
  float reboundRatio(eng::Sprite* enemy) {
    eng::PhysicsBody* body = enemy->body();
    // Inverts mass = pi * r * r, which holds because the bodies have density 1.
    const float radius = std::sqrt(body->mass() / kPi);
    enemy->setPosition(2 * w, 0.15f * h + radius + 10);
    body->setVelocity({0, -150});
    float best = 0;
    for (int f = 0; f < 3; ++f) {
      runFrames(1);
      // Falling frames have a negative y velocity and never beat the starting 0, so an enemy that
      // hasn't bounced within the three frames gives 0. Keeping the maximum picks the speed
      // nearest the bounce; leaving at 75 after arriving at 150 reads as 0.5.
      best = std::max(best, body->velocity().y);
    }
    return best / 150;
  }
};

// Checks the gaps inside [from, to) only: the gap before `from` is left out, so a second chain can
// be checked without the pause that precedes it.
void expectOneASecond(const std::vector<uint64_t>& frames, size_t from, size_t to) {
  for (size_t k = from + 1; k < to; ++k)
    EXPECT_EQ(frames[k] - frames[k - 1], 60u) << "spawn " << k + 1;
}

TEST_F(WavesTest, TenSpawnsOneASecondFromTheStartOfPlay) {
  HelloWorld& b = startBattle(1);
  runUntilPlay();
  const uint64_t playStart = eng::engine::frame();
  // Ten spawns need only nine seconds after the first; the spare time shows that the chain stops
  // at ten.
  runFrames(60 * 14);
  const std::vector<uint64_t> frames = spawnFrames();
  ASSERT_EQ(frames.size(), 10u);
  EXPECT_EQ(frames[0], playStart) << "the first comes with the start of play";
  expectOneASecond(frames, 0, frames.size());
  EXPECT_EQ(b.spawnCount, 10);
  EXPECT_EQ(b.spawnQueue, 0);
}

TEST_F(WavesTest, FiveQuickKillsLengthenTheRunningChain) {
  HelloWorld& b = startBattle(1);
  runUntilPlay();
  // Frame 270 lies midway between the fifth spawn at 240 and the sixth at 300, so the count
  // doesn't hang on a single frame.
  runFrames(60 * 4 + 30);  // five enemies out, five still queued
  ASSERT_EQ(b.spawnCount, 5);
  killEnemies(5);
  // The five still waiting plus five for the kills; together with the five already out that makes
  // the 15 spawns below.
  EXPECT_EQ(b.spawnQueue, 10);
  runFrames(60 * 14);
  const std::vector<uint64_t> frames = spawnFrames();
  ASSERT_EQ(frames.size(), 15u);
  // Covers the whole run, so the kills may neither restart the one-second rhythm nor add a second
  // chain beside it.
  expectOneASecond(frames, 0, frames.size());
  EXPECT_EQ(b.spawnQueue, 0);
}

TEST_F(WavesTest, SlowKillsLetTheChainEndAndTheFifthStartsANewOne) {
  HelloWorld& b = startBattle(1);
  runUntilPlay();
  // The tenth spawn comes at second nine, so by now the chain has ended and kills can no longer
  // lengthen it.
  runFrames(60 * 12);
  ASSERT_EQ(b.spawnCount, 10);
  ASSERT_EQ(b.spawnQueue, 0);
  killEnemies(4);
  runFrames(60 * 3);
  EXPECT_EQ(spawnFrames().size(), 10u) << "no spawn before the fifth kill";
  const uint64_t fifthKill = eng::engine::frame();
  killEnemies(1);
  runFrames(60 * 6);
  const std::vector<uint64_t> frames = spawnFrames();
  ASSERT_EQ(frames.size(), 15u);
  EXPECT_EQ(frames[10], fifthKill) << "the new chain's first spawn is immediate";
  // Starts at index 10, because the gap between the tenth and eleventh spawns depends on when the
  // fifth kill came.
  expectOneASecond(frames, 10, frames.size());
}

// The scale is the sprite's once fully grown and the radius is that of the physics body. Neither
// follows from the other: ryu1.png has the largest scale but one of the smallest radii.
struct KindLook {
  float scale, radius;
  bool gravity;
};

const std::map<std::string, KindLook>& kinds() {
  static const std::map<std::string, KindLook> k = {
      {"enemy1.png", {0.375f, 97.5f, true}},
      {"enemy2.png", {0.5625f, 75, false}},
      {"enemyr1.png", {0.375f, 97.5f, true}},
      {"enemyh1.png", {0.375f, 97.5f, true}},
      {"enemye1.png", {0.375f, 97.5f, true}},
      {"enemy3.png", {0.375f, 97.5f, false}},
      {"ryu1.png", {1.125f, 75, false}},
      {"tarquell1.png", {0.375f, 97.5f, false}},
      {"vesk1.png", {0.375f, 97.5f, false}},
      {"gorlith1.png", {0.375f, 97.5f, false}},
      {"enemy1boss.png", {0.5625f, 112.5f, true}},
      {"enemy2boss.png", {0.5625f, 75, false}},
      {"enemyr1boss.png", {0.5625f, 112.5f, true}},
      {"enemyh1boss.png", {0.5625f, 112.5f, true}},
      {"enemye1boss.png", {0.5625f, 112.5f, true}},
  };
  return k;
}

struct StageCase {
  int stage;
  // The exact set that the draws must produce: a missing kind fails the test as much as a foreign
  // one.
  std::set<std::string> ordinary;
  int ordinaryHp;
  const char* leader;  // null: drawn by the pick
  int leaderHp;
};

TEST_F(WavesTest, KindsBodiesAndHitPointsByStage) {
  const std::set<std::string> upToE1 = {"enemy1.png", "enemy2.png", "enemyr1.png", "enemyh1.png",
                                        "enemye1.png"};
  std::set<std::string> everyKind = upToE1;
  everyKind.insert({"ryu1.png", "tarquell1.png", "vesk1.png", "gorlith1.png", "enemy3.png"});
  // Ordinary hit points are 500 times the stage, such as 3500 in stage 7; the leaders' follow no
  // such rule and are listed one by one.
  const StageCase cases[] = {
      {1, {"enemy1.png"}, 500, "enemy1boss.png", 5000},
      {2, {"enemy1.png"}, 1000, "enemy2boss.png", 10000},
      {3, {"enemy1.png", "enemy2.png"}, 1500, "enemyr1boss.png", 8000},
      {4, {"enemy1.png", "enemy2.png", "enemyr1.png"}, 2000, "enemyh1boss.png", 10000},
      {5,
       {"enemy1.png", "enemy2.png", "enemyr1.png", "enemyh1.png"},
       2500,
       "enemye1boss.png",
       12000},
      {6, upToE1, 3000, "ryu1.png", 20000},
      {7, upToE1, 3500, "tarquell1.png", 30000},
      {8, upToE1, 4000, "vesk1.png", 35000},
      {9, upToE1, 4500, "gorlith1.png", 40000},
      {10, upToE1, 5000, "enemy3.png", 66666},
      {12, everyKind, 6000, nullptr, 60000},
  };
  for (const StageCase& c : cases) {
    SCOPED_TRACE("stage " + std::to_string(c.stage));
    HelloWorld& b = builtBattle(c.stage);
    std::vector<eng::Ref<eng::Sprite>> spawned;  // held: one may be beaten meanwhile
    std::set<std::string> seen;
    // Enough draws for each kind to turn up: with ten equally likely kinds, a given one would be
    // missed with a chance of 0.9^60, about 0.002.
    for (int i = 0; i < 60; ++i) {
      eng::Sprite* enemy = spawnAt(0);
      spawned.push_back(enemy);
      seen.insert(enemy->texture()->fileName());
      EXPECT_EQ(enemy->tag(), 3);
      EXPECT_EQ(hpOf(enemy), c.ordinaryHp);
    }
    EXPECT_EQ(seen, c.ordinary);

    // Indexed by the battle's randomPick and used only where the case names no leader. The order
    // matters: pick 0 is enemy3.png and pick 9 is enemy1boss.png.
    static const char* const kLeadersByPick[] = {
        "enemy3.png",     "gorlith1.png",    "vesk1.png",       "tarquell1.png",
        "ryu1.png",       "enemye1boss.png", "enemyh1boss.png", "enemyr1boss.png",
        "enemy2boss.png", "enemy1boss.png"};
    // Any nonzero value would do; it makes the 0 expected below proof of a reset.
    b.bossTick = 77;
    eng::Sprite* leader = spawnAt(15);
    spawned.push_back(leader);
    EXPECT_EQ(leader->texture()->fileName(), c.leader ? c.leader : kLeadersByPick[b.randomPick]);
    EXPECT_EQ(leader->tag(), 9);
    EXPECT_EQ(hpOf(leader), c.leaderHp);
    EXPECT_EQ(b.bossTick, 0) << "a leader restarts the leaders' tick";

    for (eng::Sprite* enemy : spawned) {
      SCOPED_TRACE(enemy->texture()->fileName());
      eng::PhysicsBody* body = enemy->body();
      ASSERT_NE(body, nullptr);
      const KindLook& look = kinds().at(enemy->texture()->fileName());
      EXPECT_NEAR(std::sqrt(body->mass() / kPi), look.radius, 0.01) << "density 1";
      EXPECT_FLOAT_EQ(body->density(), 1);
      EXPECT_EQ(body->gravityEnabled(), look.gravity);
      EXPECT_FALSE(body->rotationEnabled());
      EXPECT_FLOAT_EQ(body->linearDamping(), 0.05f);
      EXPECT_FLOAT_EQ(body->velocityLimit(), 200);
      EXPECT_EQ(body->categoryMask(), 2);
      // 12 is bits 4 and 8, which leaves out 2, the enemies' own category.
      EXPECT_EQ(body->collisionMask(), 12);
      EXPECT_EQ(body->contactTestMask(), 12);
      EXPECT_GE(enemy->x(), 112.5f);
      EXPECT_LE(enemy->x(), 1311.75f);
      EXPECT_GE(enemy->y(), 150.0f);
      EXPECT_LE(enemy->y(), 1349.25f);
      EXPECT_EQ(enemy->localZOrder(), 3);
      EXPECT_EQ(enemy->scaleX(), 0) << "grows from nothing";
    }
    // Faces the player from the next walk on: remember the kind by its first picture.
    std::vector<std::string> spawnedKinds;
    for (eng::Sprite* enemy : spawned) spawnedKinds.push_back(enemy->texture()->fileName());
    runFrames(61);
    for (size_t i = 0; i < spawned.size(); ++i)
      EXPECT_FLOAT_EQ(spawned[i]->scaleX(), kinds().at(spawnedKinds[i]).scale) << spawnedKinds[i];
    // The two arrays run in parallel, one hit point entry per unit, so adding to or removing from
    // only one of them shows up here.
    EXPECT_EQ(b.unitArray->count(), b.unitHp->count());
  }
}

TEST_F(WavesTest, StageTenFixedLineUp) {
  HelloWorld& b = builtBattle(10);
  struct Case {
    int spawnCount;
    const char* kind;
    int hp;
  };
  const Case cases[] = {
      {10, "ryu1.png", 10000},      {11, "ryu1.png", 10000},
      {12, "tarquell1.png", 20000}, {13, "vesk1.png", 20000},
      {14, "gorlith1.png", 20000},  {16, nullptr, 5000}};  // after the leader: ordinary again
  // A marker value that must survive all the spawns below, since only a leader sets the tick back
  // to 0.
  b.bossTick = 123;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spawnCount);
    eng::Sprite* enemy = spawnAt(c.spawnCount);
    if (c.kind) {
      EXPECT_EQ(enemy->texture()->fileName(), c.kind);
    }
    EXPECT_EQ(enemy->tag(), 3) << "ordinary, however strong";
    EXPECT_EQ(hpOf(enemy), c.hp);
  }
  EXPECT_EQ(b.bossTick, 123) << "no leader among them";
}

TEST_F(WavesTest, OnlyStageOneOrdinaryEnemiesBounceLess) {
  struct Case {
    int stage, spawnCount;
    float expected;  // floor 0.5 times the enemy's restitution
  };
  // The second and third cases change one condition each, a leader in stage 1 and an ordinary
  // enemy in stage 2, so neither the stage nor the rank alone explains the weaker bounce.
  for (const Case& c : {Case{1, 0, 0.5f}, Case{1, 15, 1.0f}, Case{2, 0, 1.0f}}) {
    SCOPED_TRACE("stage " + std::to_string(c.stage) + " spawn " + std::to_string(c.spawnCount));
    builtBattle(c.stage);
    // The tolerance of 0.08 is 12 units of speed out of 150, room for what gravity and damping
    // change around the bounce.
    EXPECT_NEAR(reboundRatio(spawnAt(c.spawnCount)), c.expected, 0.08);
  }
}

TEST_F(WavesTest, GateOpensAtTheLastUnitHalfASecondLater) {
  HelloWorld& b = builtBattle(3);
  eng::Sprite* enemy = spawnAt(0);
  // Holds the enemy still, so that its position after 30 frames is still the one the gate is
  // compared with.
  enemy->body()->setGravityEnabled(false);
  enemy->body()->setVelocity({0, 0});
  runFrames(29);
  EXPECT_FALSE(b.gateParticle->active());
  runFrames(1);
  EXPECT_TRUE(b.gateParticle->active());
  EXPECT_FLOAT_EQ(b.gateParticle->duration(), 1.0f);
  EXPECT_EQ(b.gateParticle->position(), enemy->position());

  // A boost marker placed in the meantime is the last unit by then.
  spawnAt(1);
  // Added after the second spawn but before its gate opens, so the gate has to look up the last
  // unit on opening and not remember the enemy that caused it.
  eng::Sprite* marker = addUnit(tex("boost.png"), {333, 444}, 4, false);
  runFrames(30);
  EXPECT_EQ(b.gateParticle->position(), marker->position());
}

}  // namespace
}  // namespace battle_test
