// The per-frame step: arena clamp, facing, enemy initiative and its draws, tick counters, and
// collecting a boost marker.
#include <set>
#include <string>
#include <vector>

#include "kind_pictures.h"
#include "loop_fixture.h"

namespace battle_test {
namespace {

// Exercises the battle's per-frame step by calling update directly, so that a test decides exactly
// how many steps are taken. Each test builds a battle, sets phase, ticks, positions and velocities
// by hand, steps, and reads the units back. Moves and attacks are drawn at random, so those tests
// repeat the step and check ranges or loop until the event comes. unitArray and unitHp run in
// parallel by index with the player at 0, and tests that place or remove units by hand must keep
// both in step.
constexpr float w = 480, h = 720;

TEST_F(LoopTest, ClampCorrectsOneAxisPerFrame) {
  HelloWorld& b = builtBattle(1);
  struct Case {
    eng::Vec2 start, afterOne, afterTwo;
  };
  // The x axis goes first: (-10, 72) becomes (24, 72) in the first frame and (24, 144) in the
  // second. Where x is already in range, as in the last two rows, y is corrected in the first
  // frame and the second changes nothing.
  const Case cases[] = {
      {{-10, 0.1f * h}, {0.05f * w, 0.1f * h}, {0.05f * w, 0.2f * h}},
      {{3 * w + 1, 2 * h + 1}, {2.95f * w, 2 * h + 1}, {2.95f * w, 1.95f * h}},
      {{w, 0.1f * h}, {w, 0.2f * h}, {w, 0.2f * h}},
      {{w, 2 * h + 1}, {w, 1.95f * h}, {w, 1.95f * h}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start.x) + ", " + std::to_string(c.start.y));
    eng::Sprite* marker = addUnit(tex("boost.png"), c.start, -1, false);
    b.playerSprite->setPosition(c.start);  // the player is clamped like any unit
    b.update(0);
    EXPECT_EQ(marker->position(), c.afterOne);
    EXPECT_EQ(b.playerSprite->position(), c.afterOne);
    b.update(0);
    EXPECT_EQ(marker->position(), c.afterTwo);
    EXPECT_EQ(b.playerSprite->position(), c.afterTwo);
    // The marker was added last, so its hit-point slot is the last one; both entries must go or
    // the indices of the two arrays would no longer match.
    b.unitArray->remove(marker);
    b.unitHp->removeAt(b.unitHp->count() - 1);
  }
}

TEST_F(LoopTest, BoltTargetCarriesTheMark) {
  HelloWorld& b = builtBattle(1);
  eng::Sprite* free = addUnit(b.picture(Kind::Enemy1), {300, 400}, 3);
  eng::Sprite* locked = addUnit(b.picture(Kind::Enemy1), {900, 800}, 3);
  locked->body()->setVelocityLimit(199);
  b.update(0);
  EXPECT_EQ(b.boltSprite->position(), locked->position());
  (void)free;
}

TEST_F(LoopTest, EnemiesFaceThePlayerByTheirPair) {
  HelloWorld& b = builtBattle(12);  // the extra stage loads every enemy picture
  const float px = 700;
  b.playerSprite->setPosition(px, 400);
  struct Case {
    eng::Texture* shown;
    float x;
    int tag;
    eng::Texture* expected;
  };
  eng::Texture* const other = tex("bomb.png");
  const Case cases[] = {
      {b.picture(Kind::Enemy1, kRight), px, 3,
       b.picture(Kind::Enemy1)},  // level with the player: the first texture
      {b.picture(Kind::Enemy1), px + 1, 3, b.picture(Kind::Enemy1, kRight)},
      {b.picture(Kind::Enemy1), px - 1, 3, b.picture(Kind::Enemy1)},
      {b.picture(Kind::Enemy2, kRight), px - 300, 3, b.picture(Kind::Enemy2)},
      {b.picture(Kind::Ryu), px + 300, 3, b.picture(Kind::Ryu, kRight)},
      {b.picture(Kind::Gorlith, kRight), px - 5, 9, b.picture(Kind::Gorlith)},
      {b.picture(Kind::BossE), px + 5, 9, b.picture(Kind::BossE, kRight)},
      {b.picture(Kind::Tarquell), px + 5, 9, b.picture(Kind::Tarquell, kRight)},
      {other, px + 5, 3, other},  // no pair: left alone
  };
  std::vector<eng::Sprite*> units;
  for (const Case& c : cases) units.push_back(addUnit(c.shown, {c.x, 600}, c.tag));
  b.update(0);
  for (size_t i = 0; i < units.size(); ++i)
    EXPECT_EQ(units[i]->texture(), cases[i].expected) << "case " << i;
}

TEST_F(LoopTest, AbsentPairTexturesNeverMatch) {
  // Stage 1 loads no enemy2 pictures: a unit showing a picture of that file keeps it.
  HelloWorld& b = builtBattle(1);
  ASSERT_EQ(b.picture(Kind::Enemy2, kRight), nullptr);
  b.playerSprite->setPosition(700, 400);
  eng::Sprite* stray = addUnit(tex("enemy22.png"), {100, 600}, 3);
  b.update(0);
  EXPECT_EQ(stray->texture()->fileName(), "enemy22.png");
}

TEST_F(LoopTest, NewMovesOnTicks100And200) {
  HelloWorld& b = builtBattle(3);  // enemy1 drifts, enemy2 chases
  b.battlePhase = phase::kPlaying;
  eng::Sprite* chaser = addUnit(b.picture(Kind::Enemy2), {400, 500}, 3);
  eng::Sprite* drifter = addUnit(b.picture(Kind::Enemy1), {1000, 900}, 3);
  std::set<int> chaseVys;
  int chaseMoves = 0, driftMoves = 0;
  for (int round = 0; round < 120; ++round) {
    b.enemyTick = round % 2 == 0 ? 100 : 200;
    // Where the player stood last frame (the presentation step saves it after the walk).
    b.playerPrevX = 800;
    b.playerPrevY = 300;
    chaser->body()->setVelocity({0, 0});
    drifter->body()->setVelocity({0, 0});
    b.update(0);
    const eng::Vec2 cv = chaser->body()->velocity();
    if (cv.x != 0) {
      ++chaseMoves;
      EXPECT_FLOAT_EQ(cv.x, (800 - 400) * 0.5f);
      const int r = static_cast<int>(cv.y / 5);
      EXPECT_FLOAT_EQ(cv.y, 5.0f * r);
      EXPECT_EQ(r, b.randomVy);
      EXPECT_TRUE(r > 0 ? r % 2 == 1 && r <= 49 : -r % 2 == 0 && r >= -48) << r;
      chaseVys.insert(r);
    }
    const eng::Vec2 dv = drifter->body()->velocity();
    if (dv.x != 0) {
      ++driftMoves;
      EXPECT_FLOAT_EQ(dv.x, (800 - 1000) / 10.0f);
      // Toward twice the player's height, plus 0..19.
      EXPECT_GE(dv.y, (2 * 300 - 900) / 20.0f);
      EXPECT_LE(dv.y, (2 * 300 - 900 + 19) / 20.0f + 1e-4f);
    }
  }
  // One chance in three each time.
  EXPECT_GT(chaseMoves, 20);
  EXPECT_LT(chaseMoves, 70);
  EXPECT_GT(driftMoves, 20);
  EXPECT_LT(driftMoves, 70);
  EXPECT_GT(chaseVys.size(), 5u);
}

TEST_F(LoopTest, NoDrawsOffTheTestedTicks) {
  HelloWorld& b = builtBattle(3);
  b.battlePhase = phase::kPlaying;
  for (int i = 0; i < 4; ++i)
    addUnit(b.picture(Kind::Enemy2), {400.0f + 100 * i, 500}, i % 2 ? 3 : 9);
  for (int tick : {0, 99, 150, 249}) {
    SCOPED_TRACE(tick);
    b.enemyTick = b.bossTick = tick;
    eng::random::seed(5);
    const uint32_t expected = eng::random::next();
    eng::random::seed(5);
    b.update(0);
    EXPECT_EQ(eng::random::next(), expected);
  }
}

TEST_F(LoopTest, AttackStartsAtTick250OnlyOnAFreeEnemy) {
  HelloWorld& b = builtBattle(1);
  b.battlePhase = phase::kPlaying;
  std::vector<eng::Sprite*> enemies;
  for (int i = 0; i < 3; ++i) {
    enemies.push_back(addUnit(b.picture(Kind::Enemy1), {300.0f + 200 * i, 600}, 3));
    enemies.back()->body()->setAngularDamping(2);  // already attacking
  }
  b.enemyTick = 250;
  for (int f = 0; f < 200; ++f) b.update(0);
  EXPECT_EQ(b.enemyTick, 250) << "every enemy is marked: none can start";

  enemies[1]->body()->setAngularDamping(1);  // its attack has ended
  int frames = 0;
  while (b.enemyTick == 250 && frames < 500) {
    b.update(0);
    ++frames;
  }
  // The tick restarts in the frame of the attack, then counts again.
  EXPECT_LE(b.enemyTick, 1);
  EXPECT_FLOAT_EQ(enemies[1]->body()->angularDamping(), 2);
  EXPECT_FLOAT_EQ(enemies[0]->body()->angularDamping(), 2);
  EXPECT_FLOAT_EQ(enemies[2]->body()->angularDamping(), 2);
}

TEST_F(LoopTest, LeadersRollOnTheirOwnTick) {
  HelloWorld& b = builtBattle(1);
  b.battlePhase = phase::kPlaying;
  eng::Sprite* enemy = addUnit(b.picture(Kind::Enemy1), {300, 600}, 3);
  eng::Sprite* leader = addUnit(b.picture(Kind::Boss1), {900, 600}, 9);
  b.enemyTick = 10;
  b.bossTick = 250;
  int frames = 0;
  while (b.bossTick >= 250 && frames < 500) {
    b.update(0);
    ++frames;
  }
  EXPECT_LE(b.bossTick, 1);
  EXPECT_FLOAT_EQ(leader->body()->angularDamping(), 2);
  EXPECT_FLOAT_EQ(enemy->body()->angularDamping(), 0);
  EXPECT_EQ(b.enemyTick, 10 + frames);
}

TEST_F(LoopTest, TicksAdvanceOnlyWhilePlayingOrStaggered) {
  HelloWorld& b = builtBattle(1);
  struct Case {
    int phase;
    bool advances;
  };
  // Two updates take enemyTick from 7 to 9 when the phase is 98 (open play) or 96 (stagger).
  // bossTick reaches 250 with the first update and must stay there with the second.
  for (const Case& c : {Case{98, true}, Case{96, true}, Case{101, false}, Case{99, false}}) {
    SCOPED_TRACE(c.phase);
    b.battlePhase = c.phase;
    b.enemyTick = 7;
    b.bossTick = 249;
    b.update(0);
    b.update(0);
    EXPECT_EQ(b.enemyTick, c.advances ? 9 : 7);
    EXPECT_EQ(b.bossTick, c.advances ? 250 : 249) << "never past 250";
  }
}

TEST_F(LoopTest, NoInitiativeWhileTheTicksStandStill) {
  // With the ticks frozen on a tested value, enemies still get no moves and no attacks.
  HelloWorld& b = builtBattle(3);
  eng::Sprite* enemy = addUnit(b.picture(Kind::Enemy2), {400, 500}, 3);
  for (int phase : {phase::kOpening, phase::kOver}) {
    for (int tick : {100, 250}) {
      SCOPED_TRACE(std::to_string(phase) + " at " + std::to_string(tick));
      b.battlePhase = phase;
      b.enemyTick = tick;
      enemy->body()->setVelocity({1, 1});
      for (int f = 0; f < 60; ++f) b.update(0);
      EXPECT_EQ(enemy->body()->velocity(), (eng::Vec2{1, 1}));
      EXPECT_EQ(b.enemyTick, tick);
      EXPECT_FLOAT_EQ(enemy->body()->angularDamping(), 0);
    }
  }
}

// One pickup: the state before it and what it must leave behind. The gauge gains ten per marker
// tier, limited by rl and by 70, and the badge shows a tenth of the result. The speed factor
// follows the marker's own tier, not the tier shown: tier 7 with rl 15 ends at gauge 20 and badge
// 2 but still has factor 5.
struct PickupCase {
  int tier;  // marker picture 1..7
  float gaugeBefore;
  int rl;
  int attackState;
  float gaugeAfter;
  int shownTier;
  const char* label;
  const char* sound;
  int charges;
  float speedFactor;
};

TEST_F(LoopTest, BoostPickup) {
  const PickupCase cases[] = {
      {7, 0, 15, 0, 20, 2, "『強』LV.2", "shoot.mp3", 3, 5.0f},  // capped by the skill level
      {1, 0, 60, 1, 10, 1, "『強』LV.1", "shoot.mp3", 4, 2.0f},  // in a launch window
      {3, 0, 1, 2, 10, 1, "『強』LV.1", "shoot.mp3", 4, 2.5f},
      {7, 0, 60, 0, 70, 7, "『強』LV.7", "zenkeshi.mp3", 3, 5.0f},
      {3, 60, 99, 0, 70, 7, "『強』LV.7", "zenkeshi.mp3", 3, 2.5f},  // never above 70
      {2, 20, 45, 0, 40, 4, "『強』LV.4", "shoot.mp3", 3, 2.2f},     // adds to the gauge
      {6, 0, 55, 0, 60, 6, "『強』LV.6", "shoot.mp3", 3, 4.0f},
  };
  for (const PickupCase& c : cases) {
    SCOPED_TRACE("tier " + std::to_string(c.tier) + " rl " + std::to_string(c.rl));
    HelloWorld& b = builtBattle(1);
    // Sounds made while the battle was built are dropped, so that the list compared below holds
    // the pickup alone.
    audio().calls.clear();
    b.rl = c.rl;
    b.boostGauge = c.gaugeBefore;
    b.attackState = c.attackState;
    b.playerSprite->setPosition(600, 400);
    b.playerPrevX = 600;
    b.playerPrevY = 400;
    b.playerBody->setVelocity({10, -20});
    const std::string file = c.tier == 1 ? "boost.png" : "boost" + std::to_string(c.tier) + ".png";
    eng::Ref<eng::Sprite> marker = addUnit(tex(file), {650, 420}, 4, false);  // held to look at
    // A marker stands in its own hit-point slot.
    b.unitHp->set(b.unitHp->count() - 1, marker);
    // The marker lies 50 across and 20 up from the player, within reach; this one is exactly 75
    // away and must not be collected.
    eng::Sprite* far = addUnit(tex("boost.png"), {600 + 75, 400}, 4, false);
    b.unitHp->set(b.unitHp->count() - 1, far);

    b.update(0);

    EXPECT_FLOAT_EQ(b.boostGauge, c.gaugeAfter);
    EXPECT_FLOAT_EQ(b.boostSpeedFactor, c.speedFactor);
    EXPECT_EQ(b.boostSprite->texture()->fileName(),
              c.shownTier == 1 ? "boost.png" : "boost" + std::to_string(c.shownTier) + ".png");
    EXPECT_EQ(b.boostSprite->opacity(), 255);
    EXPECT_EQ(b.boostLevelLabel->text(), c.label);
    EXPECT_EQ(b.boostCharges, c.charges);
    // The player's body carries the gauge as its density, so the two must change together.
    EXPECT_FLOAT_EQ(b.playerBody->density(), c.gaugeAfter);
    const eng::Vec2 v = b.playerBody->velocity();
    // The velocity is multiplied only during a launch: in the second row (10, -20) becomes (20,
    // -40), while in rows with attackState 0 it stays as it was.
    const float factor = c.attackState != 0 ? c.speedFactor : 1.0f;
    EXPECT_NEAR(v.x, 10 * factor, 1e-3);
    EXPECT_NEAR(v.y, -20 * factor, 1e-3);
    std::vector<std::string> sounds;
    for (const AudioCall& call : audio().only("effect")) sounds.push_back(call.file);
    EXPECT_EQ(sounds, std::vector<std::string>{c.sound});
    EXPECT_EQ(b.boostParticle->active(), c.shownTier == 7);

    // Collected: out of both arrays and off the layer; the one 75 away stays.
    EXPECT_FALSE(b.unitArray->contains(marker));
    EXPECT_FALSE(b.unitHp->contains(marker));
    EXPECT_EQ(marker->parent(), nullptr);
    EXPECT_TRUE(b.unitArray->contains(far));
    EXPECT_EQ(b.unitArray->count(), b.unitHp->count());
    EXPECT_EQ(b.unitArray->at(0), b.playerSprite);
  }
}

TEST_F(LoopTest, BoostCaptionShowsForASecond) {
  HelloWorld& b = builtBattle(1);
  b.rl = 60;
  b.playerSprite->setPosition(600, 400);
  eng::Sprite* marker = addUnit(tex("boost3.png"), {610, 400}, 4, false);
  b.unitHp->set(b.unitHp->count() - 1, marker);
  b.update(0);
  runFrames(2);
  EXPECT_EQ(b.boostLevelBanner->opacity(), 255);
  EXPECT_EQ(b.boostLevelLabel->opacity(), 255);
  // 60 frames of showing, 15 of fading and 2 to spare.
  runFrames(60 + 15 + 2);
  EXPECT_EQ(b.boostLevelBanner->opacity(), 0);
  EXPECT_EQ(b.boostLevelLabel->opacity(), 0);
  EXPECT_FLOAT_EQ(b.boostSprite->scaleX(), b.uiScale) << "the badge pops and settles";
}

}  // namespace
}  // namespace battle_test
