// The game's one random source: uniform 32-bit numbers, seeded from the operating system's
// entropy unless a seed is given, so any run can be replayed.
#pragma once

#include <cstdint>

namespace eng::random {
void seed(uint64_t s);
uint64_t currentSeed();
uint32_t next();
// The seed that puts a freshly seeded generator where this one is now: a run's draws from here
// on are replayed by seed(seedOfState()).
uint64_t seedOfState();
}  // namespace eng::random
