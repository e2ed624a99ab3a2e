// The records over the profile's store, read and mended by the profile's own rules.
#include "app/records.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace records {

namespace {
constexpr const char* kTimeNames[] = {"time1", "time2", "time3", "time4", "time5",
                                      "time6", "time7", "time8", "time9", "time10"};
}

profile::IntKey timeKey(int stage) {
  // The bounds test comes before the index, so stage 0, a negative one or 11 and up all fall to
  // "timex" and never reach outside the array. read() relies on this when it asks for kStages + 1.
  const char* name = stage >= 1 && stage <= kStages ? kTimeNames[stage - 1] : "timex";
  return {name, 0, 0, kMaxFrames};
}

Values read() {
  Values v;
  v.won = profile::read(kWon);
  v.lost = profile::read(kLost);
  for (int stage = 1; stage <= kStages; ++stage)
    v.stageFrames[stage - 1] = profile::read(timeKey(stage));
  v.extraFrames = profile::read(timeKey(kStages + 1));
  return v;
}

std::string clock(int frames) {
  if (frames <= 0) return "-";
  // Rounding the whole time before splitting it lets a carry reach the seconds and minutes: 3661
  // frames give 6102 hundredths, shown as "1:01.02".
  const long long hundredths = std::llround(static_cast<double>(frames) * 100.0 / 60.0);
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld.%02lld", hundredths / 6000, hundredths / 100 % 60,
                hundredths % 100);
  return text;
}

void noteBattle(int stage, bool won, int frames) {
  const profile::IntKey count = won ? kWon : kLost;
  profile::write(count, std::min(kMaxCount, profile::read(count) + 1));
  if (won) {
    const profile::IntKey key = timeKey(stage);
    // At least 1, because a stored 0 means never cleared and would be overwritten by the next win,
    // however slow.
    const int time = std::clamp(frames, 1, kMaxFrames);
    const int kept = profile::read(key);
    if (kept == 0 || time < kept) profile::write(key, time);
  }
  profile::flush();
}

}  // namespace records
