// The random source's state taken as a seed: a run can be replayed from the middle.
#include <gtest/gtest.h>

#include "engine/random.h"

TEST(Random, TheSeedOfItsStateReplaysTheDrawsFromThere) {
  for (uint64_t seed : {0ull, 1ull, 42ull, 0xffffffffffffffffull}) {
    eng::random::seed(seed);
    EXPECT_EQ(eng::random::seedOfState(), seed);  // nothing drawn yet: the seed itself
    for (int k = 0; k < 1000; ++k) eng::random::next();
    const uint64_t middle = eng::random::seedOfState();
    std::vector<uint32_t> after;
    for (int k = 0; k < 20; ++k) after.push_back(eng::random::next());
    eng::random::seed(middle);
    for (uint32_t expected : after) EXPECT_EQ(eng::random::next(), expected) << seed;
  }
}
