// The host loop on a platform whose clock the test moves: the fixed step and its dropped backlog,
// one shown frame a pass that stepped, the app away and back, and the three pacings.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/engine.h"
#include "engine/host.h"
#include "engine/null/null_backend.h"

namespace eng {
namespace {

constexpr double kStep = host::FixedStep::kStepSeconds;

TEST(FixedStep, StepsOwedTwoAtMostAndTheBacklogDropped) {
  struct Pass {
    double at;  // in steps since the start
    int steps;
  };
  const std::vector<Pass> passes = {
      {0, 1},      // the first pass runs a step at once
      {0.5, 0},    // half a step owed
      {1, 1},      // one step
      {4.5, 2},    // three and a half owed: two run, the rest dropped but for half a step
      {5, 1},      // that half step and this one
      {5.25, 0},   //
      {20, 2},     // a long stall: two, and nothing made up afterwards
      {20.5, 0},   //
      {21.25, 1},  //
  };
  host::FixedStep clock;
  clock.start(0);
  bool first = true;
  for (const Pass& p : passes) {
    SCOPED_TRACE(p.at);
    if (!first) clock.tick(p.at * kStep);
    first = false;
    int steps = 0;
    while (clock.take()) ++steps;
    clock.endPass();
    EXPECT_EQ(steps, p.steps);
  }
}

// A platform on a clock of the test's: sleeping moves it on, and each pass can report events.
class ClockedPlatform : public NullBackend {
 public:
  host::Pacing pacingChosen = host::Pacing::RealTime;
  double now = 0;
  int passes = 0, shown = 0, shownStepped = 0, stops = 0;
  std::function<void(int pass)> events;  // what the platform reports in a pass
  std::function<void()> browserPass;

  host::Pacing pacing() const override { return pacingChosen; }
  bool pollEvents() override {
    ++passes;
    if (events) events(passes);
    return true;
  }
  double seconds() override { return now; }
  void sleep(double s) override { now += s > 0 ? s : 0.0001; }
  void waitForEvents(double s) override { now += s; }
  void showFrame(Scene*, bool stepped, double, double) override {
    ++shown;
    shownStepped += stepped;
  }
  void drivePasses(std::function<void()> pass) override { browserPass = std::move(pass); }
  void stopPasses() override {
    ++stops;
    browserPass = nullptr;
  }
};

class HostLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::reset();
    host::reset();
    engine::setBackend(&platform);
  }
  void TearDown() override {
    host::reset();
    engine::setBackend(nullptr);
  }
  ClockedPlatform platform;
};

TEST_F(HostLoop, RealTimeStepsAtSixtyAHundredAndShowsOneFrameAPassThatStepped) {
  int steps = 0, ended = 0;
  host::run([&] { return ++steps < 600; }, [&] { ++ended; });
  EXPECT_EQ(ended, 1);
  EXPECT_NEAR(platform.now, 600 * kStep, 2 * kStep) << "ten seconds of steps in ten seconds";
  EXPECT_EQ(platform.shownStepped, steps - 1) << "the last step ended the loop before showing";
  EXPECT_GT(platform.shown, platform.shownStepped) << "passes that only waited say so";
  EXPECT_FALSE(host::running());
}

TEST_F(HostLoop, ASlowGameRunsTwoStepsAPassAndDropsTheRest) {
  // Each step takes a tenth of a second: six steps' worth of time a step.
  int steps = 0;
  host::run([&] {
    platform.now += 0.1;
    return ++steps < 40;
  });
  EXPECT_EQ(steps, 40);
  EXPECT_EQ(platform.shownStepped, 20) << "a step, then two a pass, one frame shown for them";
  EXPECT_NEAR(platform.now, 4.0, 0.05) << "the game runs slow, not fast to catch up";
}

TEST_F(HostLoop, AwayTheGameDoesNotStepAndComesBackWithoutCatchingUp) {
  std::vector<std::string> told;
  host::setLifecycleHandlers([&] { told.push_back("background"); },
                             [&] { told.push_back("foreground"); });
  int steps = 0, stepsAway = 0;
  platform.events = [&](int pass) {
    if (pass == 10 || pass == 11) host::enterBackground();  // said twice: told once
    if (pass == 60) host::enterForeground();
    if (pass == 61) host::enterForeground();
  };
  host::run([&] {
    stepsAway += host::inBackground();
    return ++steps < 120;
  });
  EXPECT_EQ(told, (std::vector<std::string>{"background", "foreground"}));
  EXPECT_EQ(stepsAway, 0);
  // Fifty passes away, a tenth of a second each: the five seconds are not made up on return.
  EXPECT_GE(platform.passes, 120 + 50);
  EXPECT_NEAR(platform.now, 50 * 0.1 + 120 * kStep, 3 * kStep);
}

TEST_F(HostLoop, UnpacedRunsOneStepAPassAtOnce) {
  platform.pacingChosen = host::Pacing::Unpaced;
  int steps = 0;
  host::run([&] { return ++steps < 1000; });
  EXPECT_EQ(platform.passes, 1000);
  EXPECT_EQ(platform.shown, 999);
  EXPECT_EQ(platform.now, 0) << "nothing waited for";
}

TEST_F(HostLoop, UnderTheBrowserRunReturnsAndTheBrowserDrivesThePasses) {
  platform.pacingChosen = host::Pacing::Browser;
  int steps = 0, ended = 0;
  host::run([&] { return ++steps < 3; }, [&] { ++ended; });
  ASSERT_TRUE(platform.browserPass);
  EXPECT_TRUE(host::running());
  EXPECT_EQ(steps, 0);
  for (int frame = 0; frame < 10 && platform.browserPass; ++frame) {
    platform.browserPass();
    platform.now += kStep;
  }
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(platform.stops, 1);
  EXPECT_FALSE(host::running());
  EXPECT_EQ(platform.shown, 2) << "every animation frame that did not end the loop draws";
}

}  // namespace
}  // namespace eng
