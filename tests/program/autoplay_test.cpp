// The built-in player against a real battle, seen from the touch input: the charge its drags
// reach for each bound level, one finger that stays on the screen, letting go, and the script
// runner refusing the script's own touches while the player has them.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "engine/input.h"
#include "engine/store.h"
#include "program/application.h"
#include "program/autoplay.h"
#include "program/program.h"
#include "tests/battle/battle_fixture.h"

namespace {

using Phase = eng::input::Phase;

struct SeenTouch {
  Phase phase;
  eng::Vec2 at;
  int dragLevel;  // the battle's charge when the event arrived (before the battle handles it)
  int moveCount;
  uint64_t frame;
};

// Watches every touch ahead of the game, without taking it.
class Watcher {
 public:
  explicit Watcher(HelloWorld* battle = nullptr) : battle_(battle) {
    listener_ = eng::TouchListener::create();
    listener_->swallow = false;
    listener_->began = [this](const eng::Touch& t) {
      note(Phase::Began, t);
      return true;
    };
    listener_->moved = [this](const eng::Touch& t) { note(Phase::Moved, t); };
    listener_->ended = [this](const eng::Touch& t) { note(Phase::Ended, t); };
    listener_->cancelled = [this](const eng::Touch& t) { note(Phase::Cancelled, t); };
    eng::input::addListener(listener_, INT_MIN);
  }
  ~Watcher() { eng::input::removeListener(listener_); }
  std::vector<SeenTouch> seen;

 private:
  void note(Phase phase, const eng::Touch& t) {
    seen.push_back({phase, t.location, battle_ ? battle_->dragLevel : 0,
                    battle_ ? battle_->moveCount : 0, eng::engine::frame()});
  }
  HelloWorld* battle_;
  eng::Ref<eng::TouchListener> listener_;
};

class AutoplayBattle : public battle_test::BattleTest {
 protected:
  // The player plays `frames` frames of the running battle.
  void play(autoplay::Player& player, int frames) {
    for (int i = 0; i < frames; ++i) {
      player.beforeFrame();
      runFrames(1);
    }
  }
};

TEST_F(AutoplayBattle, EveryLaunchTakesTheHighestChargeTheBoundLevelAllows) {
  struct Case {
    int yl;
    int charge;
  };
  for (const Case c : {Case{1, 1}, Case{10, 2}, Case{25, 3}, Case{60, 7}}) {
    SCOPED_TRACE("bound level " + std::to_string(c.yl));
    TearDown();
    SetUp();
    eng::store::setInt("yl", c.yl);
    HelloWorld& b = startBattle(1);
    Watcher watcher(&b);
    autoplay::Player player(5);
    play(player, 20 * 60);

    int launches = 0;
    for (const SeenTouch& t : watcher.seen) {
      if (t.phase != Phase::Ended || t.dragLevel == 0) continue;
      ++launches;
      EXPECT_EQ(t.dragLevel, c.charge);
      // The top charge is reached within four moves and let go before a fifth sets it back.
      if (c.charge == 7) {
        EXPECT_LE(t.moveCount, 4);
      }
    }
    EXPECT_GE(launches, 10);
  }
}

TEST_F(AutoplayBattle, OneFingerThatStaysOnTheScreenAndLiftsWhenLetGo) {
  HelloWorld& b = startBattle(1);
  Watcher watcher(&b);
  autoplay::Player player(8);
  play(player, 20 * 60);  // well inside the battle: no screen change takes a touch away
  ASSERT_GT(b.enemiesLeft, 0);
  while (!player.fingerDown()) play(player, 1);
  player.letGo();
  EXPECT_FALSE(player.fingerDown());
  runFrames(30);  // the player is not asked again: it sends nothing more

  ASSERT_GT(watcher.seen.size(), 100u);
  bool down = false;
  for (const SeenTouch& t : watcher.seen) {
    EXPECT_TRUE(t.at.x >= 0 && t.at.x <= 480 && t.at.y >= 0 && t.at.y <= 720)
        << "a touch off the screen at (" << t.at.x << ", " << t.at.y << ")";
    // Down, moves, up; never a second finger.
    EXPECT_EQ(t.phase == Phase::Began, !down);
    down = t.phase != Phase::Ended && t.phase != Phase::Cancelled;
  }
  EXPECT_FALSE(down) << "the last touch was left down";
  EXPECT_EQ(watcher.seen.back().phase, Phase::Cancelled) << "let go as a cancel, not a release";
}

// The touches the player would have made in the background all came on the first frame back:
// while the frame loop is stopped it queues nothing, and afterwards it goes on one event a frame.
TEST_F(AutoplayBattle, QueuesNothingWhileTheGameIsInTheBackground) {
  HelloWorld& b = startBattle(1);
  Watcher watcher(&b);
  autoplay::Player player(8);
  play(player, 12 * 60);
  ASSERT_EQ(b.battlePhase, phase::kPlaying);
  while (!player.fingerDown()) play(player, 1);  // in the middle of a gesture
  eng::engine::stopFrameLoop();
  play(player, 300);
  eng::engine::startFrameLoop();
  const size_t before = watcher.seen.size();
  const uint64_t back = eng::engine::frame() + 1;
  play(player, 4 * 60);
  size_t onFirstFrame = 0;
  for (size_t i = before; i < watcher.seen.size(); ++i)
    onFirstFrame += watcher.seen[i].frame == back;
  EXPECT_LE(onFirstFrame, 1u);
  EXPECT_GT(watcher.seen.size() - before, 20u) << "the player plays on once back";
}

// Taking the touches back while the player's finger is on the pause button (seen as a pause on
// stage 9) must not press it: the finger leaves as a cancel.
TEST_F(AutoplayBattle, TakingTheFingerBackOverThePauseButtonPressesNothing) {
  HelloWorld& b = startBattle(9);
  Watcher watcher(&b);
  autoplay::Player player(1);
  // A release now would pause: play on, no charge, no lock this touch, within the button's reach.
  auto overPause = [&] {
    if (!player.fingerDown() || watcher.seen.empty() || b.battlePhase != phase::kPlaying)
      return false;
    return b.dragLevel == 0 && b.lockThisTouch == 0 && b.pauseButton->opacity() == 255 &&
           HelloWorld::withinReach(watcher.seen.back().at, {b.cameraX, b.cameraY}, b.pauseButton,
                                   100 * b.uiScale);
  };
  for (int frames = 0; frames < 180 * 60 && !overPause(); ++frames) play(player, 1);
  ASSERT_TRUE(overPause()) << "the finger never came over the pause button";
  player.letGo();
  runFrames(3);
  EXPECT_EQ(b.battlePhase, phase::kPlaying);
  EXPECT_FALSE(b.paused());
}

// The player acts on a battle through its touches alone: queued on the same frames without it,
// they play the battle to the same state, as a recording of the attract mode is played back. (A
// player that kept a beaten target in being moved its body out of the physics world otherwise.)
TEST_F(AutoplayBattle, ItsTouchesAloneReplayTheBattleItPlayed) {
  using Queued = eng::input::Queued;
  for (const uint64_t seed : {3, 4, 11}) {
    SCOPED_TRACE("player seed " + std::to_string(seed));
    TearDown();
    SetUp();
    std::vector<std::pair<uint64_t, Queued>> touches;
    const int watcher = eng::input::addQueueWatcher(
        [&](const Queued& q) { touches.emplace_back(eng::engine::frame(), q); });
    startBattle(4);
    autoplay::Player player(seed);
    play(player, 60 * 60);
    eng::input::removeQueueWatcher(watcher);
    const std::string played = program::dumpLine();

    TearDown();
    SetUp();
    startBattle(4);
    size_t next = 0;
    for (int i = 0; i < 60 * 60; ++i) {
      for (; next < touches.size() && touches[next].first == eng::engine::frame(); ++next)
        eng::input::queue(touches[next].second.phase, touches[next].second.location);
      runFrames(1);
    }
    EXPECT_GT(touches.size(), 500u);
    EXPECT_EQ(program::dumpLine(), played);
  }
}

// The script runner on a scene the player has nothing to do on: only the script touches.
bool runBlankScene(GameApplication&, int64_t, std::string*) {
  eng::engine::runScene(eng::Scene::create());
  return true;
}

TEST_F(AutoplayBattle, ScriptTouchesAreRefusedWhileThePlayerHasThem) {
  Watcher watcher;
  program::Script script;
  ASSERT_FALSE(program::parseScript(
      "autoplay on\ntap 10 10\ndrag 1 1 50 50 3\nframes 2\nautoplay off\ntap 20 30\nframes 1\n",
      "s.txt", script));
  GameApplication app;
  const program::StartTarget blank{"blank", false, runBlankScene};
  program::ScriptRunner runner(script, app, [] { eng::engine::stepFrame(); });
  std::string error;
  ASSERT_TRUE(runner.begin(&blank, &error)) << error;
  testing::internal::CaptureStderr();
  while (runner.advance()) {
  }
  const std::string err = testing::internal::GetCapturedStderr();

  EXPECT_EQ(runner.status(), 1);
  EXPECT_NE(err.find("s.txt:2: the built-in player has the touches"), std::string::npos) << err;
  EXPECT_NE(err.find("s.txt:3: the built-in player has the touches"), std::string::npos) << err;
  ASSERT_EQ(watcher.seen.size(), 2u);
  EXPECT_EQ(watcher.seen[0].phase, Phase::Began);
  EXPECT_EQ(watcher.seen[0].at, (eng::Vec2{20, 30}));
  EXPECT_EQ(watcher.seen[1].phase, Phase::Ended);
}

}  // namespace
