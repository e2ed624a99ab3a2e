// The opening ignores touches: no guard, no launch, no marker, no pause before play begins.
#include "battle_fixture.h"
#include "engine/input.h"

namespace battle_test {
namespace {

TEST_F(BattleTest, EveryTouchIsIgnoredDuringTheOpening) {
  HelloWorld& b = startBattle(1);
  runUntil(3.0);
  using eng::input::Phase;
  auto tap = [this](eng::Vec2 at) {
    eng::input::queue(Phase::Began, at);
    runFrames(1);
    eng::input::queue(Phase::Ended, at);
    runFrames(1);
  };
  const eng::Vec2 player = b.playerSprite->position();
  // A long drag from the player, a tap on it, one on open ground, one on the pause button.
  eng::input::queue(Phase::Began, player);
  runFrames(1);
  for (int i = 1; i <= 30; ++i) {
    eng::input::queue(Phase::Moved, player + eng::Vec2{10.0f * i, 8.0f * i});
    runFrames(1);
  }
  eng::input::queue(Phase::Ended, player + eng::Vec2{300, 240});
  runFrames(1);
  tap(player);
  tap({400, 500});
  tap({0.9f * 480, 0.94f * 720});
  runFrames(5);

  EXPECT_EQ(b.battlePhase, phase::kOpening);
  EXPECT_EQ(b.attackState, dash::kNone);
  EXPECT_EQ(b.attackPower, 0);
  EXPECT_EQ(b.boostMarker.get(), nullptr);
  EXPECT_EQ(b.unitArray->count(), 1);
  EXPECT_EQ(b.shieldSprite->opacity(), 0);
  EXPECT_EQ(b.ringSprite->opacity(), 0);
  EXPECT_EQ(b.boltSprite->opacity(), 0);
  EXPECT_EQ(b.boundSprite->opacity(), 0);
  EXPECT_FALSE(b.paused());
  EXPECT_NEAR(b.playerBody->velocity().x, 0, 1e-3) << "the player was not launched";
  for (const AudioCall& c : audio().only("effect"))
    EXPECT_TRUE(c.file == "shoot.mp3" || c.file == "pass.mp3" || c.file == "zenkeshi.mp3")
        << c.file << " played by a touch";
}

}  // namespace
}  // namespace battle_test
