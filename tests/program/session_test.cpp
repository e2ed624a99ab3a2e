// The tests' session: a fresh engine and profile each time, the program session's teardown, and
// nothing left behind.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/stagelv.h"
#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/store.h"
#include "tests/common/session.h"

namespace {

TEST(TestSession, EachStartsFreshAndLeavesNothingBehind) {
  std::filesystem::path folder;
  {
    // The inner scope ends the session at its closing brace, so the checks after it see what its
    // destructor left.
    test_support::TestSession session;
    ASSERT_TRUE(session.ready()) << session.why();
    folder = session.folder();
    eng::store::setInt("lv", 7);
    // Writes the profile out now, so that the file can be looked for on disk.
    eng::store::flush();
    EXPECT_TRUE(std::filesystem::exists(session.profile()));
    // A game global, dirtied on purpose: the teardown must set it back to 0.
    stagelv = 5;
    eng::engine::runScene(eng::Scene::create());
    eng::audio::playEffect("pass.mp3");
    EXPECT_EQ(session.backendAs<eng::NullBackend>().recorder.only("effect").size(), 1u);
  }
  EXPECT_FALSE(std::filesystem::exists(folder)) << "the profile's folder was left behind";
  EXPECT_EQ(eng::engine::backend(), nullptr);
  EXPECT_EQ(eng::engine::runningScene(), nullptr);
  EXPECT_EQ(stagelv, 0);

  test_support::TestSession next;
  EXPECT_NE(next.folder(), folder);
  // The default of 1 comes back, not the 7 stored by the first session.
  EXPECT_EQ(eng::store::getInt("lv", 1), 1) << "the last session's profile was read";
  EXPECT_EQ(eng::engine::frame(), 0u);
}

}  // namespace
