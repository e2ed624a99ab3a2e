// Victory and game over: the best stage and its posting, the clear caption's timing, the hand-over
// to the end phase, and the end buttons popping in after the host's advertising calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/profile.h"
#include "ending_fixture.h"
#include "engine/store.h"

namespace battle_test {
namespace {

class ResultsTest : public EndingTest {
 protected:
  // A player level too high for one kill to raise it.
  void noLevelUpToCome() { profile::write(profile::kLv, 100); }

  size_t indexOf(const std::vector<TraceLine>& lines, const std::string& fragment) {
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].text.find(fragment) != std::string::npos) return i;
    return lines.size();
  }
};

TEST_F(ResultsTest, AClearRaisingTheBestStageWritesFlushesAndPostsItBeforeTheCaption) {
  struct Case {
    int best;
    bool raises;
  };
  for (const Case c : {Case{3, true}, Case{4, false}, Case{7, false}}) {
    SCOPED_TRACE("best " + std::to_string(c.best) + ", stage 4");
    eng::store::setInt("best", c.best);
    noLevelUpToCome();
    HelloWorld& b = startPlay(4);
    beatLastEnemy();
    const size_t before = traced().size();
    runFrames(125);  // result1 and its first tick
    std::vector<TraceLine> lines = traced();
    lines.erase(lines.begin(), lines.begin() + static_cast<long>(before));

    const size_t wrote = indexOf(lines, R"("key":"best","value":4)");
    const size_t posted = indexOf(lines, bridge("postHighScore") + R"(,"arg":"4")");
    const size_t firstTick = indexOf(lines, R"("name":"lvupsound.mp3")");
    ASSERT_LT(firstTick, lines.size()) << "the caption has started";
    EXPECT_EQ(b.clearedStage, 4);
    EXPECT_EQ(profile::read(profile::kBest), std::max(c.best, 4));
    EXPECT_EQ(b.bestStage, std::max(c.best, 4));
    if (c.raises) {
      const size_t flushed = indexOf(lines, R"("action":"flush")");
      EXPECT_LT(wrote, flushed);
      EXPECT_EQ(indexOf(lines, R"("action":"written")"), flushed + 1) << "on disk at once";
      EXPECT_LT(flushed, posted);
      EXPECT_LT(posted, firstTick);
    } else {
      EXPECT_EQ(wrote, lines.size()) << "nothing is written";
      EXPECT_EQ(posted, lines.size()) << "nothing is posted";
    }
  }
}

TEST_F(ResultsTest, TheCaptionTicksNineTimesThenRingsAndAWinWithoutLevelUpsGoesOnToTheButtons) {
  noLevelUpToCome();
  HelloWorld& b = startPlay(2);
  b.ringSprite->setOpacity(255);
  beatLastEnemy();
  runFrames(125);
  const std::vector<AudioCall> wins = audio().only("musicOnce");
  ASSERT_EQ(wins.size(), 1u);
  EXPECT_EQ(wins[0].file, "win.mp3");
  const uint64_t result1 = wins[0].frame;
  EXPECT_EQ(b.pauseButton->opacity(), 0);
  runFrames(300);

  std::vector<uint64_t> ticks, rings;
  for (const AudioCall& c : audio().only("effect")) {
    if (c.frame < result1) continue;
    if (c.file == "lvupsound.mp3") ticks.push_back(c.frame);
    if (c.file == "zenkeshi.mp3") rings.push_back(c.frame);
  }
  // Letter k ticks (k - 1) x 0.1 s after result1; the first on the frame after it.
  ASSERT_EQ(ticks.size(), 9u);
  EXPECT_EQ(ticks[0], result1 + 1);
  for (uint64_t k = 1; k < ticks.size(); ++k) EXPECT_EQ(ticks[k], result1 + 6 * k) << k;
  ASSERT_EQ(rings.size(), 1u);
  EXPECT_EQ(rings[0], result1 + 54);
  EXPECT_EQ(b.clearLetters[9]->opacity(), 0) << "the caption has gone";

  // No level-up: lvup3 comes with the end of the caption, 2 s after result1.
  const std::vector<TraceLine> showasta = traced(bridge("showasta"));
  ASSERT_GE(showasta.size(), 1u);
  EXPECT_EQ(showasta[0].frame, result1 + 120);
  EXPECT_EQ(b.battlePhase, phase::kOver);
  EXPECT_EQ(b.ringSprite->opacity(), 0);
  EXPECT_EQ(b.statPoints, 0);
}

TEST_F(ResultsTest, TheHostGetsShowastaThenTwoAndAHalfSecondsLaterTheEndAdvertising) {
  HelloWorld& b = startPlay(1);
  b.lvup3();
  const uint64_t start = now();
  runFrames(200);

  const std::vector<TraceLine> calls = traced(R"("event":"bridge")");
  ASSERT_EQ(bridgeMethods(),
            (std::vector<std::string>{"showasta", "showAdView2", "showasta", "showAdView3"}));
  EXPECT_EQ(calls[0].frame, start);
  for (size_t i = 1; i < 4; ++i) EXPECT_EQ(calls[i].frame, start + 150) << i;
  EXPECT_FALSE(b.playerBody->enabled());
  EXPECT_TRUE(b.paused()) << "the arena is frozen";
}

TEST_F(ResultsTest, TheEndButtonsPopInATenthOfASecondApartFromTheTop) {
  HelloWorld& b = startPlay(1);
  b.lvup3();
  runFrames(150);  // gameover2 runs on the last of these frames
  eng::Sprite* const buttons[] = {b.stageButton, b.reviewButton, b.shareButton, b.titleButton};
  std::vector<int> shownAfter(4, -1);
  for (int frame = 1; frame <= 40; ++frame) {
    runFrames(1);
    for (int i = 0; i < 4; ++i)
      if (shownAfter[i] < 0 && buttons[i]->opacity() == 255) shownAfter[i] = frame;
  }
  // 0, 0.1, 0.2 and 0.3 s after gameover: the first on the next frame, each fully in 0.05 s.
  EXPECT_EQ(shownAfter, (std::vector<int>{1, 6, 12, 18}));
  for (eng::Sprite* button : buttons) EXPECT_FLOAT_EQ(button->scale(), b.uiScale);
  EXPECT_GT(b.stageButton->y(), b.reviewButton->y());
  EXPECT_GT(b.shareButton->y(), b.titleButton->y());
}

}  // namespace
}  // namespace battle_test
