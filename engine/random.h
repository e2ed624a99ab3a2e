// The game's one random source: uniform 32-bit numbers, seeded from the operating system's
// entropy unless a seed is given, so any run can be replayed.
#pragma once

#include <cstdint>

namespace eng::random {
void seed(uint64_t s);
uint64_t currentSeed();
uint32_t next();
}  // namespace eng::random
