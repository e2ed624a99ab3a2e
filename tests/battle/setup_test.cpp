// The battle set-up by stage: backgrounds, profile copies, walls, sounds, input binding.
#include <set>
#include <string>
#include <utility>

#include "battle_fixture.h"
#include "engine/audio.h"
#include "engine/input.h"
#include "engine/physics.h"
#include "engine/store.h"

namespace battle_test {
namespace {

// Checks what a new battle holds and does up to the start of play, and that its touch listener
// goes when the battle is left. The two background tests set stagelv and create bare layers, since
// they need no frames; the others start a battle through the fixture and, where timing matters,
// step it forward. Store values have to be written before the battle starts, because the set-up
// copies them.
std::string fileOf(const eng::Texture* t) {
  return t ? t->fileName() : "(null)";
}

TEST_F(BattleTest, BackgroundsFollowTheStage) {
  struct Case {
    int stage;
    const char *background, *boss, *lastBoss;
  };
  // The stages sit on both sides of each change: 2 and 3, 6 and 7, 9 and 10. Only stage 10 has a
  // last-boss texture; a null one reads as "(null)" through fileOf.
  const Case cases[] = {
      {1, "back.jpg", "back1boss.jpg", "(null)"},
      {2, "back.jpg", "back1boss.jpg", "(null)"},
      {3, "backlv2.jpg", "back1boss.jpg", "(null)"},
      {6, "backlv2.jpg", "back1boss.jpg", "(null)"},
      {7, "backlv3.jpg", "back1boss.jpg", "(null)"},
      {9, "backlv3.jpg", "back1boss.jpg", "(null)"},
      {10, "backlv3.jpg", "back1boss.jpg", "laststage.jpg"},
  };
  for (const Case& c : cases) {
    // The stage has to be set before create, which picks the textures from it.
    stagelv = c.stage;
    eng::Ref<HelloWorld> layer = HelloWorld::create();
    ASSERT_TRUE(layer);
    EXPECT_EQ(fileOf(layer->backgroundTexture), c.background) << "stage " << c.stage;
    EXPECT_EQ(fileOf(layer->bossBackgroundTexture), c.boss) << "stage " << c.stage;
    EXPECT_EQ(fileOf(layer->lastBossBackgroundTexture), c.lastBoss) << "stage " << c.stage;
    // The layer starts on the ordinary background, not on the boss's.
    EXPECT_EQ(layer->backgroundSprite->texture(), layer->backgroundTexture);
  }
}

TEST_F(BattleTest, ExtraStageDrawsBothBackgroundsIndependently) {
  std::set<std::pair<std::string, std::string>> seen;
  for (uint64_t seed = 1; seed <= 60; ++seed) {
    // Seeding on each pass makes the draws repeatable, so the set of pairs found below is the same
    // on every run.
    eng::random::seed(seed);
    // Stages 11 to 15 take turns: seed 4 gives 15, seed 5 gives 11 again.
    stagelv = 11 + static_cast<int>(seed % 5);
    eng::Ref<HelloWorld> layer = HelloWorld::create();
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->lastBossBackgroundTexture, nullptr);
    seen.insert({fileOf(layer->backgroundTexture), fileOf(layer->bossBackgroundTexture)});
  }
  // Three ordinary backgrounds times two boss ones make six pairs. Comparing whole sets fails on a
  // missing pair as well as on an unexpected one.
  const std::set<std::pair<std::string, std::string>> all = {
      {"back.jpg", "back1boss.jpg"},    {"back.jpg", "laststage.jpg"},
      {"backlv2.jpg", "back1boss.jpg"}, {"backlv2.jpg", "laststage.jpg"},
      {"backlv3.jpg", "back1boss.jpg"}, {"backlv3.jpg", "laststage.jpg"}};
  EXPECT_EQ(seen, all);
}

// The profile copies a battle should hold, in the order the set-up reads them.
struct Copies {
  // The tests fill this struct by position, so reordering the fields would silently change what
  // they expect.
  int best, rl, pl, bl, yl;
  float rs, ps, bs, ys;
  int lv;
};

void expectCopies(const HelloWorld& b, const Copies& want) {
  EXPECT_EQ(b.bestStage, want.best);
  EXPECT_EQ(b.rl, want.rl);
  EXPECT_EQ(b.pl, want.pl);
  EXPECT_EQ(b.bl, want.bl);
  EXPECT_EQ(b.yl, want.yl);
  EXPECT_FLOAT_EQ(b.rs, want.rs);
  EXPECT_FLOAT_EQ(b.ps, want.ps);
  EXPECT_FLOAT_EQ(b.bs, want.bs);
  EXPECT_FLOAT_EQ(b.ys, want.ys);
  EXPECT_EQ(b.playerLevel, want.lv);
}

TEST_F(BattleTest, ProfileCopiesComeFromTheStore) {
  {
    // The inner scope ends this reference before the second battle is started below.
    HelloWorld& b = startBattle(1);
    expectCopies(b, {0, 1, 1, 1, 1, 1.0f, 0.0f, 1.0f, 1.0f, 1});
    // The hit points are set by the step that runs one second in, so they can be checked only
    // after it.
    runUntil(1.0);
    EXPECT_EQ(b.playerStartHp, 5000);
  }
  // Truncated toward zero, and every copy read under its own key.
  eng::store::setFloat("ps", 12.7f);
  // Apart from the two pairs of level and float with like names, the point is that the numbers
  // differ: best 4, rl 2, pl 3, bl 5, yl 6 and lv 9 are all distinct, so two swapped keys would
  // show.
  eng::store::setInt("best", 4);
  eng::store::setInt("lv", 9);
  eng::store::setInt("rl", 2);
  eng::store::setInt("pl", 3);
  eng::store::setInt("bl", 5);
  eng::store::setInt("yl", 6);
  eng::store::setFloat("rs", 1.02f);
  eng::store::setFloat("bs", 1.05f);
  eng::store::setFloat("ys", 1.06f);
  HelloWorld& b = startBattle(2);
  expectCopies(b, {4, 2, 3, 5, 6, 1.02f, 12.7f, 1.05f, 1.06f, 9});
  runUntil(1.0);
  // 5000 + 12.7 is cut to 5012; rounding would give 5013.
  EXPECT_EQ(b.playerStartHp, 5012);
  // Before play starts the hero is the only unit with hit points, at index 0.
  ASSERT_EQ(b.unitHp->count(), 1);
  EXPECT_EQ(b.unitHp->atAs<eng::Integer>(0)->value, 5012);
  // The set-up reads the store and writes nothing.
  EXPECT_FALSE(eng::store::contains("experience"));
}

TEST_F(BattleTest, SceneHasPhysicsAndTheLayerAsOnlyChild) {
  HelloWorld& b = startBattle(1);
  eng::Scene* scene = eng::engine::runningScene();
  ASSERT_NE(scene, nullptr);
  ASSERT_NE(scene->physicsWorld(), nullptr);
  EXPECT_EQ(scene->physicsWorld()->gravity(), (eng::Vec2{0, -3}));
  EXPECT_FLOAT_EQ(scene->physicsWorld()->speed(), 20.0f);
  ASSERT_EQ(scene->children().size(), 1u);
  EXPECT_EQ(scene->children()[0].get(), &b);
  EXPECT_EQ(b.battlePhase, phase::kOpening);
  EXPECT_FLOAT_EQ(b.uiScale, 0.75f);
  // The sizes are multiples of uiScale: 0.75 x 0.5 = 0.375, x 0.75 = 0.5625 and x 1.5 = 1.125.
  EXPECT_FLOAT_EQ(b.scaleSmall, 0.375f);
  EXPECT_FLOAT_EQ(b.scaleMedium, 0.5625f);
  EXPECT_FLOAT_EQ(b.scaleLarge, 1.125f);
  EXPECT_FLOAT_EQ(b.scaleFull, 0.75f);
  EXPECT_FLOAT_EQ(b.pursuitGain, 0.5f);
  EXPECT_EQ(b.visibleSize, (eng::Size{480, 720}));
  // The centre of the arena, which is three screens wide (3 x 480 = 1440) and two high (2 x 720 =
  // 1440).
  EXPECT_EQ(b.backgroundSprite->position(), (eng::Vec2{720, 720}));
  EXPECT_FLOAT_EQ(b.backgroundSprite->scaleX(), 0.75f);
  EXPECT_FLOAT_EQ(b.backgroundSprite->scaleY(), 0.75f);
}

TEST_F(BattleTest, FourStaticWallsWithTagOneAndWallMasks) {
  HelloWorld& b = startBattle(1);
  struct Wall {
    eng::Size size;
    eng::Vec2 at;
    const char* name;
  };
  // Listed in the order the layer holds its walls, since they are matched by index. The floor lies
  // at 0.15 x 720 = 108, the ceiling at 2 x 720 = 1440.
  const Wall expected[] = {{{2400, 0}, {1200, 108}, "floor"},
                           {{2400, 0}, {1200, 1440}, "ceiling"},
                           {{0, 1440}, {0, 720}, "left"},
                           {{0, 1440}, {1440, 720}, "right"}};
  std::vector<eng::Node*> walls;
  for (const eng::Ref<eng::Node>& child : b.children())
    if (child->tag() == 1) walls.push_back(child.get());
  // Fatal, because the loop below indexes four walls.
  ASSERT_EQ(walls.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(expected[i].name);
    eng::Node* wall = walls[i];
    EXPECT_EQ(wall->contentSize(), expected[i].size);
    EXPECT_NEAR(wall->x(), expected[i].at.x, 1e-3);
    EXPECT_NEAR(wall->y(), expected[i].at.y, 1e-3);
    ASSERT_NE(wall->body(), nullptr);
    EXPECT_FALSE(wall->body()->dynamic());
    EXPECT_EQ(wall->body()->categoryMask(), 8);
    // 6 is 2 + 4: walls collide with, and report contacts for, those two categories.
    EXPECT_EQ(wall->body()->collisionMask(), 6);
    EXPECT_EQ(wall->body()->contactTestMask(), 6);
  }
  // The floor and the ceiling run from 0 to 5w, past the right wall at 3w.
  EXPECT_FLOAT_EQ(walls[0]->x() - walls[0]->contentSize().width / 2, 0);
  EXPECT_FLOAT_EQ(walls[0]->x() + walls[0]->contentSize().width / 2, 5 * 480);
  EXPECT_EQ(b.ceilingBody.get(), walls[1]->body());
}

TEST_F(BattleTest, SoundsPreloadedInOrderAndVolumesSet) {
  startBattle(1);
  std::vector<std::string> preloaded;
  for (const AudioCall& c : audio().only("preload")) preloaded.push_back(c.file);
  const std::vector<std::string> expected = {
      "gekiha.mp3", "zenkeshi.mp3", "appear.mp3", "dark.mp3",     "bomb.mp3",
      "guard.mp3",  "receive.mp3",  "target.mp3", "bombe.mp3",    "shoot.mp3",
      "pass.mp3",   "bombr.mp3",    "just.mp3",   "lvupsound.mp3"};
  // Comparing vectors checks the order and any repeats, not just which files were loaded.
  EXPECT_EQ(preloaded, expected);
  EXPECT_FLOAT_EQ(eng::audio::musicVolume(), 0.75f);
  EXPECT_FLOAT_EQ(eng::audio::effectsVolume(), 1.0f);
}

TEST_F(BattleTest, ReadyOneRunsOneSecondAfterSetUp) {
  HelloWorld& b = startBattle(1);
  // Two frames early the hero must not exist yet; one frame late it must, which leaves room for
  // the step to land a frame off.
  runUntil(1.0 - 2.0 / 60.0);
  EXPECT_EQ(b.playerSprite, nullptr);
  runUntil(1.0 + 1.0 / 60.0);
  ASSERT_NE(b.playerSprite, nullptr);
}

TEST_F(BattleTest, PlayerFallsIntoViewAndLandsOnTheFloor) {
  HelloWorld& b = startBattle(1);
  runUntil(1.0 + 1.0 / 60.0);
  EXPECT_GT(b.playerSprite->y(), 720);  // still above the visible screen
  runUntil(4.0);
  // The hero's centre has to rest above the floor line at 108 and below mid-screen at 360, three
  // seconds after it appeared.
  EXPECT_GT(b.playerSprite->y(), 0.15f * 720);
  EXPECT_LT(b.playerSprite->y(), 0.5f * 720);
}

// A battle left by any way (here another scene replaces it) must take its touch listener out
// of the dispatcher: otherwise it keeps swallowing touches for a destroyed layer.
TEST_F(BattleTest, LeavingTheBattleTakesItsTouchListenerAlong) {
  startBattle(1);
  // Past the start of play at 6.45 s, so the battle is left while it is being played.
  runUntil(7.0);
  int seen = 0;
  eng::Ref<eng::TouchListener> later = eng::TouchListener::create();
  later->began = [&seen](const eng::Touch&) {
    ++seen;
    return true;
  };
  // Lower priorities are served first, so at 200 this listener gets only the touches that the
  // battle's leaves unclaimed.
  eng::input::addListener(later, 200);
  eng::input::queue(eng::input::Phase::Began, {240, 360});
  eng::input::queue(eng::input::Phase::Ended, {240, 360});
  runFrames(2);
  EXPECT_EQ(seen, 0) << "the battle's listener at 100 claims touches first";

  eng::engine::replaceScene(eng::Scene::create(), 0.0f);
  // A few frames let the scene change take effect before the next touch is queued.
  runFrames(3);
  eng::input::queue(eng::input::Phase::Began, {240, 360});
  eng::input::queue(eng::input::Phase::Ended, {240, 360});
  runFrames(2);
  EXPECT_EQ(seen, 1);
  // The callback holds a reference to the local counter, so the listener must leave the dispatcher
  // before this function returns.
  eng::input::removeListener(later);
}

}  // namespace
}  // namespace battle_test
