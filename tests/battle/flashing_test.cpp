// How often the battle's captions flash, counted a second at a time over the opening caption,
// the level-up caption and the stage-clear caption: as the game has them, and with the flashing
// reduced (three a second at most).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "app/settings.h"
#include "controls_fixture.h"

namespace battle_test {
namespace {

class FlashingTest : public ControlsTest {
 protected:
  // The share of the screen the nodes light: each one's drawn area times its opacity.
  static double lit(const std::vector<const eng::Node*>& nodes) {
    double area = 0;
    for (const eng::Node* n : nodes) {
      const eng::Size size = n->contentSize();
      area += n->opacity() / 255.0 *
              std::min(1.0, size.width * std::fabs(n->scaleX()) * size.height *
                                std::fabs(n->scaleY()) / (480.0 * 720.0));
    }
    return std::min(area, 1.0);
  }

  // Runs `frames` frames and counts the flashes of the nodes: each rise of the lit share by a
  // twentieth of the screen or more that falls back by as much. The most in any 60 frames.
  int flashesASecond(const std::vector<const eng::Node*>& nodes, int frames) {
    constexpr double kStep = 0.05;
    std::vector<int> flashFrames;
    double low = lit(nodes), high = low;
    bool rising = false;
    for (int f = 0; f < frames; ++f) {
      runFrames(1);
      const double now = lit(nodes);
      if (!rising) {
        low = std::min(low, now);
        if (now >= low + kStep) rising = true, high = now;
      } else {
        high = std::max(high, now);
        if (now <= high - kStep) {
          flashFrames.push_back(f);
          rising = false;
          low = now;
        }
      }
    }
    int most = 0;
    for (size_t i = 0; i < flashFrames.size(); ++i) {
      int inSecond = 0;
      for (size_t j = i; j < flashFrames.size() && flashFrames[j] < flashFrames[i] + 60; ++j)
        ++inSecond;
      most = std::max(most, inSecond);
    }
    return most;
  }

  static void reduceFlashing(bool on) {
    settings::Values v;
    v.reduceFlashing = on;
    ASSERT_TRUE(settings::change(v));
  }
};

TEST_F(FlashingTest, CaptionsFlashAtMostThreeTimesASecondWithTheFlashingReduced) {
  const struct Case {
    bool reduced;
    int opening, levelUp, stageClear;  // the most flashes in a second
  } cases[] = {{false, 11, 5, 10}, {true, 3, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reduced ? "reduced" : "as the game has them");
    reduceFlashing(c.reduced);
    useRealPictureSizes();

    // The opening: its blinking caption (the other pieces slide in and out without flashing);
    // ten blinks a second, and its leaving after the last.
    HelloWorld& opening = startBattle(1);
    runFrames(61);  // ready1 has made it
    EXPECT_EQ(flashesASecond({opening.readyBlinkSprite}, 6 * 60), c.opening);

    HelloWorld& b = startPlay();
    b.lvup1();
    EXPECT_EQ(flashesASecond({b.lvupLl, b.lvupLv, b.lvupLu, b.lvupLp, b.lvupLbi}, 90), c.levelUp);

    b.result1();
    const std::vector<const eng::Node*> letters(b.clearLetters.begin(), b.clearLetters.end());
    EXPECT_EQ(flashesASecond(letters, 120), c.stageClear);
  }
}

}  // namespace
}  // namespace battle_test
