// The player's records beside the profile: battles won and lost, and the best clear time of
// each stage, kept in the same store under keys of their own and written when a battle ends.
#pragma once

#include <array>
#include <string>

#include "app/profile.h"

namespace records {

// Battles won and lost, each counted up to this.
inline constexpr int kMaxCount = 1000000000;
// Clear times are kept in frames (60 a second), up to a little over 100 hours.
inline constexpr int kMaxFrames = 60 * 60 * 60 * 100;
// The ten stages have a time each; every stage beyond them shares the extra stage's time.
inline constexpr int kStages = 10;

inline constexpr profile::IntKey kWon{"won", 0, 0, kMaxCount};
inline constexpr profile::IntKey kLost{"lost", 0, 0, kMaxCount};
// The clear time key of a stage: "time1" ... "time10", and "timex" for the extra stage. 0: never
// cleared.
profile::IntKey timeKey(int stage);

struct Values {
  int won = 0, lost = 0;
  std::array<int, kStages> stageFrames{};  // stage 1 first; 0: not cleared yet
  int extraFrames = 0;
};
Values read();
// A time in frames as the game shows it, m:ss.cc; "-" for none (0).
std::string clock(int frames);

// A battle of `stage` has ended: one more won or lost, and for a win in `frames` of play, the
// stage's time when it beats the one kept. Flushes.
void noteBattle(int stage, bool won, int frames);

}  // namespace records
