// What the battle shows so that it can be read, beside its own display: the PAUSE sign while
// paused, each level-up choice's frame and caption with the skill's current level, and the
// result line heading the results panel after a win and after a defeat.
#include <gtest/gtest.h>

#include <string>

#include "app/profile.h"
#include "app/texts.h"
#include "ending_fixture.h"

namespace battle_test {
namespace {

using ReadingAidsTest = EndingTest;

// The sign and its plate stand in the half of the screen away from the hero: under it as a
// rule, high up when the hero is low on the screen; in the language the game speaks.
TEST_F(ReadingAidsTest, ThePauseSignStandsOffTheHeroOnlyWhilePaused) {
  const struct Case {
    texts::Language language;
    const char* word;
    float heroOnScreenY;
    bool signBelow;
  } cases[] = {{texts::Language::Japanese, "ポーズ", 0.5f * h, true},
               {texts::Language::English, "PAUSE", 0.6f * h, true},
               {texts::Language::English, "PAUSE", 0.2f * h, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word + std::string(c.signBelow ? " below" : " above"));
    texts::setLanguage(c.language);
    HelloWorld& b = startPlay();
    b.cameraX = 300;
    b.cameraY = 100;
    b.playerSprite->setPosition(0.5f * w + 300, c.heroOnScreenY + 100);
    b.playerBody->setEnabled(false);
    b.pauseButton->setOpacity(255);
    const eng::Vec2 button = b.pauseButton->position() - eng::Vec2{b.cameraX, b.cameraY};
    EXPECT_EQ(b.pauseWord->opacity(), 0);

    tap(button);
    ASSERT_EQ(b.battlePhase, phase::kPaused);
    EXPECT_EQ(b.pauseWord->text(), c.word);
    EXPECT_EQ(b.pauseWord->opacity(), 255);
    EXPECT_EQ(b.pausePlate->opacity(), 255);
    EXPECT_EQ(b.pausePlate->position(), b.pauseWord->position());
    EXPECT_LT(b.pausePlate->localZOrder(), b.pauseWord->localZOrder());
    EXPECT_GT(b.pausePlate->localZOrder(), b.flashOverlay->localZOrder());
    // The hero's picture (180 x 150 points) and the plate (280 x 84) keep apart.
    const float signY = b.pauseWord->y() - b.cameraY;
    const float heroY = b.playerSprite->y() - b.cameraY;
    if (c.signBelow)
      EXPECT_LT(signY + 42, heroY - 75);
    else
      EXPECT_GT(signY - 42, heroY + 75);
    EXPECT_LT(signY + 42, 0.94f * h - 36) << "under the pause button";

    tap(button);
    ASSERT_EQ(b.battlePhase, phase::kPlaying);
    EXPECT_EQ(b.pauseWord->opacity(), 0);
    EXPECT_EQ(b.pausePlate->opacity(), 0);
  }
  texts::setLanguage(texts::Language::Japanese);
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

// The result line heads the results panel over the end buttons, in the game's language.
TEST_F(ReadingAidsTest, TheResultLineSaysHowTheBattleEndedAndTheLevelReached) {
  const struct Case {
    const char* name;
    texts::Language language;
    int stage;
    bool won;
    const char* text;
  } cases[] = {{"win", texts::Language::English, 4, true, "STAGE 4 CLEAR\nLV.7"},
               {"extra win", texts::Language::English, 11, true, "EXTRA STAGE CLEAR\nLV.7"},
               {"defeat", texts::Language::English, 4, false, "DEFEATED\nLV.7"},
               {"win in Japanese", texts::Language::Japanese, 4, true, "ステージ4 クリア\nLV.7"},
               {"defeat in Japanese", texts::Language::Japanese, 4, false, "敗北\nLV.7"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    texts::setLanguage(c.language);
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
    EXPECT_GT(b.resultLine->localZOrder(), b.hud.resultsPlate->localZOrder()) << "on the panel";
  }
  texts::setLanguage(texts::Language::Japanese);
}

}  // namespace
}  // namespace battle_test
