// The profile rules over the engine's persisted store.
#include "app/profile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/store.h"

namespace profile {

namespace {

// A stored value out of its key's range: said once, because the mended value is written back
// at once and reads in range from then on.
void mend(const char* key, const char* held, const char* range, const char* now) {
  std::fprintf(stderr, "mirajion: profile key '%s' holds %s, outside %s: reading it as %s\n", key,
               held, range, now);
}

// The shortest text that reads back as the same float (1.03, not 1.02999997).
std::string text(float v) {
  char buf[32];
  if (std::fabs(v) < 1e9f && v == std::trunc(v)) {
    std::snprintf(buf, sizeof buf, "%.0f", static_cast<double>(v));
    return buf;
  }
  for (int digits = 6; digits <= 9; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(v));
    if (!std::isfinite(v) || std::strtof(buf, nullptr) == v) break;
  }
  return buf;
}

}  // namespace

int read(IntKey key) {
  const int stored = eng::store::getInt(key.name, key.defaultValue);
  if (stored >= key.min && stored <= key.max) return stored;
  const int value = std::clamp(stored, key.min, key.max);
  mend(key.name, std::to_string(stored).c_str(),
       (std::to_string(key.min) + " to " + std::to_string(key.max)).c_str(),
       std::to_string(value).c_str());
  eng::store::setInt(key.name, value);
  return value;
}

float read(FloatKey key) {
  const float stored = eng::store::getFloat(key.name, key.defaultValue);
  if (stored >= key.min && stored <= key.max) return stored;  // false for NaN
  const float value =
      std::isfinite(stored) ? std::clamp(stored, key.min, key.max) : key.defaultValue;
  mend(key.name, text(stored).c_str(), (text(key.min) + " to " + text(key.max)).c_str(),
       text(value).c_str());
  eng::store::setFloat(key.name, value);
  return value;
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
// A milestone is on disk before the game goes on.
void save() {
  eng::store::flush();
}

bool gainExperience(int earned, int& experience, int& level) {
  experience = read(kExperience);
  level = read(kLv);
  const int64_t gathered = int64_t{experience} + earned;
  if (gathered < int64_t{level} * 5 || level >= kLv.max) {
    experience = static_cast<int>(std::clamp<int64_t>(gathered, kExperience.min, kExperience.max));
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
  if (level < keys.level.max) level += 1;
  const double raised = static_cast<double>(stat) + keys.step;
  stat = static_cast<float>(
      std::clamp(raised, static_cast<double>(keys.stat.min), static_cast<double>(keys.stat.max)));
  write(keys.stat, stat);
  write(keys.level, level);
  save();
}

MenuValues readForMenu() {
  const MenuValues values{read(kBest), read(kRl), read(kBl), read(kYl), read(kPl)};
  write(kBl, values.bl);
  write(kYl, values.yl);
  write(kRl, values.rl);
  write(kPl, values.pl);
  save();
  return values;
}

bool raiseBest(int clearedStage) {
  const int stage = std::min(clearedStage, kBest.max);
  if (read(kBest) >= stage) return false;
  write(kBest, stage);
  save();
  return true;
}

int nextStage(int best) {
  return best >= kMaxStage ? kMaxStage : std::max(best, 0) + 1;
}

}  // namespace profile
