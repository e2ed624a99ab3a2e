// The soak: one headless process, as the program runs it, where the built-in player plays battle
// after battle from the title screen on, through the end buttons and the stage select, over
// stages 1 to 12 in turn. Its resident memory must settle: after the last battle it is within
// 5 MB of what it was after battle 20. MIRAJION_SOAK_BATTLES sets how many battles (13 by default,
// one round of the stages and back to the first; the long soak is 200).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/stagelv.h"
#include "engine/engine.h"
#include "engine/headless/headless_backend.h"
#include "engine/random.h"
#include "engine/store.h"
#include "program/autoplay.h"
#include "program/program.h"
#include "tests/common/temp_profile.h"

#if defined(__SANITIZE_ADDRESS__)
#define MIRAJION_SOAK_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MIRAJION_SOAK_SANITIZED 1
#endif
#endif

namespace {

namespace fs = std::filesystem;

constexpr int kLastStage = 12;
constexpr int kDefaultBattles = 13;
constexpr int kSettledAfter = 20;  // the battle whose memory the last one is measured against
constexpr long kAllowedGrowth = 5L * 1024 * 1024;
// A battle with the player at it ends well inside this (about 2500 frames at stage 1).
constexpr int kFramesPerBattleAtMost = 60 * 60 * 5;

long residentBytes() {
  long pages = 0, resident = 0;
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return -1;
  const int read = std::fscanf(f, "%ld %ld", &pages, &resident);
  std::fclose(f);
  return read == 2 ? resident * ::sysconf(_SC_PAGESIZE) : -1;
}

int battlesWanted() {
  const char* text = std::getenv("MIRAJION_SOAK_BATTLES");
  if (!text || !*text) return kDefaultBattles;
  return std::max(1, std::atoi(text));
}

TEST(Soak, TheBuiltInPlayerPlaysBattleAfterBattleOverStagesOneToTwelve) {
  const int battles = battlesWanted();
  // Set up and torn down as the program's headless run does it; the profile's folder goes at the
  // end of the test, and also when an assertion ends it early.
  test_support::TempProfile profile("mirajion-soak");
  ASSERT_TRUE(profile.made());
  const uint64_t seed = 20240611;
  eng::engine::setAssetDir(MIRAJION_BUILD_ASSET_DIR);
  eng::random::seed(seed);
  program::Session session;
  session.begin(std::make_unique<eng::HeadlessBackend>());
  eng::Backend& backend = *session.backend;
  std::string why;
  ASSERT_TRUE(program::runLaunchScene(*session.app, &why)) << why;
  autoplay::Player player(seed);

  int started = 0, finished = 0, wins = 0;
  int expectedStage = 1;
  long settled = -1, last = -1;
  std::string scene = program::runningSceneName();
  uint64_t sceneSince = eng::engine::frame();
  while (finished < battles) {
    // Round again from stage 1 once stage 12 is won: the stage select then offers tile 1 only.
    if (scene == "battle" && eng::store::getInt("best", 0) >= kLastStage)
      eng::store::setInt("best", 0);
    player.beforeFrame();
    eng::engine::stepFrame();
    backend.present(eng::engine::runningScene());

    const std::string now = program::runningSceneName();
    if (now != scene) {
      if (now == "battle") {
        ++started;
        ASSERT_EQ(stagelv, expectedStage) << "battle " << started;
      } else if (scene == "battle") {
        ++finished;
        const int best = eng::store::getInt("best", 0);
        const bool won = best == stagelv || (stagelv == kLastStage && best == 0);
        wins += won;
        if (won) expectedStage = stagelv % kLastStage + 1;
        if (finished == kSettledAfter) settled = residentBytes();
        last = residentBytes();
      }
      scene = now;
      sceneSince = eng::engine::frame();
    }
    ASSERT_LT(eng::engine::frame() - sceneSince, static_cast<uint64_t>(kFramesPerBattleAtMost))
        << "stuck on the " << scene << " screen after " << finished << " battles";
  }
  std::printf(
      "soak: %d battles (%d won) in %llu frames; resident %.1f MB after battle %d, %.1f MB "
      "after battle %d\n",
      finished, wins, static_cast<unsigned long long>(eng::engine::frame()),
      static_cast<double>(settled) / 1048576, kSettledAfter, static_cast<double>(last) / 1048576,
      finished);
  EXPECT_GE(wins, finished / 2) << "the player should clear most battles";
#ifndef MIRAJION_SOAK_SANITIZED
  if (finished > kSettledAfter) {
    EXPECT_LE(last - settled, kAllowedGrowth);
  }
#endif
}

}  // namespace
