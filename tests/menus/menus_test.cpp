// The title screen and the stage select: what they show for a profile, which touches do what,
// and where they lead.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "../battle/battle_fixture.h"
#include "app/AdViewManager.h"
#include "app/screen_buttons.h"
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
    return scene ? scene->layer<Layer>() : nullptr;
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
      // Values no play gives show as the game reads them: at the top of their range.
      {"best", INT_MAX, "next", "NEXT:第100000次大規模侵攻"},
      {"bl", INT_MAX, "bolt", "射:999999"},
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

// Each title button answers on its whole face, 56 points tall (45 CSS pixels on a phone 390
// wide), in the order play, ranking, other, manual; the thin gaps between faces answer nothing.
TEST_F(MenusTest, TitleButtonsAnswerOnTheirWholeFacesAndTheManual) {
  int rankings = 0, others = 0;
  AdViewManager::DesktopPages pages;
  pages.ranking = [&] { ++rankings; };
  pages.other = [&] { ++others; };
  AdViewManager::setDesktopPages(pages);
  useRealPictureSizes();
  titlescene* title = show<titlescene>(titlescene::createScene());
  ASSERT_NE(title, nullptr);
  const eng::Sprite* column[] = {title->playButton, title->rankingButton, title->manualButton,
                                 title->otherButton};
  for (size_t i = 0; i < std::size(column); ++i) {
    const eng::Rect face = screen_buttons::faceOf(*column[i]);
    EXPECT_GE(face.height, 54.2f) << i;
    if (i > 0) {
      EXPECT_GT(screen_buttons::faceOf(*column[i - 1]).y, face.y + face.height) << i;
    }
  }
  // A corner of each face (2 points in) presses it.
  auto corner = [](const eng::Sprite* button, float sx, float sy) {
    const eng::Rect f = screen_buttons::faceOf(*button);
    return eng::Vec2{sx < 0 ? f.x + 2 : f.x + f.width - 2, sy < 0 ? f.y + 2 : f.y + f.height - 2};
  };
  tap(corner(title->rankingButton, -1, 1).x, corner(title->rankingButton, -1, 1).y);
  tap(corner(title->otherButton, 1, -1).x, corner(title->otherButton, 1, -1).y);
  EXPECT_EQ(rankings, 1);
  EXPECT_EQ(others, 1);
  // Between the ranking and manual faces, nothing.
  const float gap = (screen_buttons::faceOf(*title->rankingButton).y +
                     screen_buttons::faceOf(*title->manualButton).y + 56) /
                    2;
  tap(0.5f * w, gap);
  EXPECT_EQ(rankings + others, 2);
  EXPECT_EQ(title->manualSprite->opacity(), 0);
  // The manual's far corner opens it; with the manual shown, play only closes it.
  const eng::Vec2 manual = corner(title->manualButton, 1, 1);
  tap(manual.x, manual.y);
  EXPECT_EQ(title->manualSprite->opacity(), 255);
  const eng::Vec2 play = corner(title->playButton, -1, -1);
  tap(play.x, play.y);
  EXPECT_EQ(title->manualSprite->opacity(), 0);
  EXPECT_EQ(running<titlescene>(), title);
  // Now play leads to the stage select through the fade.
  tap(play.x, play.y);
  runFrames(100);
  EXPECT_NE(running<stage>(), nullptr);
  AdViewManager::setDesktopPages({});
}

// Every unlocked stage tile answers on its face grown by a point (56 points tall), and a touch in
// the gap between two tiles chooses neither.
TEST_F(MenusTest, StageTilesAnswerOnTheirWholeFaces) {
  for (const bool onGap : {false, true}) {
    for (int k = 1; k <= stage::kTileCount; k += onGap ? 1 : 5) {
      if (onGap && k == stage::kTileCount) break;
      eng::store::close();
      SetUp();
      useRealPictureSizes();
      eng::store::setInt("best", 10);
      stagelv = 0;
      stage* select = show<stage>(stage::createScene());
      ASSERT_NE(select, nullptr);
      runFrames(61 + 60);  // every tile in place
      const eng::Rect face =
          screen_buttons::faceOf(*select->stageTiles[static_cast<size_t>(k - 1)]);
      ASSERT_NEAR(face.height, 54, 0.01f);
      // The tile's lower left corner, or the middle of the gap under it.
      const eng::Vec2 at =
          onGap ? eng::Vec2{face.x + 150, face.y - 1.8f} : eng::Vec2{face.x - 0.5f, face.y - 0.5f};
      tap(at.x, at.y);
      EXPECT_EQ(stagelv, onGap ? 0 : (k <= 10 ? k : 11)) << "tile " << k << (onGap ? " gap" : "");
      TearDown();
    }
  }
}

TEST_F(MenusTest, StageTilesUnlockByBestAndSlideIn) {
  struct Case {
    int best;
    int visibleTiles;
  };
  // A best below 0 reads as 0: it must not lock the first stage.
  for (const Case c : {Case{0, 1}, Case{3, 4}, Case{10, 11}, Case{-5, 1}, Case{INT_MAX, 11}}) {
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
  // The extra tile plays "best" + 1, up to the last stage.
  for (const auto& [best, extraStage] : {std::pair{10, 11}, std::pair{INT_MAX, 100000}}) {
    SCOPED_TRACE("best " + std::to_string(best));
    eng::store::close();
    SetUp();
    eng::store::setInt("best", best);
    stage* select = show<stage>(stage::createScene());
    ASSERT_NE(select, nullptr);
    // Where tile 1 will arrive, before the tiles start: nothing.
    tap(0.5f * w, 0.95f * h);
    runFrames(10);
    EXPECT_EQ(running<stage>(), select);
    runFrames(200);
    tap(0.5f * w, 0.15f * h);
    EXPECT_EQ(stagelv, extraStage);
    runFrames(100);
    EXPECT_NE(running<HelloWorld>(), nullptr);
    TearDown();
  }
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

namespace {

// Where a finger can land on whatever is on the screen now: every button, tile and choice it
// shows, at its place on the screen, and the two places of the crash that was (the middle of the
// screen, stage 1's tile). The battle's sprites are only looked at once ready1 has made them; of
// the two end buttons that leave, only the one to the title or only the one to the stage select.
std::vector<eng::Vec2> spotsOnScreen(eng::Scene* scene, bool leaveToTitle) {
  std::vector<eng::Vec2> spots = {{240, 360}, {240, 684}};
  if (!scene) return spots;
  for (const eng::Ref<eng::Node>& child : scene->children()) {
    if (auto* title = dynamic_cast<titlescene*>(child.get())) {
      // Play last, so that the others (the manual among them) are touched before leaving.
      spots.clear();
      for (const eng::Node* n :
           {title->rankingButton, title->otherButton, title->manualButton, title->playButton})
        spots.push_back(n->position());
    } else if (auto* select = dynamic_cast<stage*>(child.get())) {
      for (const eng::Sprite* tile : select->stageTiles) spots.push_back(tile->position());
    } else if (auto* b = dynamic_cast<HelloWorld*>(child.get())) {
      if (!b->playerSprite) continue;
      const eng::Vec2 camera{b->cameraX, b->cameraY};
      const eng::Vec2 buttonCamera{b->buttonCameraX, b->buttonCameraY};
      for (const eng::Node* n :
           {static_cast<const eng::Node*>(b->playerSprite),
            static_cast<const eng::Node*>(b->pauseButton),
            static_cast<const eng::Node*>(b->boostIcon), static_cast<const eng::Node*>(b->boltIcon),
            static_cast<const eng::Node*>(b->boundIcon), static_cast<const eng::Node*>(b->hpIcon)})
        spots.push_back(n->position() - camera);
      for (const eng::Node* n :
           {leaveToTitle ? b->titleButton : b->stageButton, b->shareButton, b->reviewButton})
        spots.push_back(n->position() - buttonCamera);
    }
  }
  return spots;
}

// A finger on the screen every third frame from the title to a battle's end buttons, by the
// stage button to a second battle and by its title button back to the title, through every fade
// (both the screen going and the one coming) and the battles' openings: down, a move, up, at the
// screens' buttons, tiles and choices and at random points in turn, with now and then a longer
// drag. Each battle is won by force a few seconds into play, with level-ups to spend. Nothing
// may crash (the sanitizer build checks every access too).
TEST_F(MenusTest, TouchesEveryThreeFramesFromTheTitleThroughABattleAndBack) {
  using eng::input::Phase;
  eng::store::setInt("best", 3);
  eng::engine::runScene(titlescene::createScene());
  std::mt19937 dice(15);
  std::uniform_real_distribution<float> across(0, w), up(0, h);

  bool sawStage = false, sawPlay = false, home = false;
  int ends = 0;                  // battles that reached their end phase
  HelloWorld* battle = nullptr;  // the battle on screen, and the frame its play began
  uint64_t playFrom = 0;
  bool won = false, ended = false;
  const uint64_t last = eng::engine::frame() + 60 * 180;
  for (int gesture = 0; !home && eng::engine::frame() < last; ++gesture) {
    eng::Scene* scene = eng::engine::activeScene();
    const std::vector<eng::Vec2> spots = spotsOnScreen(scene, ends >= 2);
    const eng::Vec2 at = gesture % 2 ? eng::Vec2{across(dice), up(dice)}
                                     : spots[static_cast<size_t>(gesture / 2) % spots.size()];
    const int moves = gesture % 8 == 7 ? 6 : 1;
    eng::input::queue(Phase::Began, at);
    runFrames(1);
    for (int m = 1; m <= moves; ++m) {
      eng::input::queue(Phase::Moved, at + eng::Vec2{12.0f * m, -9.0f * m});
      runFrames(1);
    }
    eng::input::queue(Phase::Ended, at + eng::Vec2{12.0f * moves, -9.0f * moves});
    runFrames(1);

    sawStage = sawStage || running<stage>();
    HelloWorld* now = running<HelloWorld>();
    if (now != battle) {
      battle = now;
      won = ended = false;
      playFrom = 0;
    }
    if (battle && battle->battlePhase == phase::kPlaying && playFrom == 0)
      playFrom = eng::engine::frame();
    if (playFrom) sawPlay = true;
    if (battle && battle->battlePhase == phase::kOver && !ended) {
      ended = true;
      ++ends;
    }
    home = ends >= 2 && running<titlescene>();

    if (battle && !won && playFrom && eng::engine::frame() - playFrom > 5 * 60) {
      for (int i = battle->unitArray->count() - 1; i >= 0; --i) {
        auto* enemy = battle->unitArray->atAs<eng::Node>(i);
        if (!enemy || enemy->tag() != 3 || !enemy->parent()) continue;
        won = true;
        battle->levelUpsPending = 2;
        battle->enemiesLeft = 1;
        battle->defeatEnemy(enemy, enemy->body());
        break;
      }
    }
  }
  EXPECT_TRUE(sawStage);
  EXPECT_TRUE(sawPlay);
  EXPECT_EQ(ends, 2);
  EXPECT_TRUE(home) << "the end buttons never led back to the title";
}

}  // namespace
