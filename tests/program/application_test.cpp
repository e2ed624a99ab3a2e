// The application object: what launching sets up, and a battle frozen while the app is in the
// background.
#include "program/application.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/battle/battle_fixture.h"

namespace {

using ApplicationTest = battle_test::BattleTest;

TEST_F(ApplicationTest, LaunchMakesTheViewAndRunsTheTitleAtSixtyFrames) {
  eng::engine::setView(nullptr);
  GameApplication app;
  EXPECT_EQ(app.contextAttributes().depth, 24);
  EXPECT_EQ(app.contextAttributes().stencil, 8);
  ASSERT_TRUE(app.launchFinished());
  ASSERT_NE(eng::engine::view(), nullptr);
  EXPECT_EQ(eng::engine::view()->title(), "My Game");
  EXPECT_FLOAT_EQ(eng::engine::visibleSize().width, 480);
  EXPECT_FLOAT_EQ(eng::engine::visibleSize().height, 720);
  EXPECT_DOUBLE_EQ(eng::engine::frameInterval(), 1.0 / 60.0);
  ASSERT_NE(eng::engine::runningScene(), nullptr);
  EXPECT_EQ(std::string(eng::engine::runningScene()->sceneName()), "title");
}

TEST_F(ApplicationTest, ABattleSentToTheBackgroundResumesOnTheFrameItLeft) {
  GameApplication app;
  HelloWorld& b = startBattle(1);
  runFrames(30);  // ready1 has not run yet: it comes 1 s after set-up
  ASSERT_EQ(b.playerSprite, nullptr);

  app.enteredBackground();
  const uint64_t left = eng::engine::frame();
  runFrames(600);
  EXPECT_EQ(eng::engine::frame(), left);
  EXPECT_EQ(b.playerSprite, nullptr) << "no delayed call runs in the background";

  app.enteredForeground();
  runFrames(29);
  EXPECT_EQ(b.playerSprite, nullptr);
  runFrames(2);
  EXPECT_NE(b.playerSprite, nullptr) << "ready1 comes a second of running frames after set-up";
}

}  // namespace
