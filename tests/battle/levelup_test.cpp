// Level-ups: points collected during the battle with their caption, the level-up screen after a
// victory or a defeat, the close into the end phase and the player's exit through the open top.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ending_fixture.h"

namespace battle_test {
namespace {

using LevelUpTest = EndingTest;

TEST_F(LevelUpTest, TwoLevelUpsInABattleAreBothOnOfferAfterTheVictory) {
  HelloWorld& b = startPlay(1);  // a fresh profile: level 2 at 5 experience, level 3 at 10 more
  b.enemiesLeft = 2;
  eng::Sprite* first = addUnit({0.8f * w, 0.5f * h});
  b.defeatEnemy(first, first->body());
  runFrames(3);
  EXPECT_EQ(b.levelUpsPending, 1);
  EXPECT_EQ(b.statPoints, 0);
  EXPECT_EQ(b.lvupLl->opacity(), 255) << "the caption flashes";
  runFrames(100);
  EXPECT_EQ(b.lvupLbi->opacity(), 0) << "the caption has gone; the point waits";
  EXPECT_EQ(b.levelUpSprite->opacity(), 0);

  beatLastEnemy();  // its level-up comes at once, the victory 2 s later
  runFrames(1);
  EXPECT_EQ(b.levelUpsPending, 2);
  runFrames(241);  // result2 has moved the points, its lvup1 has run
  EXPECT_EQ(b.statPoints, 2);
  EXPECT_EQ(b.levelUpsPending, 0) << "the lvup1 after result2 counts nothing";
  EXPECT_EQ(b.levelUpSprite->opacity(), 0) << "the screen is not shown yet";

  // The choices take touches during the caption already.
  tapChoice(b.boltIcon);
  EXPECT_EQ(b.statPoints, 1);
  EXPECT_EQ(b.pointsLabel->text(), "1");

  runFrames(150);  // lvup2 opens the screen 1.5 s after lvup1, the overlay fades in over 1 s
  EXPECT_EQ(b.levelUpSprite->opacity(), 255);
  EXPECT_EQ(b.pointsLabel->text(), "1");
  EXPECT_EQ(b.pointsLabel->opacity(), 255);
  EXPECT_TRUE(b.boxParticle->active());
  EXPECT_EQ(b.flashOverlay->opacity(), 255);
  EXPECT_EQ(b.battlePhase, phase::kPlaying);

  tapChoice(b.boundIcon);
  EXPECT_EQ(b.statPoints, 0);
  EXPECT_EQ(b.pointsLabel->opacity(), 0);
  runFrames(8);
  EXPECT_EQ(b.battlePhase, phase::kPlaying) << "lvup3 comes 0.15 s after the last choice";
  runFrames(1);
  EXPECT_EQ(b.battlePhase, phase::kOver);
  EXPECT_EQ(bridgeMethods(), (std::vector<std::string>{"postHighScore", "showasta"}));
  EXPECT_FALSE(b.boxParticle->active());
  runFrames(30);
  EXPECT_LT(b.flashOverlay->opacity(), 255) << "the overlay fades out";
}

TEST_F(LevelUpTest, ADefeatWithPointsOpensTheScreenWithoutCaptionOrEndlessBox) {
  HelloWorld& b = startPlay(1);
  b.levelUpsPending = 2;
  b.dead1();
  runFrames(121);  // dead2, 2 s after dead1, goes straight to lvup2
  EXPECT_EQ(b.statPoints, 2);
  EXPECT_EQ(b.levelUpsPending, 0);
  EXPECT_EQ(b.pointsLabel->text(), "2");
  EXPECT_EQ(b.pointsLabel->opacity(), 255);
  runFrames(15);
  EXPECT_EQ(b.levelUpSprite->opacity(), 255);
  EXPECT_EQ(b.lvupLl->opacity(), 0) << "no caption";
  EXPECT_FALSE(b.boxParticle->active()) << "the fallen player gets no box effect";
  EXPECT_GT(b.flashOverlay->opacity(), 0);
  EXPECT_TRUE(bridgeMethods().empty());
}

TEST_F(LevelUpTest,
       ADefeatWithoutPointsHidesTheAimAtOnceAndShowsTheButtonsTwoAndAHalfSecondsLater) {
  HelloWorld& b = startPlay(1);
  b.ringSprite->setOpacity(255);
  b.boltSprite->setOpacity(255);
  b.chainSprite->setOpacity(255);
  b.dead1();
  runFrames(121);  // dead2 2 s after dead1, and lvup3 with it
  const std::vector<TraceLine> closing = traced(bridge("showasta"));
  ASSERT_EQ(closing.size(), 1u);
  EXPECT_EQ(b.battlePhase, phase::kOver);
  EXPECT_EQ(b.ringSprite->opacity(), 0);
  EXPECT_EQ(b.boltSprite->opacity(), 0);
  EXPECT_EQ(b.chainSprite->opacity(), 0);
  EXPECT_EQ(b.levelUpSprite->opacity(), 0);

  runFrames(149);
  EXPECT_EQ(b.stageButton->opacity(), 0);
  runFrames(2);
  EXPECT_EQ(b.stageButton->opacity(), 255);
  EXPECT_EQ(traced(bridge("showAdView2")).at(0).frame, closing[0].frame + 150);
}

TEST_F(LevelUpTest, AfterLvup4TheArenaIsOpenAndOnlyALivingPlayerFliesOut) {
  for (const bool alive : {true, false}) {
    SCOPED_TRACE(alive ? "alive" : "fallen");
    HelloWorld& b = startPlay(1);
    if (!alive) b.playerSprite->setOpacity(0);
    b.cameraX = 120;
    b.cameraY = 300;
    b.lvup3();
    runFrames(60);
    ASSERT_EQ(b.ceilingBody->world(), nullptr) << "lvup4 has run";
    const float y = b.playerSprite->y();
    runFrames(10);
    if (alive) {
      EXPECT_EQ(b.playerSprite->texture()->fileName(), "run4.png");
      EXPECT_GT(b.playerBody->velocity().y, 0.0f);
      EXPECT_GT(b.playerSprite->y(), y + 100) << "the player leaves upward";
      EXPECT_FLOAT_EQ(b.onParticle->rotation(), 180) << "the departure column";
    } else {
      EXPECT_NE(b.playerSprite->texture()->fileName(), "run4.png");
      EXPECT_FLOAT_EQ(b.playerSprite->y(), y);
      EXPECT_FLOAT_EQ(b.onParticle->rotation(), 0);
    }
    EXPECT_FLOAT_EQ(b.buttonCameraX, 120);
    EXPECT_FLOAT_EQ(b.buttonCameraY, 300);
    EXPECT_FLOAT_EQ(b.stageButton->x(), 0.5f * w + 120);
    EXPECT_FLOAT_EQ(b.stageButton->y(), 300 + 0.415f * h);
    EXPECT_FLOAT_EQ(b.titleButton->y(), 300 + 0.235f * h);
  }
}

}  // namespace
}  // namespace battle_test
