// The profile rules: experience and level, buying skill levels, the best stage cleared.
#include "app/profile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/store.h"

namespace {

class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = std::filesystem::temp_directory_path() /
            ("mirajion-profile-test-" + std::to_string(::getpid()));
    std::filesystem::remove(path_);
    eng::store::close();
    eng::store::setPath(path_.string());
  }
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
  EXPECT_TRUE(eng::store::keys().empty());
}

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
  int pl = 0;
  float ps = profile::read(profile::kPs);
  for (int i = 0; i < 4; ++i) profile::buySkill(profile::Skill::Body, pl, ps);
  EXPECT_EQ(pl, 5);
  EXPECT_FLOAT_EQ(ps, 400.0f);
  reopen();
  EXPECT_EQ(profile::read(profile::kPl), 5);
  EXPECT_FLOAT_EQ(profile::read(profile::kPs), 400.0f);
  EXPECT_EQ(static_cast<int>(profile::read(profile::kPs) + 5000.0), 5400);
}

TEST_F(ProfileTest, StatStepsAccumulateInDoublePrecision) {
  struct Case {
    profile::Skill skill;
    const char *levelKey, *statKey;
  };
  for (const Case& c :
       {Case{profile::Skill::Boost, "rl", "rs"}, Case{profile::Skill::Bolt, "bl", "bs"},
        Case{profile::Skill::Bound, "yl", "ys"}}) {
    SCOPED_TRACE(c.statKey);
    int level = 0;
    float stat = 1.0f;
    float expected = 1.0f;
    for (int i = 0; i < 10; ++i) {
      profile::buySkill(c.skill, level, stat);
      expected = static_cast<float>(static_cast<double>(expected) + 0.01);
    }
    EXPECT_EQ(level, 11);
    EXPECT_EQ(stat, expected);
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

TEST_F(ProfileTest, BestStageRisesOnlyWhenBeaten) {
  EXPECT_TRUE(profile::raiseBest(1));  // absent "best" reads 0
  EXPECT_EQ(profile::read(profile::kBest), 1);

  eng::store::setInt("best", 5);
  EXPECT_FALSE(profile::raiseBest(3));
  EXPECT_FALSE(profile::raiseBest(5));
  EXPECT_EQ(profile::read(profile::kBest), 5);
  EXPECT_TRUE(profile::raiseBest(6));
  reopen();
  EXPECT_EQ(profile::read(profile::kBest), 6);
}

}  // namespace
