// The profile rules: experience and level, buying skill levels, the best stage cleared.
#include "app/profile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

#include "engine/store.h"

namespace {

// Runs the profile rules against a real store file in the temporary folder. Tests put raw values
// in through the store's own setters, which lets them plant values out of range, then call the
// profile functions and compare both the caller's copies and the stored keys. Calling reopen
// before a check makes it read what was saved, not what was still held in memory.
class ProfileTest : public ::testing::Test {
 protected:
  // The process id keeps test programs that run together apart. A file left under the same name is
  // removed and the store closed, so that each test starts with no keys.
  void SetUp() override {
    path_ = std::filesystem::temp_directory_path() /
            ("mirajion-profile-test-" + std::to_string(::getpid()));
    std::filesystem::remove(path_);
    eng::store::close();
    eng::store::setPath(path_.string());
  }
  // The store is closed first, so it is done with the file before the file goes.
  void TearDown() override {
    eng::store::close();
    std::filesystem::remove(path_);
  }
  // What a fresh run of the program would read.
  void reopen() {
    eng::store::close();
    eng::store::setPath(path_.string());
  }
  std::filesystem::path path_;
};

TEST_F(ProfileTest, AbsentKeysReadAsTheirDefaults) {
  EXPECT_EQ(profile::read(profile::kBest), 0);
  EXPECT_EQ(profile::read(profile::kLv), 1);
  EXPECT_EQ(profile::read(profile::kExperience), 0);
  for (profile::IntKey k : {profile::kRl, profile::kBl, profile::kYl, profile::kPl})
    EXPECT_EQ(profile::read(k), 1) << k.name;
  for (profile::FloatKey k : {profile::kRs, profile::kBs, profile::kYs})
    EXPECT_FLOAT_EQ(profile::read(k), 1.0f) << k.name;
  EXPECT_FLOAT_EQ(profile::read(profile::kPs), 0.0f);
  // Reading a missing key must not write its default into the store.
  EXPECT_TRUE(eng::store::keys().empty());
}

// The threshold is five times the stored level, and reaching it empties the experience instead of
// carrying the rest over. The cap 4999994 is 5 x 999999 - 1, one short of the threshold at the top
// level. In the last row the raw sum INT_MAX + 1500 would not fit an int, so the stored values
// have to be brought into range before the addition.
TEST_F(ProfileTest, ExperienceRaisesTheLevelByOneStepAtMost) {
  struct Case {
    int lv, experience, earned;
    int wantLv, wantExperience;
    bool rose;
  };
  const Case cases[] = {
      {3, 12, 5, 4, 0, true},   // 17 >= 15: the 2 over the threshold are lost
      {3, 2, 5, 3, 7, false},   // below the threshold: experience only
      {1, 4, 1, 2, 0, true},    // exactly lv x 5
      {2, 0, 500, 3, 0, true},  // a huge kill still gains one level
      // At the top the level stays and experience stops below the next threshold, however
      // much a kill on the last stage is worth.
      {profile::kMaxLevel, 4999990, 150000000, profile::kMaxLevel, 4999994, false},
      {INT_MAX, INT_MAX, 1500, profile::kMaxLevel, 4999994, false},  // mended first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("lv " + std::to_string(c.lv) + " experience " + std::to_string(c.experience) +
                 " earned " + std::to_string(c.earned));
    eng::store::setInt("lv", c.lv);
    eng::store::setInt("experience", c.experience);
    int experience = -1, level = -1;  // stale battle copies: the store is the truth
    EXPECT_EQ(profile::gainExperience(c.earned, experience, level), c.rose);
    EXPECT_EQ(level, c.wantLv);
    EXPECT_EQ(experience, c.wantExperience);
    reopen();
    EXPECT_EQ(profile::read(profile::kLv), c.wantLv);
    EXPECT_EQ(profile::read(profile::kExperience), c.wantExperience);
  }
}

// The caller's level becomes 1 from the key's default, yet "lv" stays absent from the store: the
// level is written only when it changes.
TEST_F(ProfileTest, KillBelowThresholdWritesOnlyExperience) {
  int experience = 0, level = 0;
  EXPECT_FALSE(profile::gainExperience(3, experience, level));
  EXPECT_EQ(level, 1);
  EXPECT_EQ(experience, 3);
  reopen();
  EXPECT_TRUE(eng::store::contains("experience"));
  EXPECT_FALSE(eng::store::contains("lv"));
}

TEST_F(ProfileTest, BuyingBodyFourTimesGivesFourHundredHitPoints) {
  // Starts at 0 but ends at 5, because the level comes from the store, where the absent key reads
  // 1, and four purchases follow. The stat works the other way: it builds on the caller's
  // variable, here 0 + 4 x 100.
  int pl = 0;
  float ps = profile::read(profile::kPs);
  for (int i = 0; i < 4; ++i) profile::buySkill(profile::Skill::Body, pl, ps);
  EXPECT_EQ(pl, 5);
  EXPECT_FLOAT_EQ(ps, 400.0f);
  reopen();
  EXPECT_EQ(profile::read(profile::kPl), 5);
  EXPECT_FLOAT_EQ(profile::read(profile::kPs), 400.0f);
  // The bonus is added to 5000 in double and cut to an int, which must give 5400 and not 5399.
  EXPECT_EQ(static_cast<int>(profile::read(profile::kPs) + 5000.0), 5400);
}

// Each purchase widens the float to double, adds 0.01 and rounds back to float. The loop repeats
// those steps and compares exactly, since adding 0.01f in float arithmetic could end on different
// last bits.
TEST_F(ProfileTest, StatStepsAccumulateInDoublePrecision) {
  struct Case {
    profile::Skill skill;
    const char *levelKey, *statKey;
  };
  for (const Case& c :
       {Case{profile::Skill::Boost, "rl", "rs"}, Case{profile::Skill::Bolt, "bl", "bs"},
        Case{profile::Skill::Bound, "yl", "ys"}}) {
    SCOPED_TRACE(c.statKey);
    // Ten purchases from the stored default of 1 give 11, whatever this starts as. Each skill has
    // its own two keys, so one case leaves nothing behind for the next.
    int level = 0;
    float stat = 1.0f;
    float expected = 1.0f;
    for (int i = 0; i < 10; ++i) {
      profile::buySkill(c.skill, level, stat);
      expected = static_cast<float>(static_cast<double>(expected) + 0.01);
    }
    EXPECT_EQ(level, 11);
    EXPECT_EQ(stat, expected);
    // Guards the expected value itself, which would otherwise only be compared with arithmetic of
    // the same kind.
    EXPECT_NEAR(stat, 1.10, 1e-5);
    reopen();
    EXPECT_EQ(eng::store::getInt(c.levelKey, 0), 11);
    EXPECT_EQ(eng::store::getFloat(c.statKey, 0), expected);
  }
}

// The level is re-read from the store, so a stale battle copy never lowers it.
TEST_F(ProfileTest, BuyingRereadsTheLevelKey) {
  eng::store::setInt("bl", 74);
  int bl = 3;
  float bs = 1.0f;
  profile::buySkill(profile::Skill::Bolt, bl, bs);
  EXPECT_EQ(bl, 75);
  EXPECT_EQ(eng::store::getInt("bl", 0), 75);
}

TEST_F(ProfileTest, SkillLevelsAndStatsStopAtTheTop) {
  eng::store::setInt("bl", profile::kMaxLevel);
  // Adding one to this would overflow an int, so the level must be pulled down to the top before
  // it is raised.
  eng::store::setInt("pl", INT_MAX);
  int bl = 0, pl = 0;
  // Floats of this size are 8 apart, so 1e8 - 50 is held as 99999952. A step of 100 passes the
  // maximum of 100000000 and has to be held there. Neither stat is in the store, which shows that
  // buySkill works from the caller's value.
  float bs = profile::kBs.max, ps = 1e8f - 50.0f;
  profile::buySkill(profile::Skill::Bolt, bl, bs);
  profile::buySkill(profile::Skill::Body, pl, ps);
  EXPECT_EQ(bl, profile::kMaxLevel);
  EXPECT_EQ(pl, profile::kMaxLevel);
  EXPECT_EQ(bs, profile::kBs.max);
  EXPECT_EQ(ps, profile::kPs.max);
  reopen();
  EXPECT_EQ(eng::store::getInt("pl", 0), profile::kMaxLevel);
  EXPECT_EQ(eng::store::getFloat("ps", 0), profile::kPs.max);
}

// A value a file may hold that no play gives reads as the nearest end of its key's range (a
// float that is no number as the default), says so once, and is mended in the store.
TEST_F(ProfileTest, StoredValuesOutsideTheirRangeReadMendedWithOneWarning) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  struct IntCase {
    profile::IntKey key;
    int stored, read;
  };
  const IntCase ints[] = {
      {profile::kBest, -5, 0},  // would lock every stage
      {profile::kBest, INT_MAX, profile::kMaxStage},
      {profile::kLv, 0, 1},
      {profile::kLv, INT_MAX, profile::kMaxLevel},
      {profile::kExperience, -1, 0},
      {profile::kRl, INT_MIN, 1},
      {profile::kPl, INT_MAX, profile::kMaxLevel},
  };
  // The first read warns and writes the mended value back, so the second finds a good value and
  // stays silent. Two rows with the same key both expect a warning: a new bad value is reported
  // again, even for a key already mended.
  for (const IntCase& c : ints) {
    SCOPED_TRACE(std::string(c.key.name) + " " + std::to_string(c.stored));
    eng::store::setInt(c.key.name, c.stored);
    testing::internal::CaptureStderr();
    EXPECT_EQ(profile::read(c.key), c.read);
    EXPECT_EQ(profile::read(c.key), c.read);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "mirajion: profile key '" + std::string(c.key.name) + "' holds " +
                        std::to_string(c.stored) + ", outside " + std::to_string(c.key.min) +
                        " to " + std::to_string(c.key.max) + ": reading it as " +
                        std::to_string(c.read) + "\n");
    // Goes to the store directly, since profile::read would mend the value on the way and hide a
    // missing write.
    EXPECT_EQ(eng::store::getInt(c.key.name, 0), c.read);
  }

  struct FloatCase {
    profile::FloatKey key;
    float stored, read;
    const char* said;  // the value and range as the warning gives them
  };
  // Infinities and NaN give the default, not the nearest end: kBs at +inf reads 1 rather than
  // 10001, and kPs at -inf reads 0 while the finite -1e6 reads -4999. 3e38 is huge but finite, so
  // it goes to the upper end.
  const FloatCase floats[] = {
      {profile::kBs, kInf, 1.0f, "inf, outside 1 to 10001: reading it as 1"},
      {profile::kBs, std::nanf(""), 1.0f, "nan, outside 1 to 10001: reading it as 1"},
      {profile::kYs, 3e38f, 10001.0f, "3e+38, outside 1 to 10001: reading it as 10001"},
      {profile::kRs, 0.25f, 1.0f, "0.25, outside 1 to 10001: reading it as 1"},
      {profile::kPs, -kInf, 0.0f, "-inf, outside -4999 to 100000000: reading it as 0"},
      {profile::kPs, -1e6f, -4999.0f, "-1000000, outside -4999 to 100000000: reading it as -4999"},
  };
  for (const FloatCase& c : floats) {
    SCOPED_TRACE(std::string(c.key.name) + " " + c.said);
    eng::store::setFloat(c.key.name, c.stored);
    testing::internal::CaptureStderr();
    EXPECT_EQ(profile::read(c.key), c.read);
    EXPECT_EQ(profile::read(c.key), c.read);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "mirajion: profile key '" + std::string(c.key.name) + "' holds " + c.said + "\n");
    EXPECT_EQ(eng::store::getFloat(c.key.name, 0), c.read);
  }
  profile::flush();  // the game's next save
  reopen();
  // The last row for a key decides what is left in the store: for "ps" that is -1e6, mended to
  // -4999.
  EXPECT_EQ(eng::store::getFloat("ps", 0), -4999.0f) << "the mended values are what is saved";
  EXPECT_EQ(eng::store::getInt("best", 0), profile::kMaxStage);
}

// Values play can give read exactly as stored, with nothing said or written.
TEST_F(ProfileTest, ValuesInsideTheirRangeReadAsStored) {
  eng::store::setInt("best", profile::kMaxStage);
  eng::store::setInt("lv", profile::kMaxLevel);
  eng::store::setInt("experience", 4999994);
  eng::store::setFloat("bs", 1.05f);
  eng::store::setFloat("ys", 10001.0f);
  eng::store::setFloat("ps", -4500.0f);  // a frail hero, as tests make him
  testing::internal::CaptureStderr();
  EXPECT_EQ(profile::read(profile::kBest), profile::kMaxStage);
  EXPECT_EQ(profile::read(profile::kLv), profile::kMaxLevel);
  EXPECT_EQ(profile::read(profile::kExperience), 4999994);
  // Compared exactly, because a value in range must come back bit for bit.
  EXPECT_EQ(profile::read(profile::kBs), 1.05f);
  EXPECT_EQ(profile::read(profile::kYs), 10001.0f);
  EXPECT_EQ(profile::read(profile::kPs), -4500.0f);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(ProfileTest, TheNextStageIsOneAboveTheBestUpToTheLast) {
  EXPECT_EQ(profile::nextStage(0), 1);
  EXPECT_EQ(profile::nextStage(10), 11);
  EXPECT_EQ(profile::nextStage(profile::kMaxStage - 1), profile::kMaxStage);
  EXPECT_EQ(profile::nextStage(profile::kMaxStage), profile::kMaxStage);
  // The argument is held to kMaxStage before it is compared with the best. The first call
  // therefore rises from 0 and stores kMaxStage, and the second finds the two equal and returns
  // false.
  EXPECT_TRUE(profile::raiseBest(profile::kMaxStage + 1));
  EXPECT_EQ(profile::read(profile::kBest), profile::kMaxStage);
  EXPECT_FALSE(profile::raiseBest(profile::kMaxStage + 1));
}

// The new stage must be strictly higher: against a best of 5, both 3 and 5 return false and leave
// it alone, and 6 raises it.
TEST_F(ProfileTest, BestStageRisesOnlyWhenBeaten) {
  EXPECT_TRUE(profile::raiseBest(1));  // absent "best" reads 0
  EXPECT_EQ(profile::read(profile::kBest), 1);

  eng::store::setInt("best", 5);
  EXPECT_FALSE(profile::raiseBest(3));
  EXPECT_FALSE(profile::raiseBest(5));
  EXPECT_EQ(profile::read(profile::kBest), 5);
  EXPECT_TRUE(profile::raiseBest(6));
  // Shows that the raised best reaches the file with no call to flush in the test.
  reopen();
  EXPECT_EQ(profile::read(profile::kBest), 6);
}

}  // namespace
