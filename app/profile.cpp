// The profile rules over the engine's persisted store.
#include "app/profile.h"

#include "engine/store.h"

namespace profile {

int read(IntKey key) {
  return eng::store::getInt(key.name, key.defaultValue);
}
float read(FloatKey key) {
  return eng::store::getFloat(key.name, key.defaultValue);
}
void write(IntKey key, int value) {
  eng::store::setInt(key.name, value);
}
void write(FloatKey key, float value) {
  eng::store::setFloat(key.name, value);
}
// Saves come during play (every kill): the disk work happens on the store's writer thread.
void flush() {
  eng::store::flushLater();
}

bool gainExperience(int earned, int& experience, int& level) {
  experience = read(kExperience);
  level = read(kLv);
  experience += earned;
  if (experience < level * 5) {
    write(kExperience, experience);
    flush();
    return false;
  }
  level += 1;
  experience = 0;
  write(kLv, level);
  write(kExperience, 0);
  flush();
  return true;
}

SkillKeys keysOf(Skill skill) {
  switch (skill) {
    case Skill::Boost:
      return {kRl, kRs, 0.01};
    case Skill::Bolt:
      return {kBl, kBs, 0.01};
    case Skill::Bound:
      return {kYl, kYs, 0.01};
    case Skill::Body:
      return {kPl, kPs, 100.0};
  }
  return {kPl, kPs, 100.0};
}

void buySkill(Skill skill, int& level, float& stat) {
  const SkillKeys keys = keysOf(skill);
  level = read(keys.level);
  level += 1;
  stat = static_cast<float>(static_cast<double>(stat) + keys.step);
  write(keys.stat, stat);
  write(keys.level, level);
  flush();
}

MenuValues readForMenu() {
  const MenuValues values{read(kBest), read(kRl), read(kBl), read(kYl), read(kPl)};
  write(kBl, values.bl);
  write(kYl, values.yl);
  write(kRl, values.rl);
  write(kPl, values.pl);
  flush();
  return values;
}

bool raiseBest(int clearedStage) {
  if (read(kBest) >= clearedStage) return false;
  write(kBest, clearedStage);
  flush();
  return true;
}

}  // namespace profile
