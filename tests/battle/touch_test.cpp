// The touch handlers: drag charge and launch, target lock, aiming and firing, boost markers,
// pause and resume, and the phases in which nothing acts.
#include <string>
#include <vector>

#include "controls_fixture.h"

namespace battle_test {
namespace {

constexpr eng::Vec2 kFar{100, 150};  // well out of reach of the player and the pause button

eng::Texture* boundTier(const HelloWorld& b, int level) {
  return b.boundTiers[level - 1];
}

TEST_F(ControlsTest, ChargeStartsAtTheFifthMoveAndClimbsOneLevelPerMove) {
  struct Case {
    int yl;
    float step;               // path added by each move (along x)
    std::vector<int> levels;  // dragLevel after each move
  };
  const Case cases[] = {
      // Below 10 the charge never passes 1.
      {1, 60, {0, 0, 0, 0, 1, 1, 1, 1, 1, 1}},
      // 1000 points of path at 25: 300 and 600 are passed, 900 needs 30.
      {25, 100, {0, 0, 0, 0, 1, 2, 3, 3, 3, 3}},
      // All the way up, one level per move once charging.
      {60, 350, {0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 7}},
      // 2400 within four moves jumps to 7; the fifth move starts over at 1.
      {60, 700, {0, 0, 0, 7, 1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("yl " + std::to_string(c.yl) + ", step " + std::to_string(c.step));
    HelloWorld& b = startPlay();
    b.yl = c.yl;
    const int zenkeshiBefore = effectCount("zenkeshi.mp3");
    down(kFar);
    EXPECT_EQ(b.boundSprite->opacity(), 0);
    eng::Vec2 at = kFar;
    int sevens = 0;
    for (size_t i = 0; i < c.levels.size(); ++i) {
      const int before = b.dragLevel;
      move(at = at + eng::Vec2{c.step, 0});
      EXPECT_EQ(b.dragLevel, c.levels[i]) << "after move " << i + 1;
      EXPECT_EQ(b.moveCount, static_cast<int>(i) + 1);
      if (b.dragLevel > 0) {
        EXPECT_EQ(b.boundSprite->opacity(), 255);
        if (i + 1 != 5) {
          EXPECT_EQ(b.boundSprite->texture(), boundTier(b, b.dragLevel));
        }
      }
      sevens += b.dragLevel == 7 && before != 7;
    }
    EXPECT_FLOAT_EQ(b.dragLength, c.step * static_cast<float>(c.levels.size()));
    EXPECT_EQ(effectCount("zenkeshi.mp3") - zenkeshiBefore, sevens) << "one chime per level 7";
  }
}

TEST_F(ControlsTest, PathCountsTruncatedDistancesOnBothAxes) {
  HelloWorld& b = startPlay();
  down({10.9f, 10.9f});
  move({12.8f, 9.1f});    // 1.9 -> 1 and -1.8 -> 1
  move({12.8f, 109.0f});  // 99.9 -> 99
  EXPECT_FLOAT_EQ(b.dragLength, 101);
  EXPECT_FLOAT_EQ(b.lastTouchX, 12.8f);
  EXPECT_FLOAT_EQ(b.lastTouchY, 109.0f);
}

// However far off the screen a touch lands, it is far from every unit, and the path it draws
// grows by that distance.
TEST_F(ControlsTest, TouchesFarOffTheScreenReachNothingAndCountAsFar) {
  HelloWorld& b = startPlay();
  eng::Sprite* unit = addUnit({300, 500});
  for (const eng::Vec2 far :
       {eng::Vec2{1e30f, 1e30f}, eng::Vec2{-3e9f, 500}, eng::Vec2{300, -3e9f}}) {
    SCOPED_TRACE(testing::Message() << far.x << ", " << far.y);
    EXPECT_FALSE(HelloWorld::withinReach(far, {0, 0}, unit, 75));
    down(far);
    EXPECT_EQ(unit->body()->velocityLimit(), 200) << "no lock";
    EXPECT_EQ(b.lockThisTouch, 0);
    up(far);
  }
  down({0, 0});
  move({3e9f, -3e9f});
  EXPECT_FLOAT_EQ(b.dragLength, 6e9f);
}

TEST_F(ControlsTest, ReleaseLaunchesByChargeDivisor) {
  struct Case {
    int yl;
    eng::Vec2 step;
    int moves;
    int power;
    float divisor;
    eng::Vec2 velocity;  // 1.5 x drag / divisor, within the player's speed limit of 400
  };
  const Case cases[] = {
      {1, {60, 0}, 10, 1, 6, {150, 0}},
      {25, {0, -100}, 10, 3, 5, {0, -300}},
      {60, {-350, 0}, 11, 7, 2, {-400, 0}},   // 2887.5 before the limit
      {60, {100, 100}, 7, 3, 5, {210, 210}},  // path 200 per move: 1, then 2, then 3
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("yl " + std::to_string(c.yl) + ", moves " + std::to_string(c.moves));
    HelloWorld& b = startPlay();
    b.yl = c.yl;
    const eng::Vec2 from{200, 400};
    const eng::Vec2 to = drag(from, c.step, c.moves);
    EXPECT_EQ(b.attackPower, c.power);
    EXPECT_EQ(b.attackState, dash::kWindowOpen) << "the launch window opens";
    EXPECT_FLOAT_EQ(b.touchEndX, to.x);
    EXPECT_FLOAT_EQ(b.touchEndY, to.y);
    EXPECT_FLOAT_EQ(b.launchVelX, (to.x - from.x) / c.divisor);
    EXPECT_FLOAT_EQ(b.launchVelY, (to.y - from.y) / c.divisor);
    const eng::Vec2 v = b.playerBody->velocity();
    EXPECT_NEAR(v.x, c.velocity.x, 1e-3);
    EXPECT_NEAR(v.y, c.velocity.y, 1e-3);
    EXPECT_EQ(b.boundSprite->opacity(), 0);
    EXPECT_EQ(b.boundSprite->texture(), b.boundTiers[0]);
    EXPECT_EQ(b.boundLevelLabel->text(), "『弾』LV." + std::to_string(c.power));
    EXPECT_EQ(b.shieldSprite->opacity(), 0);
    EXPECT_EQ(audio().only("effect").back().file, "shoot.mp3");
    EXPECT_EQ(b.onParticle->duration() == 0.75f, c.power == 7) << "the beam only at charge 7";
    if (c.power == 7) {
      // The beam lies along the drag: from (200, 400) leftwards 3850 points.
      EXPECT_FLOAT_EQ(b.chainLength, 3850);
      EXPECT_NEAR(b.chainAngleDeg, 0, 1e-3);
      EXPECT_NEAR(b.onParticle->rotation(), 90, 1e-3);
      EXPECT_FLOAT_EQ(b.onParticle->scaleY(), 3850);
    }
  }
}

TEST_F(ControlsTest, NoLaunchWithoutChargeOrWhileThePlayerIsNotFullyOpaque) {
  HelloWorld& b = startPlay();
  drag(kFar, {20, 0}, 4);  // four moves: still not charging
  EXPECT_EQ(b.attackState, dash::kNone);
  EXPECT_EQ(b.playerBody->velocity(), (eng::Vec2{0, 0}));

  b.yl = 25;
  down(kFar);
  for (int i = 1; i <= 7; ++i) move(kFar + eng::Vec2{100.0f * i, 0});
  ASSERT_EQ(b.dragLevel, 3);
  b.playerSprite->setOpacity(254);
  up(kFar + eng::Vec2{700, 0});
  EXPECT_EQ(b.attackState, dash::kNone);
  EXPECT_EQ(b.playerBody->velocity(), (eng::Vec2{0, 0}));
  EXPECT_EQ(b.boundSprite->texture(), b.boundTiers[2]) << "the indicator keeps its picture";
  EXPECT_EQ(b.boundSprite->opacity(), 255);
}

TEST_F(ControlsTest, TouchDownGuardsAndCountsASecondTouchInTheWindow) {
  HelloWorld& b = startPlay();
  for (auto [before, after] : {std::pair{1, 2}, std::pair{2, 0}, std::pair{0, 0}}) {
    b.attackState = before;
    down(kFar);
    EXPECT_EQ(b.attackState, after) << "from " << before;
    up(kFar);
  }
  down(kFar);
  EXPECT_TRUE(b.shieldParticle->active());
  EXPECT_FLOAT_EQ(b.shieldParticle->duration(), 0.45f);
  runFrames(2);
  EXPECT_EQ(b.shieldSprite->opacity(), 255);
  runFrames(22);  // 0.4 s: the guard still holds
  EXPECT_EQ(b.shieldSprite->opacity(), 255);
  runFrames(3);
  EXPECT_LT(b.shieldSprite->opacity(), 255);
}

TEST_F(ControlsTest, TouchDownLocksEveryUnitInReachTheEarliestHoldsItsTag) {
  HelloWorld& b = startPlay();
  const eng::Vec2 at{300, 500};
  eng::Sprite* first = addUnit(at + eng::Vec2{20, 20});
  eng::Sprite* second = addUnit(at + eng::Vec2{-30, 10});
  eng::Sprite* elsewhere = addUnit({600, 600});
  elsewhere->body()->setVelocityLimit(199);                   // an older lock of the same tag
  eng::Sprite* leader = addUnit(at + eng::Vec2{0, -74}, 9);   // 74 < 75: in reach
  eng::Sprite* outOfReach = addUnit(at + eng::Vec2{40, 35});  // 75: not below the reach

  const int targets = effectCount("target.mp3");
  down(at);
  EXPECT_EQ(first->body()->velocityLimit(), 199);
  EXPECT_EQ(second->body()->velocityLimit(), 200);
  EXPECT_EQ(elsewhere->body()->velocityLimit(), 200);
  EXPECT_EQ(outOfReach->body()->velocityLimit(), 200);
  EXPECT_EQ(leader->body()->velocityLimit(), 199) << "leaders keep a lock of their own";
  EXPECT_EQ(b.lockThisTouch, 1);
  EXPECT_EQ(b.boltSprite->position(), first->position());
  EXPECT_EQ(b.chainSprite->opacity(), 255);
  EXPECT_EQ(effectCount("target.mp3") - targets, 3);
  runFrames(1);
  EXPECT_EQ(b.boltSprite->opacity(), 255);

  up(at);  // only tidies up
  EXPECT_EQ(b.lockThisTouch, 0);
  EXPECT_TRUE(childrenTagged(4).empty()) << "no boost marker";
  EXPECT_TRUE(childrenTagged(8).empty()) << "no bolt without the ring";

  // With a mark shown, touching another enemy does not move the lock.
  down(second->position());
  EXPECT_EQ(second->body()->velocityLimit(), 200);
  EXPECT_EQ(b.lockThisTouch, 0);
}

TEST_F(ControlsTest, WithTheRingShownTouchingEnemiesFiresAtOnce) {
  HelloWorld& b = startPlay();
  const eng::Vec2 at{300, 500};
  addUnit(at);
  addUnit(at + eng::Vec2{10, 0}, 9);
  b.ringSprite->setOpacity(255);

  down(at);
  EXPECT_EQ(b.chainSprite->opacity(), 0);
  EXPECT_EQ(b.boltActive, 1);
  EXPECT_EQ(childrenTagged(8).size(), 2u) << "one release per lock";
  EXPECT_EQ(b.boltShotCount, 1) << "the second release reset the shared count";
  EXPECT_EQ(b.boltLevelLabel->text(), "『射』LV.1");
  up(at);
  EXPECT_EQ(b.lockThisTouch, 0);
  EXPECT_EQ(childrenTagged(8).size(), 2u) << "the end of the touch fires nothing more";
  runFrames(46);  // 0.75 s after the release the mark and the ring are gone
  EXPECT_EQ(b.boltSprite->opacity(), 0);
  EXPECT_EQ(b.ringSprite->opacity(), 0);
}

TEST_F(ControlsTest, AimingRingGroundShotAndMarks) {
  HelloWorld& b = startPlay();
  // A tap on the player shows the ring.
  tap(kPlayerAt);
  runFrames(16);
  EXPECT_EQ(b.ringSprite->opacity(), 255);
  EXPECT_FLOAT_EQ(b.ringSprite->scale(), u);
  EXPECT_TRUE(childrenTagged(4).empty());

  // With the ring shown, a tap on the player drops a marker there.
  tap(kPlayerAt + eng::Vec2{30, 0});
  ASSERT_EQ(childrenTagged(4).size(), 1u);
  EXPECT_EQ(childrenTagged(4)[0]->position(), (kPlayerAt + eng::Vec2{30, 0}));
  EXPECT_TRUE(childrenTagged(8).empty());

  // With the ring shown and no mark, a tap on the ground fires there.
  b.cameraX = 50;
  b.cameraY = 20;
  b.playerPrevX = kPlayerAt.x;
  b.playerPrevY = kPlayerAt.y;
  tap(kFar);
  EXPECT_EQ(b.boltSprite->position(), (kFar + eng::Vec2{50, 20}));
  EXPECT_EQ(b.boltSprite->opacity(), 254);
  EXPECT_EQ(b.chainSprite->opacity(), 0);
  ASSERT_EQ(childrenTagged(8).size(), 1u);
  EXPECT_EQ(childrenTagged(4).size(), 1u) << "a shot, not a marker";
  runFrames(46);
  EXPECT_EQ(b.boltSprite->opacity(), 0);
  EXPECT_EQ(b.ringSprite->opacity(), 0);

  // A tap on a mark left on the ground takes it away.
  b.boltSprite->setPosition(kFar + eng::Vec2{50, 20});
  b.boltSprite->setOpacity(254);
  b.chainSprite->setOpacity(255);
  const int targets = effectCount("target.mp3");
  tap(kFar);
  EXPECT_EQ(b.boltSprite->opacity(), 0);
  EXPECT_EQ(b.chainSprite->opacity(), 0);
  EXPECT_EQ(effectCount("target.mp3"), targets + 1);
  EXPECT_EQ(childrenTagged(4).size(), 1u);

  // With a target marked, a tap on the player fires at it.
  b.cameraX = b.cameraY = 0;
  b.boltSprite->setOpacity(255);
  b.chainSprite->setOpacity(255);
  const size_t shots = childrenTagged(8).size();
  tap(kPlayerAt);
  EXPECT_EQ(childrenTagged(8).size(), shots + 1);
  EXPECT_EQ(b.chainSprite->opacity(), 0);
}

TEST_F(ControlsTest, BoostMarkerTapsUpgradeOneTierAsTheSkillAllows) {
  struct Case {
    int rl;
    int taps;
    int tier;  // of the marker after the taps
  };
  for (const Case& c : {Case{1, 3, 1}, Case{9, 2, 1}, Case{10, 2, 2}, Case{25, 2, 2},
                        Case{25, 3, 3}, Case{25, 5, 3}, Case{60, 7, 7}}) {
    SCOPED_TRACE("rl " + std::to_string(c.rl) + ", taps " + std::to_string(c.taps));
    HelloWorld& b = startPlay();
    b.rl = c.rl;
    const auto& tiers = b.boostTiers;
    const int zenkeshi = effectCount("zenkeshi.mp3");
    tap(kFar);
    ASSERT_TRUE(b.boostMarker);
    EXPECT_EQ(b.boostMarker->position(), kFar);
    EXPECT_EQ(b.boostMarker->tag(), 4);
    for (int i = 1; i < c.taps; ++i) tap(kFar + eng::Vec2{40, -30});  // 70: within reach
    EXPECT_EQ(childrenTagged(4).size(), 1u) << "taps in reach upgrade, they do not add";
    EXPECT_EQ(b.boostMarker->texture(), tiers[c.tier - 1]);
    EXPECT_EQ(effectCount("zenkeshi.mp3") - zenkeshi, c.tier == 7 ? 1 : 0);
    ASSERT_EQ(b.unitArray->count(), 2);
    ASSERT_EQ(b.unitHp->count(), 2);
    EXPECT_EQ(b.unitArray->at(1), b.boostMarker.get());
    EXPECT_EQ(b.unitHp->at(1), b.boostMarker.get()) << "the marker stands in its hp slot";
  }
  // A tap out of reach of the marker drops a second one; the newest is boostMarker.
  HelloWorld& b = battle();
  tap(kFar + eng::Vec2{200, 0});
  EXPECT_EQ(childrenTagged(4).size(), 2u);
  EXPECT_EQ(b.boostMarker->position(), (kFar + eng::Vec2{200, 0}));
  runFrames(7);
  EXPECT_FLOAT_EQ(b.boostMarker->scale(), u);
}

TEST_F(ControlsTest, PauseShowsHitPointsAndFreezesTheFightersResumeClearsThem) {
  HelloWorld& b = startPlay();
  eng::Sprite* enemy = addUnit({300, 500}, 3, 37);
  eng::Sprite* leader = addUnit({100, 500}, 9, 1200);
  enemy->body()->setVelocity({50, 0});
  tap(kFar);  // a boost marker: not a fighter
  static_cast<eng::Integer*>(b.unitHp->at(0))->value = 4990;
  b.boltShotCount = 0;
  b.bolt1();  // a burst that the pause must hold
  const eng::Vec2 button = b.pauseButton->position();
  b.pauseButton->setOpacity(255);

  tap(button + eng::Vec2{30, -40});
  EXPECT_EQ(b.battlePhase, phase::kPaused);
  EXPECT_TRUE(b.paused());
  EXPECT_EQ(b.flashOverlay->opacity(), 255);
  EXPECT_FLOAT_EQ(b.flashOverlay->scale(), 1.1f * u);
  ASSERT_EQ(b.pauseHpLabels->count(), 3);
  std::vector<std::string> texts;
  for (eng::Object* o : *b.pauseHpLabels) {
    auto* label = static_cast<eng::Label*>(o);
    texts.push_back(label->text());
    EXPECT_EQ(label->color(), (eng::Color3{0, 255, 0}));
    EXPECT_EQ(label->localZOrder(), 6);
    EXPECT_FLOAT_EQ(label->fontSize(), 45 * u);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"1200", "37", "4990"})) << "last unit first";
  EXPECT_EQ(b.lastPauseHpLabel.get(), b.pauseHpLabels->last());
  EXPECT_EQ(b.lastPauseHpLabel->position(), kPlayerAt);

  const eng::Vec2 enemyAt = enemy->position();
  const int shots = effectCount("just.mp3");
  runFrames(60);
  EXPECT_EQ(enemy->position(), enemyAt) << "fighters are frozen";
  EXPECT_EQ(effectCount("just.mp3"), shots) << "the layer's timers wait";
  EXPECT_EQ(b.boltShotCount, 1);

  // While paused, other touches do nothing.
  tap(kFar + eng::Vec2{200, 0});
  EXPECT_EQ(childrenTagged(4).size(), 1u);

  tap(button);
  EXPECT_EQ(b.battlePhase, phase::kPlaying);
  EXPECT_FALSE(b.paused());
  EXPECT_EQ(b.flashOverlay->opacity(), 0);
  EXPECT_FLOAT_EQ(b.flashOverlay->scale(), u);
  for (eng::Object* o : *b.pauseHpLabels)
    EXPECT_EQ(static_cast<eng::Node*>(o)->parent(), nullptr) << "labels taken away";
  EXPECT_TRUE(enemy->body()->enabled());
  EXPECT_TRUE(leader->body()->enabled());
  EXPECT_TRUE(b.playerBody->enabled());
  runFrames(30);
  EXPECT_EQ(b.boltShotCount, 5) << "the burst goes on once the battle runs again";

  // The button does nothing while hidden.
  b.pauseButton->setOpacity(0);
  tap(button);
  EXPECT_EQ(b.battlePhase, phase::kPlaying);
}

TEST_F(ControlsTest, OutsidePlayNoBattleCaseActs) {
  for (int phase : {phase::kOpening, phase::kOver, phase::kStaggered}) {
    SCOPED_TRACE("phase " + std::to_string(phase));
    HelloWorld& b = startPlay();
    b.battlePhase = phase;
    b.yl = 60;
    // Away from where the end buttons lie before they are placed.
    const eng::Vec2 player{400, 450};
    b.playerSprite->setPosition(player);
    b.attackState = dash::kWindowOpen;
    addUnit({300, 500});
    b.boundSprite->setTexture(b.boundTiers[3]);
    b.boundSprite->setOpacity(255);
    down({300, 500});
    for (int i = 1; i <= 8; ++i) move({300.0f + 400 * i, 500});
    up({3500, 500});
    tap(player);
    tap(kFar);
    tap(b.pauseButton->position());
    EXPECT_EQ(b.moveCount, 0);
    EXPECT_EQ(b.dragLevel, 0);
    EXPECT_EQ(b.attackState, dash::kWindowOpen);
    EXPECT_EQ(b.lockThisTouch, 0);
    EXPECT_EQ(b.battlePhase, phase);
    EXPECT_EQ(b.unitArray->count(), 2) << "no boost marker";
    EXPECT_EQ(b.ringSprite->opacity(), 0);
    EXPECT_EQ(b.shieldSprite->runningActionCount(), 0) << "no guard";
    EXPECT_EQ(b.playerBody->velocity(), (eng::Vec2{0, 0}));
    if (phase == phase::kStaggered) {
      // A release while staggered resets the charge indicator.
      EXPECT_EQ(b.boundSprite->opacity(), 0);
      EXPECT_EQ(b.boundSprite->texture(), b.boundTiers[0]);
    } else {
      EXPECT_EQ(b.boundSprite->texture(), b.boundTiers[3]);
    }
  }
}

// A touch taken away before its end (the built-in player handing the finger back) acts on
// nothing a release there would: no pause, no aim ring, no marker, no launch. A charge it built
// is dropped with its indicator; a lock it made holds, and the next tap is an ordinary one.
TEST_F(ControlsTest, ACancelledTouchActsOnNothing) {
  using eng::input::Phase;
  struct Case {
    const char* what;
    int moves;  // 60 points each along x
  };
  for (const Case c : {Case{"pause", 0}, Case{"player", 0}, Case{"ground", 0},
                       Case{"charged drag", 6}, Case{"enemy", 0}}) {
    SCOPED_TRACE(c.what);
    HelloWorld& b = startPlay();
    b.pauseButton->setOpacity(255);
    const std::string what = c.what;
    eng::Sprite* enemy = what == "enemy" ? addUnit({300, 500}) : nullptr;
    const eng::Vec2 at = what == "pause"    ? b.pauseButton->position()
                         : what == "player" ? kPlayerAt
                         : enemy            ? enemy->position()
                                            : kFar;
    const int units = b.unitArray->count();
    eng::input::queue(Phase::Began, at);
    for (int i = 1; i <= c.moves; ++i)
      eng::input::queue(Phase::Moved, at + eng::Vec2{60.0f * i, 0});
    runFrames(1);
    if (c.moves) {
      EXPECT_EQ(b.dragLevel, 1);
      EXPECT_EQ(b.boundSprite->opacity(), 255);
    }
    eng::input::queue(Phase::Cancelled, at + eng::Vec2{60.0f * c.moves, 0});
    runFrames(2);  // actions a release would run have taken effect

    EXPECT_EQ(b.battlePhase, phase::kPlaying);
    EXPECT_FALSE(b.paused());
    EXPECT_EQ(b.ringSprite->opacity(), 0);
    EXPECT_EQ(b.unitArray->count(), units) << "no boost marker";
    EXPECT_EQ(b.playerBody->velocity(), (eng::Vec2{0, 0})) << "no launch";
    EXPECT_EQ(b.dragLevel, 0);
    EXPECT_EQ(b.boundSprite->opacity(), 0);
    EXPECT_EQ(b.boundSprite->texture(), b.boundTiers[0]);
    EXPECT_EQ(b.lockThisTouch, 0);
    if (enemy) {
      EXPECT_EQ(enemy->body()->velocityLimit(), 199) << "the lock holds";
      tap(kFar);
      EXPECT_EQ(b.unitArray->count(), units + 1) << "the next tap drops a marker";
    }
  }
}

}  // namespace
}  // namespace battle_test
