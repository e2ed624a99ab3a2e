// The player profile: the eleven persisted keys with their defaults, and the rules that change
// them (experience and level, buying a skill level, the best stage cleared).
// Every read goes to the store; every change is written back and flushed at once.
#pragma once

namespace profile {

struct IntKey {
  const char* name;
  int defaultValue;
};
struct FloatKey {
  const char* name;
  float defaultValue;
};

inline constexpr IntKey kBest{"best", 0};              // highest stage cleared (0 none)
inline constexpr IntKey kLv{"lv", 1};                  // player level
inline constexpr IntKey kExperience{"experience", 0};  // experience toward the next level
inline constexpr IntKey kRl{"rl", 1};                  // boost skill level
inline constexpr IntKey kBl{"bl", 1};                  // bolt skill level
inline constexpr IntKey kYl{"yl", 1};                  // bound skill level
inline constexpr IntKey kPl{"pl", 1};                  // body (hit-point) level
inline constexpr FloatKey kRs{"rs", 1.0f};             // boost stat: 1 + 0.01 per level bought
inline constexpr FloatKey kBs{"bs", 1.0f};             // bolt stat: 1 + 0.01 per level bought
inline constexpr FloatKey kYs{"ys", 1.0f};             // bound stat: 1 + 0.01 per level bought
inline constexpr FloatKey kPs{"ps", 0.0f};             // extra hit points: 100 per level bought

inline constexpr IntKey kIntKeys[] = {kBest, kLv, kExperience, kRl, kBl, kYl, kPl};
inline constexpr FloatKey kFloatKeys[] = {kRs, kBs, kYs, kPs};

// Reads fall back to the key's default when the key was never written.
int read(IntKey key);
float read(FloatKey key);
void write(IntKey key, int value);
void write(FloatKey key, float value);
void flush();

// After a kill worth `earned`: re-reads "experience" and "lv" into the caller's copies, adds
// the experience and writes it back, or, at lv x 5 or more, raises the level by one, writes
// "lv" and experience 0 (the surplus is dropped). Flushes. True when the level rose; the caller
// then schedules the level-up presentation.
bool gainExperience(int earned, int& experience, int& level);

enum class Skill { Boost, Bolt, Bound, Body };

struct SkillKeys {
  IntKey level;
  FloatKey stat;
  double step;  // added to the stat per level bought
};
SkillKeys keysOf(Skill skill);

// One level-up point spent on `skill`: re-reads its level key into `level` and adds 1, adds the
// skill's step to `stat` (in double precision, stored back as a float), writes the stat key,
// then the level key, and flushes.
void buySkill(Skill skill, int& level, float& stat);

// What the menus show, read when they are built: "best" and the four skill levels. The levels
// are written back unchanged ("bl", "yl", "rl", "pl") and flushed, so that from the first visit
// on the keys are in the store.
struct MenuValues {
  int best, rl, bl, yl, pl;
};
MenuValues readForMenu();

// A cleared stage: when "best" is below it, writes it as the new "best" and flushes. True when
// "best" rose (the caller then posts the new best).
bool raiseBest(int clearedStage);

}  // namespace profile
