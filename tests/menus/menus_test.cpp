// The title screen and the stage select: what they show for a profile, which touches do what,
// and where they lead.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../battle/battle_fixture.h"
#include "app/stagelv.h"
#include "engine/input.h"
#include "engine/store.h"
#include "menus/stage.h"
#include "menus/titlescene.h"

namespace {

class MenusTest : public battle_test::BattleTest {
 protected:
  template <class Layer>
  Layer* show(eng::Ref<eng::Scene> scene) {
    eng::engine::runScene(scene);
    return running<Layer>();
  }
  template <class Layer>
  Layer* running() {
    eng::Scene* scene = eng::engine::activeScene();
    if (!scene) return nullptr;
    for (const eng::Ref<eng::Node>& child : scene->children())
      if (auto* layer = dynamic_cast<Layer*>(child.get())) return layer;
    return nullptr;
  }
  void tap(float x, float y) {
    eng::input::queue(eng::input::Phase::Began, {x, y});
    runFrames(1);
    eng::input::queue(eng::input::Phase::Ended, {x, y});
    runFrames(1);
  }
  static constexpr float w = 480, h = 720;
};

TEST_F(MenusTest, TitleShowsTheProfileAndWritesTheLevelKeysBack) {
  struct Case {
    const char* key;
    int value;
    const char* label;
    std::string expected;
  };
  const Case cases[] = {
      {nullptr, 0, "next", "NEXT:第1次大規模侵攻"},
      {"best", 10, "next", "NEXT:第11次大規模侵攻"},
      {"bl", 75, "bolt", "射:75"},
      {"rl", 12, "boost", "強:12"},
  };
  for (const Case& c : cases) {
    eng::store::close();
    SetUp();
    if (c.key) eng::store::setInt(c.key, c.value);
    titlescene* title = show<titlescene>(titlescene::createScene());
    ASSERT_NE(title, nullptr);
    const eng::Label* label = std::string(c.label) == "next"   ? title->nextLabel
                              : std::string(c.label) == "bolt" ? title->boltLabel
                                                               : title->boostLabel;
    EXPECT_EQ(label->text(), c.expected) << c.label;
    if (!c.key) {
      EXPECT_EQ(title->boostLabel->text(), "強:1");
      EXPECT_EQ(title->boundLabel->text(), "弾:1");
      EXPECT_EQ(title->bodyLabel->text(), "体:1");
      for (const char* key : {"rl", "bl", "yl", "pl"}) {
        EXPECT_TRUE(eng::store::contains(key)) << key;
        EXPECT_EQ(eng::store::getInt(key, 0), 1) << key;
      }
      EXPECT_FALSE(eng::store::contains("best"));
    }
    TearDown();
  }
}

TEST_F(MenusTest, TitleButtonsByReachAndTheManual) {
  titlescene* title = show<titlescene>(titlescene::createScene());
  ASSERT_NE(title, nullptr);
  // Between play (0.3h) and ranking (0.23h), off to the side: out of reach of both.
  tap(0.5f * w + 90, 0.265f * h);
  EXPECT_EQ(running<titlescene>(), title);
  EXPECT_EQ(title->manualSprite->opacity(), 0);
  // On the other button: the other button wins over the manual's wider reach.
  tap(0.5f * w, 0.09f * h);
  EXPECT_EQ(title->manualSprite->opacity(), 0);
  // 35 points from the other button, 15 from the manual button: the manual opens.
  tap(0.5f * w, 0.09f * h + 35);
  EXPECT_EQ(title->manualSprite->opacity(), 255);
  // With the manual shown, play only closes it.
  tap(0.5f * w, 0.3f * h);
  EXPECT_EQ(title->manualSprite->opacity(), 0);
  EXPECT_EQ(running<titlescene>(), title);
  // Now play leads to the stage select through the fade.
  tap(0.5f * w, 0.3f * h);
  runFrames(100);
  EXPECT_NE(running<stage>(), nullptr);
}

TEST_F(MenusTest, StageTilesUnlockByBestAndSlideIn) {
  struct Case {
    int best;
    int visibleTiles;
  };
  for (const Case c : {Case{0, 1}, Case{3, 4}, Case{10, 11}}) {
    eng::store::close();
    SetUp();
    audio().calls.clear();
    if (c.best) eng::store::setInt("best", c.best);
    stage* select = show<stage>(stage::createScene());
    ASSERT_NE(select, nullptr);
    runFrames(59);
    EXPECT_EQ(select->stageReady, 0);
    runFrames(2);
    EXPECT_EQ(select->stageReady, 99);
    runFrames(120);
    for (int k = 1; k <= stage::kTileCount; ++k) {
      const eng::Sprite* tile = select->stageTiles[static_cast<size_t>(k - 1)];
      const bool shown = k <= c.visibleTiles;
      EXPECT_EQ(tile->opacity(), shown ? 255 : 0) << "best " << c.best << " tile " << k;
      EXPECT_FLOAT_EQ(tile->x(), shown ? 0.5f * w : (k % 2 ? -0.5f : 1.5f) * w);
    }
    // One tick per arriving tile, the tiles 0.1 s apart.
    std::vector<uint64_t> ticks;
    for (const auto& t : audio().only("effect"))
      if (t.file == "lvupsound.mp3") ticks.push_back(t.frame);
    ASSERT_EQ(ticks.size(), static_cast<size_t>(c.visibleTiles));
    for (size_t k = 1; k < ticks.size(); ++k) EXPECT_EQ(ticks[k] - ticks[0], 6 * k) << k;
    TearDown();
  }
}

TEST_F(MenusTest, StageChoiceStartsTheBattleOnlyOnceReady) {
  eng::store::setInt("best", 10);
  stage* select = show<stage>(stage::createScene());
  ASSERT_NE(select, nullptr);
  // Where tile 1 will arrive, before the tiles start: nothing.
  tap(0.5f * w, 0.95f * h);
  runFrames(10);
  EXPECT_EQ(running<stage>(), select);
  runFrames(200);
  // The extra tile plays "best" + 1.
  tap(0.5f * w, 0.15f * h);
  EXPECT_EQ(stagelv, 11);
  runFrames(100);
  EXPECT_NE(running<HelloWorld>(), nullptr);
}

}  // namespace

namespace {

// Round trips through every screen: each change destroys the old scene with all it held (the
// sanitizer build's leak check sees anything left behind), and each screen comes up whole.
TEST_F(MenusTest, HundredRoundTripsThroughEveryScreen) {
  eng::engine::runScene(titlescene::createScene());
  for (int trip = 0; trip < 100; ++trip) {
    eng::engine::replaceScene(stage::createScene(), 1.5f);
    runFrames(50);
    ASSERT_NE(running<stage>(), nullptr) << "trip " << trip;
    stagelv = 1 + trip % 12;
    eng::engine::replaceScene(HelloWorld::createScene(), 1.5f);
    runFrames(120);
    ASSERT_NE(running<HelloWorld>(), nullptr) << "trip " << trip;
    eng::engine::replaceScene(titlescene::createScene(), 1.5f);
    runFrames(50);
    ASSERT_NE(running<titlescene>(), nullptr) << "trip " << trip;
    ASSERT_EQ(eng::engine::activeScene()->children().size(), 1u);
  }
}

}  // namespace
