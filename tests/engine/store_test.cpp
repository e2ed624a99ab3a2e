// The profile store: defaults, writes visible before a flush, values back after a restart,
// damaged files kept aside with their readable entries, and failed flushes retried.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/store.h"
#include "store_fixture.h"

namespace eng {
namespace {

namespace fs = std::filesystem;

using StoreTest = StoreFixture;

TEST_F(StoreTest, ValuesSurviveARestartExactly) {
  EXPECT_EQ(store::getInt("lv", 1), 1);
  EXPECT_EQ(store::getFloat("vol", 0.5f), 0.5f);
  EXPECT_FALSE(store::contains("lv"));

  store::setInt("lv", 4);
  store::setInt("min", -2147483647 - 1);
  store::setFloat("vol", 0.1f);
  store::setFloat("tiny", 1e-30f);
  store::setInt("odd key%#\n", 7);
  EXPECT_EQ(store::getInt("lv", 1), 4);  // visible before the flush
  EXPECT_FALSE(fs::exists(path));
  ASSERT_TRUE(store::flush());

  restart();
  EXPECT_EQ(store::getInt("lv", 1), 4);
  EXPECT_EQ(store::getInt("min", 0), -2147483647 - 1);
  EXPECT_EQ(store::getFloat("vol", 0), 0.1f);
  EXPECT_EQ(store::getFloat("tiny", 0), 1e-30f);
  EXPECT_EQ(store::getInt("odd key%#\n", 0), 7);
  EXPECT_EQ(store::keys().size(), 5u);
  EXPECT_FALSE(fs::exists(path.string() + ".tmp"));
}

TEST_F(StoreTest, ADamagedFileKeepsItsReadableEntriesAndIsKeptAside) {
  const std::string damaged =
      "# mirajion profile\nlv int 6\nhp int twelve\nvol float 0.25\n\x01\x02garbage\nexp int 9";
  { std::ofstream(path, std::ios::binary) << damaged; }
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(store::getInt("lv", 1), 6);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(store::getInt("hp", 30), 30);
  EXPECT_EQ(store::getFloat("vol", 1), 0.25f);
  EXPECT_EQ(store::getInt("exp", 0), 9);

  fs::path aside = path.string() + ".damaged-1";
  EXPECT_EQ(readFile(aside), damaged);
  EXPECT_EQ(err, "mirajion: profile '" + path.string() +
                     "' is damaged at line 3; readable entries kept, damaged file kept as '" +
                     aside.string() + "'\n");
  // The store itself was rewritten from what could be read, so the next start is clean.
  restart();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(store::getInt("exp", 0), 9);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

  // A second damage does not overwrite the first copy.
  restart();
  { std::ofstream(path, std::ios::binary) << "lv int\n"; }
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(store::getInt("lv", 1), 1);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(readFile(aside), damaged);
  EXPECT_EQ(readFile(path.string() + ".damaged-2"), "lv int\n");
}

TEST_F(StoreTest, AFailingFlushSaysSoOnceKeepsTheValuesAndRetries) {
  fs::path blocker = dir / "blocker";
  { std::ofstream(blocker) << "a file where the folder should be"; }
  path = blocker / "profile";
  store::setPath(path);
  store::setInt("lv", 3);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(store::flush());
  store::setInt("lv", 5);
  EXPECT_FALSE(store::flush());
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find(path.string()), std::string::npos) << err;
  EXPECT_EQ(store::getInt("lv", 0), 5);

  fs::remove(blocker);
  EXPECT_TRUE(store::flush());
  restart();
  EXPECT_EQ(store::getInt("lv", 0), 5);
}

TEST_F(StoreTest, TheDefaultPathFollowsXdgDataHome) {
  const char* old = std::getenv("XDG_DATA_HOME");
  std::string saved = old ? old : "";
  std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  setenv("XDG_DATA_HOME", "/data/here", 1);
  EXPECT_EQ(store::defaultPath(), "/data/here/mirajion/profile");
  setenv("XDG_DATA_HOME", "", 1);
  setenv("HOME", "/home/player", 1);
  EXPECT_EQ(store::defaultPath(), "/home/player/.local/share/mirajion/profile");
  setenv("HOME", home.c_str(), 1);
  if (old)
    setenv("XDG_DATA_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace eng
