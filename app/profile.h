// The player profile: the eleven persisted keys with their defaults, and the rules that change
// them (experience and level, buying a skill level, the best stage cleared).
// Every read goes to the store; every change is written back and flushed at once.
#pragma once

namespace profile {

// The highest level a skill or the player can reach; far beyond what years of play give (one
// level a kill at most), low enough that no sum or product of the game's numbers overflows.
inline constexpr int kMaxLevel = 999999;
// The highest stage number: the extra stage is played one above the best, up to here.
inline constexpr int kMaxStage = 100000;

// Every key has a valid range; a stored value outside it reads as the nearest bound (a float
// that is not a number, or infinite, reads as the default), with one warning naming the key,
// and the mended value is written back (saved with the next flush).
struct IntKey {
  const char* name;
  int defaultValue;
  int min, max;
};
struct FloatKey {
  const char* name;
  float defaultValue;
  float min, max;
};

// highest stage cleared (0 none)
inline constexpr IntKey kBest{"best", 0, 0, kMaxStage};
// player level
inline constexpr IntKey kLv{"lv", 1, 1, kMaxLevel};
// experience toward the next level (below lv x 5)
inline constexpr IntKey kExperience{"experience", 0, 0, kMaxLevel * 5 - 1};
// boost, bolt, bound and body (hit-point) skill levels
inline constexpr IntKey kRl{"rl", 1, 1, kMaxLevel};
inline constexpr IntKey kBl{"bl", 1, 1, kMaxLevel};
inline constexpr IntKey kYl{"yl", 1, 1, kMaxLevel};
inline constexpr IntKey kPl{"pl", 1, 1, kMaxLevel};
// boost, bolt and bound stats: 1 + 0.01 per level bought (10000.98 at kMaxLevel)
inline constexpr FloatKey kRs{"rs", 1.0f, 1.0f, 10001.0f};
inline constexpr FloatKey kBs{"bs", 1.0f, 1.0f, 10001.0f};
inline constexpr FloatKey kYs{"ys", 1.0f, 1.0f, 10001.0f};
// extra hit points: 100 per level bought (99999800 at kMaxLevel); down to -4999, where a frail
// hero keeps 1 of his 5000
inline constexpr FloatKey kPs{"ps", 0.0f, -4999.0f, 1e8f};

inline constexpr IntKey kIntKeys[] = {kBest, kLv, kExperience, kRl, kBl, kYl, kPl};
inline constexpr FloatKey kFloatKeys[] = {kRs, kBs, kYs, kPs};

// Reads fall back to the key's default when the key was never written, and mend a value out of
// the key's range (above).
int read(IntKey key);
float read(FloatKey key);
void write(IntKey key, int value);
void write(FloatKey key, float value);
// A save during play (every kill): asked for now, on disk a moment later.
void flush();
// A milestone's save (the best stage, a skill bought, the end of a battle, a new screen): on disk
// when it returns.
void save();

// After a kill worth `earned`: re-reads "experience" and "lv" into the caller's copies, adds
// the experience and writes it back, or, at lv x 5 or more, raises the level by one, writes
// "lv" and experience 0 (the surplus is dropped). At kMaxLevel the level stays and experience
// stops at its top. Flushes. True when the level rose; the caller then schedules the level-up
// presentation.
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
// then the level key, and saves it as a milestone. Both stop at the top of their ranges.
void buySkill(Skill skill, int& level, float& stat);

// What the menus show, read when they are built: "best" and the four skill levels. The levels
// are written back unchanged ("bl", "yl", "rl", "pl") and saved, so that from the first visit
// on the keys are in the store; the screen before it has ended, so all of its progress is on disk.
struct MenuValues {
  int best, rl, bl, yl, pl;
};
MenuValues readForMenu();

// A cleared stage: when "best" is below it, writes it as the new "best" and saves it. True when
// "best" rose (the caller then posts the new best).
bool raiseBest(int clearedStage);

// The next stage to clear, one above the best (the last stage once the best is there): what
// the title announces and what the extra stage plays.
int nextStage(int best);

}  // namespace profile
