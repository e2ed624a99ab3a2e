// The game's random source: a PCG32 generator (64-bit state, 32-bit output), seeded from the
// operating system's entropy on first use unless seed() came first.
#include "engine/random.h"

#include <random>

namespace eng::random {

namespace {
constexpr uint64_t kMultiplier = 6364136223846793005ULL;
constexpr uint64_t kIncrement = 1442695040888963407ULL;

struct Generator {
  uint64_t state = 0;
  uint64_t seed = 0;
  bool seeded = false;
};
Generator g;

void seedFromEntropy() {
  std::random_device rd;
  seed((static_cast<uint64_t>(rd()) << 32) | rd());
}
}  // namespace

void seed(uint64_t s) {
  g.seed = s;
  g.seeded = true;
  g.state = 0;
  g.state = g.state * kMultiplier + kIncrement;
  g.state += s;
  g.state = g.state * kMultiplier + kIncrement;
}

uint64_t currentSeed() {
  if (!g.seeded) seedFromEntropy();
  return g.seed;
}

uint64_t seedOfState() {
  if (!g.seeded) seedFromEntropy();
  // seed() sets state = (kIncrement + s) * kMultiplier + kIncrement, and the multiplier is odd,
  // so it has an inverse modulo 2^64 (Newton's iteration doubles the correct bits each step).
  uint64_t inverse = kMultiplier;
  for (int k = 0; k < 5; ++k) inverse *= 2 - kMultiplier * inverse;
  return (g.state - kIncrement) * inverse - kIncrement;
}

uint32_t next() {
  if (!g.seeded) seedFromEntropy();
  uint64_t old = g.state;
  g.state = old * kMultiplier + kIncrement;
  auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
  auto rot = static_cast<uint32_t>(old >> 59u);
  return (xorshifted >> rot) | (xorshifted << ((32 - rot) & 31));
}

}  // namespace eng::random
