// Spending level-up points: the profile writes of each purchase, the tier pictures, the body's
// icon size, the last point closing the screen, touches that miss every choice; and the end
// buttons with their frozen camera, their host calls and the way out of the battle.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/AdViewManager.h"
#include "app/profile.h"
#include "app/screen_buttons.h"
#include "ending_fixture.h"
#include "engine/store.h"

namespace battle_test {
namespace {

using ChoicesTest = EndingTest;

TEST_F(ChoicesTest, EachPointWritesAndFlushesItsSkillAndOnlyTheLastClosesTheScreen) {
  HelloWorld& b = startPlay(1);
  openLevelUpScreen(3);
  for (int tapNo = 1; tapNo <= 3; ++tapNo) {
    SCOPED_TRACE("tap " + std::to_string(tapNo));
    const size_t before = traced(R"("event":"store")").size();
    tapChoice(b.boltIcon);
    std::vector<TraceLine> writes = traced(R"("event":"store")");
    writes.erase(writes.begin(), writes.begin() + static_cast<long>(before));
    // A purchase is a milestone: on disk before the tap's frame goes on.
    ASSERT_EQ(writes.size(), 4u);
    EXPECT_NE(writes[0].text.find(R"("key":"bs")"), std::string::npos);
    EXPECT_NE(writes[1].text.find(R"("key":"bl","value":)" + std::to_string(1 + tapNo)),
              std::string::npos);
    EXPECT_NE(writes[2].text.find(R"("action":"flush")"), std::string::npos);
    EXPECT_NE(writes[3].text.find(R"("action":"written")"), std::string::npos);
    EXPECT_EQ(b.bl, 1 + tapNo);
    EXPECT_EQ(b.statPoints, 3 - tapNo);
    EXPECT_EQ(b.pointsLabel->text(), std::to_string(3 - tapNo));
    runFrames(12);
    EXPECT_EQ(b.battlePhase, tapNo < 3 ? phase::kPlaying : phase::kOver);
    EXPECT_EQ(b.hpIcon->scale() > 0, tapNo < 3);
  }
  EXPECT_NEAR(b.bs, 1.03f, 1e-6);
  eng::store::close();  // what a fresh run reads back from the file
  EXPECT_EQ(profile::read(profile::kBl), 4);
  EXPECT_NEAR(profile::read(profile::kBs), 1.03f, 1e-6);
  EXPECT_EQ(b.boltIcon->scale(), 0.0f);
  EXPECT_EQ(b.hpIcon->scale(), 0.0f);
}

TEST_F(ChoicesTest, ASkillPictureMovesUpATierAtOnceOnReachingIt) {
  struct Case {
    const char* key;
    int level;
    eng::Sprite* HelloWorld::*icon;
    const char* picture;  // right after the tap
  };
  const Case cases[] = {
      {"rl", 9, &HelloWorld::boostIcon, "boost2.png"},
      {"rl", 10, &HelloWorld::boostIcon, "boost2.png"},
      {"bl", 19, &HelloWorld::boltIcon, "bolt3.png"},
      {"bl", 20, &HelloWorld::boltIcon, "bolt3.png"},
      {"yl", 59, &HelloWorld::boundIcon, "bound7.png"},
      {"yl", 75, &HelloWorld::boundIcon, "bound7.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.level));
    eng::store::setInt(c.key, c.level);
    HelloWorld& b = startPlay(1);
    openLevelUpScreen(2);
    tapChoice(b.*c.icon);
    EXPECT_EQ((b.*c.icon)->texture()->fileName(), c.picture);
    EXPECT_EQ(eng::store::getInt(c.key, 0), c.level + 1);
  }
}

TEST_F(ChoicesTest, TheBodyChoiceGrowsItsIconAtATierAndAddsAHundredHitPoints) {
  eng::store::setInt("pl", 19);
  eng::store::setFloat("ps", 1800);
  HelloWorld& b = startPlay(1);
  EXPECT_FLOAT_EQ(b.hpIconScale, 0.7f);
  openLevelUpScreen(2);
  tapChoice(b.hpIcon);
  EXPECT_EQ(b.pl, 20);
  EXPECT_FLOAT_EQ(b.hpIconScale, 0.8f);
  EXPECT_FLOAT_EQ(b.ps, 1900);
  EXPECT_EQ(eng::store::getInt("pl", 0), 20);
  EXPECT_FLOAT_EQ(eng::store::getFloat("ps", 0), 1900);
  runFrames(7);
  EXPECT_FLOAT_EQ(b.hpIcon->scale(), b.uiScale * 0.8f) << "the pop settles at the new size";
  tapChoice(b.hpIcon);
  EXPECT_EQ(b.pl, 21);
  EXPECT_FLOAT_EQ(b.hpIconScale, 0.8f);
}

TEST_F(ChoicesTest, FourBodyPurchasesOnAFreshProfileStartTheNextBattleWith5400) {
  HelloWorld& b = startPlay(1);
  openLevelUpScreen(4);
  for (int i = 0; i < 4; ++i) {
    tapChoice(b.hpIcon);
    runFrames(3);
  }
  EXPECT_EQ(profile::read(profile::kPl), 5);
  EXPECT_FLOAT_EQ(profile::read(profile::kPs), 400);
  HelloWorld& next = startPlay(1);
  EXPECT_EQ(next.playerStartHp, 5400);
  EXPECT_EQ(next.unitHp->atAs<eng::Integer>(0)->value, 5400);
}

TEST_F(ChoicesTest, ATouchThatTakesNoChoiceFallsThroughToTheBattle) {
  struct Case {
    const char* what;
    int points;
    bool onBoltIcon;
  };
  for (const Case c : {Case{"between the choices", 1, false}, Case{"no point left", 0, true}}) {
    SCOPED_TRACE(c.what);
    HelloWorld& b = startPlay(1);
    openLevelUpScreen(c.points);
    const eng::Vec2 at = c.onBoltIcon ? b.boltIcon->position() : eng::Vec2{0.37f * w, 0.3f * h};
    tap(at);
    EXPECT_EQ(b.statPoints, c.points);
    EXPECT_EQ(b.bl, 1);
    EXPECT_EQ(childrenTagged(4).size(), 1u) << "a boost marker is dropped instead";
  }
}

TEST_F(ChoicesTest, EndButtonsReactFromPhase99OnTheCameraFrozenWhenTheyWerePlaced) {
  useRealPictureSizes();
  HelloWorld& b = startPlay(1);
  b.lvup3();
  // Before lvup4 places them the buttons are unseen where ready1 made them, the button camera
  // still at the origin.
  ASSERT_EQ(b.shareButton->opacity(), 0);
  down(b.shareButton->position());
  EXPECT_EQ(traced(bridge("tweet")).size(), 1u);

  b.cameraX = 300;
  b.cameraY = 400;
  runFrames(60 + 90 + 30);  // lvup4, gameover, and the buttons popped in at their size
  b.cameraX = 0;            // the live camera moves on; the buttons keep the frozen one
  b.cameraY = 0;
  const eng::Vec2 frozen{300, 400};
  const eng::Vec2 share = b.shareButton->position() - frozen;
  down(share);
  down(b.shareButton->position());   // the arena point as a screen point: nothing there
  down(share + eng::Vec2{108, 20});  // the face's far corner, 112.5 x 21 from its centre
  down(share + eng::Vec2{116, 0});   // just beside the face
  const std::string shareText = std::string("ミラジオン\n") + MIRAJION_STORE_LINK;
  const std::vector<TraceLine> shares = traced(bridge("tweet"));
  ASSERT_EQ(shares.size(), 3u);
  for (const TraceLine& share : shares)
    EXPECT_NE(share.text.find(R"("arg":)" + jsonText(shareText)), std::string::npos);
  EXPECT_EQ(effectCount("zenkeshi.mp3"), 3) << "each share press";
  // With no page to open the review button is not drawn and takes no touch.
  EXPECT_FALSE(b.reviewButton->visible());
  down(b.reviewButton->position() - frozen);
  EXPECT_EQ(traced(bridge("review2")).size(), 0u);
  EXPECT_EQ(b.battlePhase, phase::kOver);
  EXPECT_EQ(eng::engine::runningScene()->sceneName(), std::string("battle"));
}

// Each end button answers on its whole face and only there: across the column, from the top of
// the stage button to the foot of the title button, every point presses exactly the button whose
// face it is on (tried in the order stage, share, title, review), and the thin gaps press none.
TEST_F(ChoicesTest, EachEndButtonAnswersOnItsWholeFaceAndNeighboursNeverShareATouch) {
  AdViewManager::DesktopPages pages;
  pages.reviewPage = true;
  AdViewManager::setDesktopPages(pages);
  useRealPictureSizes();
  HelloWorld& b = startPlay(1);
  b.lvup3();
  runFrames(60 + 90 + 30);
  ASSERT_TRUE(b.reviewButton->visible());
  struct Face {
    eng::Sprite* button;
    const char* call;  // what a press shows in the trace
  };
  const Face faces[] = {{b.stageButton, "closeAdView2"},
                        {b.reviewButton, R"("method":"review2")"},
                        {b.shareButton, R"("method":"tweet")"},
                        {b.titleButton, "closeAdView"}};
  const eng::Vec2 camera{b.buttonCameraX, b.buttonCameraY};
  for (const Face& face : faces) {
    EXPECT_NEAR(face.button->contentSize().height * face.button->scaleY(), 42, 0.01);
    EXPECT_NEAR(face.button->contentSize().width * face.button->scaleX(), 225, 0.01);
  }
  // Top to bottom through the column at three x's, every 0.6 points.
  for (const float dx : {-110.0f, 0.0f, 110.0f}) {
    for (float y = b.stageButton->y() + 24; y > b.titleButton->y() - 24; y -= 0.6f) {
      const eng::Vec2 at{b.stageButton->x() + dx, y};
      int onFaces = 0;
      for (const Face& face : faces) onFaces += screen_buttons::onFace(*face.button, at);
      ASSERT_LE(onFaces, 1) << "faces overlap at " << at.y;
    }
  }
  // A press in the middle of each face reaches that button, and a press in each gap none. The
  // stage and title buttons leave, so each is tried last in its own battle.
  for (size_t i = 0; i + 1 < std::size(faces); ++i) {
    const float gap = (faces[i].button->y() - 21 + faces[i + 1].button->y() + 21) / 2;
    const size_t before = traced(R"("event":"bridge")").size();
    down(eng::Vec2{b.stageButton->x(), gap} - camera);
    EXPECT_EQ(traced(R"("event":"bridge")").size(), before) << "the gap under face " << i;
  }
  for (const Face& face : {faces[1], faces[2]}) {
    const size_t before = traced(face.call).size();
    down(face.button->position() + eng::Vec2{-100, 18} - camera);
    EXPECT_EQ(traced(face.call).size(), before + 1) << face.call;
  }
  AdViewManager::setDesktopPages({});
}

TEST_F(ChoicesTest, TheStageAndTitleButtonsLeaveTheBattleThroughAFade) {
  struct Case {
    eng::Sprite* HelloWorld::*button;
    std::vector<std::string> hostCalls;
    const char* nextScene;
  };
  const Case cases[] = {
      {&HelloWorld::stageButton, {"closeAdView", "closeAdView2"}, "stage"},
      {&HelloWorld::titleButton, {"closeAdView"}, "title"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nextScene);
    HelloWorld& b = startPlay(1);
    b.lvup3();
    runFrames(150);  // lvup4 and gameover: the buttons are out
    const size_t callsBefore = bridgeMethods().size();
    const size_t stopsBefore = audio().only("stopMusic").size();
    down((b.*c.button)->position());
    // The button's own calls, before those of the new screen's set-up.
    std::vector<std::string> calls = bridgeMethods();
    calls.erase(calls.begin(), calls.begin() + static_cast<long>(callsBefore));
    calls.resize(std::min(calls.size(), c.hostCalls.size()));
    EXPECT_EQ(calls, c.hostCalls);
    EXPECT_EQ(audio().only("stopMusic").size(), stopsBefore + 1);
    EXPECT_EQ(audio().only("effect").back().file, "zenkeshi.mp3");

    runFrames(44);
    EXPECT_EQ(eng::engine::runningScene()->sceneName(), std::string("battle")) << "fading out";
    runFrames(2);
    EXPECT_EQ(eng::engine::runningScene()->sceneName(), std::string(c.nextScene));
  }
}

// Retry starts the same stage again and Next the one after it once this one has been cleared
// (the extra stage after the tenth, one past the best); a Next not yet open is not shown and
// takes no touch.
TEST_F(ChoicesTest, RetryAndNextStartTheRightStage) {
  struct Case {
    const char* name;
    int stage, best;
    bool next;      // press Next (else Retry)
    int nextStage;  // the stage of the battle that follows; 0: none follows
  };
  const Case cases[] = {
      {"retry a stage never cleared", 3, 2, false, 3},
      {"retry the tenth", 10, 10, false, 10},
      {"next after a cleared stage", 3, 3, true, 4},
      {"next after the tenth: the extra stage", 10, 10, true, 11},
      {"next after an extra stage", 12, 12, true, 13},
      {"next before the stage is cleared", 3, 2, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    useRealPictureSizes();
    HelloWorld& b = startPlay(c.stage);
    profile::write(profile::kBest, c.best);
    b.lvup3();
    runFrames(60 + 90 + 60);  // the buttons and the panel are out
    eng::Sprite* button = c.next ? b.hud.nextButton : b.hud.retryButton;
    EXPECT_EQ(button->visible(), c.nextStage > 0);
    EXPECT_GE(button->contentSize().height * button->scaleY(), 54.2f) << "44 CSS pixels";
    const eng::Scene* before = eng::engine::runningScene();
    down(button->position() - eng::Vec2{b.buttonCameraX, b.buttonCameraY});
    runFrames(46);
    const eng::Scene* after = eng::engine::runningScene();
    if (c.nextStage == 0) {
      EXPECT_EQ(after, before) << "nothing happens";
      EXPECT_EQ(stagelv, c.stage);
      continue;
    }
    ASSERT_NE(after, before);
    EXPECT_EQ(after->sceneName(), std::string("battle"));
    EXPECT_EQ(stagelv, c.nextStage);
  }
}

}  // namespace
}  // namespace battle_test
