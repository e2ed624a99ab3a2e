// What the battle shows so that it can be read, beside its own display: the PAUSE sign while
// paused, each level-up choice's frame and caption with the skill's current level, and the
// result line over the end buttons after a win and after a defeat.
#include <gtest/gtest.h>

#include <string>

#include "app/profile.h"
#include "ending_fixture.h"

namespace battle_test {
namespace {

using ReadingAidsTest = EndingTest;

TEST_F(ReadingAidsTest, ThePauseSignStandsOverTheArenaOnlyWhilePaused) {
  HelloWorld& b = startPlay();
  b.cameraX = 300;
  b.cameraY = 100;
  b.pauseButton->setOpacity(255);
  const eng::Vec2 button = b.pauseButton->position() - eng::Vec2{b.cameraX, b.cameraY};
  EXPECT_EQ(b.pauseWord->opacity(), 0);

  tap(button);
  ASSERT_EQ(b.battlePhase, phase::kPaused);
  EXPECT_EQ(b.pauseWord->text(), "PAUSE");
  EXPECT_EQ(b.pauseWord->opacity(), 255);
  EXPECT_EQ(b.pauseWord->position(), (eng::Vec2{0.5f * w + 300, 0.3f * h + 100}));
  EXPECT_GT(b.pauseWord->localZOrder(), b.flashOverlay->localZOrder());

  tap(button);
  ASSERT_EQ(b.battlePhase, phase::kPlaying);
  EXPECT_EQ(b.pauseWord->opacity(), 0);
}

// The frames are drawn at one size whatever each choice's scale (the body's grows with its
// level), and the captions follow the levels as points are spent.
TEST_F(ReadingAidsTest, EachChoiceIsFramedAndCaptionedWithItsSkillsCurrentLevel) {
  profile::write(profile::kBl, 9);
  profile::write(profile::kPl, 19);
  HelloWorld& b = startPlay(1);
  b.rl = 3;
  b.bl = 9;
  b.yl = 1;
  b.pl = 19;
  openLevelUpScreen(3);
  EXPECT_EQ(b.boostChoiceCaption->text(), "強 LV.3");
  EXPECT_EQ(b.boltChoiceCaption->text(), "射 LV.9");
  EXPECT_EQ(b.boundChoiceCaption->text(), "弾 LV.1");
  EXPECT_EQ(b.hpChoiceCaption->text(), "体 LV.19");

  tapChoice(b.boltIcon);
  tapChoice(b.hpIcon);  // 20: the body's icon grows a tier
  runFrames(12);
  EXPECT_EQ(b.boltChoiceCaption->text(), "射 LV.10");
  EXPECT_EQ(b.hpChoiceCaption->text(), "体 LV.20");
  ASSERT_FLOAT_EQ(b.hpIconScale, 0.8f);

  struct Choice {
    const char* name;
    eng::Sprite* icon;
    eng::Sprite* frame;
    eng::Label* caption;
  } choices[] = {{"boost", b.boostIcon, b.boostChoiceFrame, b.boostChoiceCaption},
                 {"bolt", b.boltIcon, b.boltChoiceFrame, b.boltChoiceCaption},
                 {"bound", b.boundIcon, b.boundChoiceFrame, b.boundChoiceCaption},
                 {"body", b.hpIcon, b.hpChoiceFrame, b.hpChoiceCaption}};
  for (const Choice& c : choices) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.frame->parent(), c.icon);
    EXPECT_LT(c.frame->localZOrder(), 0) << "behind its choice";
    EXPECT_NEAR(c.frame->contentSize().width * c.frame->scale() * c.icon->scale(), 104, 0.01);
    EXPECT_NEAR(c.caption->scale() * c.icon->scale(), 1, 1e-4) << "captions at their own size";
    EXPECT_EQ(c.caption->opacity(), 255);
  }
}

TEST_F(ReadingAidsTest, TheResultLineSaysHowTheBattleEndedAndTheLevelReached) {
  const struct Case {
    const char* name;
    int stage;
    bool won;
    const char* text;
  } cases[] = {{"win", 4, true, "STAGE 4 CLEAR\nLV.7"},
               {"extra win", 11, true, "EXTRA STAGE CLEAR\nLV.7"},
               {"defeat", 4, false, "DEFEATED\nLV.7"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HelloWorld& b = startPlay(c.stage);
    b.playerLevel = 7;
    if (!c.won) b.playerSprite->setOpacity(0);  // the beaten hero has faded out
    b.lvup3();
    runFrames(149);
    EXPECT_EQ(b.resultLine->opacity(), 0) << "not before the buttons";
    runFrames(1);  // gameover2 and the buttons
    runFrames(10);
    EXPECT_EQ(b.resultLine->text(), c.text);
    EXPECT_EQ(b.resultLine->opacity(), 255);
    EXPECT_FLOAT_EQ(b.resultLine->scale(), 1.0f);
    EXPECT_FLOAT_EQ(b.resultLine->x(), b.stageButton->x());
    EXPECT_GT(b.resultLine->y(), b.stageButton->y() + 40) << "over the buttons";
    EXPECT_GT(b.resultLine->localZOrder(), b.stageButton->localZOrder());
  }
}

}  // namespace
}  // namespace battle_test
