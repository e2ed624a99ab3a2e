// The host's pages on the desktop: the calls are made and traced as before, and the game's own
// screens or notices stand in for the pages a phone's host would open.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/AdViewManager.h"
#include "engine/engine.h"
#include "engine/headless/headless_backend.h"
#include "engine/store.h"
#include "engine/trace.h"
#include "menus/screens.h"
#include "program/application.h"
#include "program/program.h"
#include "tests/common/temp_profile.h"

namespace {

namespace fs = std::filesystem;

// Runs the pages inside this process rather than through the built binary: the trace is opened
// first, the session lives in an inner block, and the trace file is read back only after that
// block has destroyed the session.
TEST(HostPages, EachButtonStillCallsTheHostAndOpensTheDesktopsStandIn) {
  test_support::TempProfile profile("mirajion-pages");
  ASSERT_TRUE(profile.made());
  eng::engine::setAssetDir(MIRAJION_BUILD_ASSET_DIR);
  ASSERT_TRUE(eng::trace::open((profile.dir / "trace").string()));
  std::string traced;
  {
    program::Session session;
    session.begin(std::make_unique<eng::HeadlessBackend>());
    program::desktop::install(false);
    std::string why;
    ASSERT_TRUE(program::findStartTarget("title")->run(*session.app, 0, &why)) << why;
    eng::engine::stepFrame();

    AdViewManager::openRanking();
    ASSERT_NE(screens::Panel::current(), nullptr);
    EXPECT_EQ(screens::Panel::current()->kind(), screens::Kind::Records);
    // Records is still open here. The single back() below leaves no panel at all, so About must
    // have taken its place and not been stacked on top of it.
    AdViewManager::setGameFeat();
    ASSERT_NE(screens::Panel::current(), nullptr);
    EXPECT_EQ(screens::Panel::current()->kind(), screens::Kind::About);
    screens::Panel::current()->back();
    EXPECT_EQ(screens::Panel::current(), nullptr);

    AdViewManager::openTweetDialog("text");
    EXPECT_EQ(screens::currentNotice(), "コピーしました");
    AdViewManager::review2();  // no project page in this build
    EXPECT_EQ(screens::currentNotice(), "このビルドでは使えません");
    // A notice has to outlive the call that raised it yet be gone within 180 frames, which is
    // three seconds at 60 frames a second.
    for (int i = 0; i < 3 * 60; ++i) eng::engine::stepFrame();
    EXPECT_EQ(screens::currentNotice(), "") << "the notice stayed";
  }
  std::ifstream in(profile.dir / "trace");
  std::ostringstream text;
  text << in.rdbuf();
  traced = text.str();
  // openTweetDialog is traced as "tweet", the others under their own names. The closing quote in
  // the pattern keeps a longer method name from matching.
  for (const char* method : {"openRanking", "setGameFeat", "tweet", "review2"})
    EXPECT_NE(traced.find(std::string("\"method\":\"") + method + "\""), std::string::npos)
        << method;
}

}  // namespace
