// Fuzz target for the values a profile file holds: whatever the file says, the title, the stage
// select and a battle on the stage it leads to set up and play headless (the built-in player has
// the touches), the experience and skill rules run at that stage's numbers, and every value the
// game reads, shows or writes back stays in its key's range.
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "app/profile.h"
#include "app/stagelv.h"
#include "battle/HelloWorld.h"
#include "engine/engine.h"
#include "engine/node.h"
#include "engine/null/null_backend.h"
#include "engine/random.h"
#include "engine/store.h"
#include "fuzz/check.h"
#include "menus/stage.h"
#include "menus/titlescene.h"
#include "program/autoplay.h"
#include "tests/common/session.h"

using fuzz::require;

namespace {

// Frames of the battle: the opening and some seconds of play.
constexpr int kBattleFrames = 600;

// Where each input's profile folder is made: in memory where the machine offers it (every input
// is saved a few times), else the system's temporary folder.
std::filesystem::path memoryFolder() {
  std::error_code ec;
  return std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm")
                                                       : std::filesystem::path();
}

template <typename Layer>
Layer* show(eng::Ref<eng::Scene> scene) {
  eng::engine::runScene(scene);
  Layer* layer = scene->layer<Layer>();
  require(layer != nullptr, "the scene has its layer");
  return layer;
}

void frames(int n) {
  for (int i = 0; i < n; ++i) eng::engine::stepFrame();
}

// The number a label shows after its caption ("強:12" gives 12).
long long shownNumber(const eng::Label* label) {
  const std::string& text = label->text();
  const size_t digits = text.find_first_of("-0123456789");
  require(digits != std::string::npos, "a label shows its number");
  return std::stoll(text.substr(digits));
}

bool inRange(const profile::IntKey& key, long long v) {
  return v >= key.min && v <= key.max;
}
bool inRange(const profile::FloatKey& key, float v) {
  return v >= key.min && v <= key.max;  // false for NaN
}

// What the store holds now for every key the file or the game wrote: in range, never wrapped.
void requireStoreInRange() {
  for (const profile::IntKey& key : profile::kIntKeys) {
    if (!eng::store::contains(key.name)) continue;
    require(profile::read(key) == eng::store::getInt(key.name, key.defaultValue),
            "an int key read once holds a value in its range");
  }
  for (const profile::FloatKey& key : profile::kFloatKeys) {
    if (!eng::store::contains(key.name)) continue;
    require(profile::read(key) == eng::store::getFloat(key.name, key.defaultValue),
            "a float key read once holds a value in its range");
  }
}

void playTitleAndStageSelect() {
  titlescene* title = show<titlescene>(titlescene::createScene());
  frames(2);
  require(shownNumber(title->nextLabel) >= 1 && shownNumber(title->nextLabel) <= profile::kMaxStage,
          "the next stage shown is a stage");
  require(inRange(profile::kRl, shownNumber(title->boostLabel)), "the boost level shown");
  require(inRange(profile::kBl, shownNumber(title->boltLabel)), "the bolt level shown");
  require(inRange(profile::kYl, shownNumber(title->boundLabel)), "the bound level shown");
  require(inRange(profile::kPl, shownNumber(title->bodyLabel)), "the body level shown");

  stage* select = show<stage>(stage::createScene());
  frames(2);
  require(inRange(profile::kBest, select->stageBest), "the stage select's best");
}

void playBattle(int stageNumber) {
  stagelv = stageNumber;
  HelloWorld* b = show<HelloWorld>(HelloWorld::createScene());
  require(inRange(profile::kBest, b->bestStage) && inRange(profile::kLv, b->playerLevel),
          "the battle's best and level");
  require(inRange(profile::kRs, b->rs) && inRange(profile::kBs, b->bs) &&
              inRange(profile::kYs, b->ys) && inRange(profile::kPs, b->ps),
          "the battle's stats");
  autoplay::Player player(1);
  for (int i = 0; i < kBattleFrames; ++i) {
    player.beforeFrame();
    eng::engine::stepFrame();
  }
  require(b->playerStartHp >= 1, "the hero starts with hit points");
  require(std::isfinite(b->playerSprite->x()) && std::isfinite(b->playerSprite->y()),
          "the hero is somewhere");
}

// The rules at the largest numbers the stage gives: a leader in a ten-kill chain, and one point
// on every skill.
void applyTheRules(int stageNumber) {
  int experience = 0, level = 0;
  profile::gainExperience(150 * 10 * stageNumber, experience, level);
  require(inRange(profile::kExperience, experience) && inRange(profile::kLv, level),
          "experience and level after a kill");
  for (profile::Skill skill :
       {profile::Skill::Boost, profile::Skill::Bolt, profile::Skill::Bound, profile::Skill::Body}) {
    const profile::SkillKeys keys = profile::keysOf(skill);
    int skillLevel = 0;
    float stat = profile::read(keys.stat);
    profile::buySkill(skill, skillLevel, stat);
    require(inRange(keys.level, skillLevel) && inRange(keys.stat, stat), "a skill bought");
  }
  profile::raiseBest(stageNumber);
  require(inRange(profile::kBest, profile::read(profile::kBest)), "the best after a clear");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Every picture a small blank one and no text rasterised: only the numbers matter here. The
  // sound device records and decodes nothing (there are no sound files here to read).
  test_support::TestSession session(
      std::make_unique<eng::NullBackend>(eng::NullBackend::Output{4, 4, false}), 1,
      "mirajion-profile-fuzz", memoryFolder());
  require(session.ready(), "a folder for the profile");
  {
    std::FILE* f = std::fopen(session.profile().c_str(), "wb");
    require(f != nullptr, "the profile can be written");
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }

  playTitleAndStageSelect();
  const int stageNumber = profile::nextStage(profile::read(profile::kBest));
  require(stageNumber >= 1 && stageNumber <= profile::kMaxStage, "the extra stage is a stage");
  playBattle(stageNumber);
  applyTheRules(stageNumber);
  requireStoreInRange();
  return 0;
}
