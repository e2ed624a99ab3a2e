// The portable angle agrees with the C library's within a few units of the last place in double
// and, rounded to float, to the library's double angle rounded once almost everywhere, and keeps
// every special case of the library's atan2.
#include "engine/portable_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace {

TEST(PortableMath, Atan2MatchesTheLibraryOverTheWholePlane) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> coordinate(-3000.0, 3000.0);
  int floatsDiffering = 0;
  constexpr int kSamples = 200000;
  for (int i = 0; i < kSamples; ++i) {
    const double y = coordinate(rng), x = coordinate(rng);
    const double mine = eng::portable::atan2(y, x), library = std::atan2(y, x);
    ASSERT_LE(std::fabs(mine - library),
              8 * std::numeric_limits<double>::epsilon() * std::fabs(library) + 1e-300)
        << y << " " << x;
    // In float it is the library's double angle rounded once (the library's own float atan2
    // is off by one place for about a sixth of the plane; that is what differed between builds).
    const float fy = static_cast<float>(y), fx = static_cast<float>(x);
    const float mineF = eng::portable::atan2(fy, fx);
    const auto libraryF =
        static_cast<float>(std::atan2(static_cast<double>(fy), static_cast<double>(fx)));
    floatsDiffering += mineF != libraryF;
  }
  EXPECT_LT(floatsDiffering, kSamples / 10000);
}

TEST(PortableMath, Atan2KeepsTheLibrarysSpecialCases) {
  const double inf = std::numeric_limits<double>::infinity();
  const double cases[][2] = {{0.0, 1.0},  {-0.0, 1.0},  {0.0, -1.0},  {-0.0, -1.0}, {0.0, 0.0},
                             {-0.0, 0.0}, {0.0, -0.0},  {-0.0, -0.0}, {1.0, 0.0},   {-1.0, -0.0},
                             {inf, inf},  {inf, -inf},  {-inf, inf},  {-inf, -inf}, {1.0, inf},
                             {1.0, -inf}, {-1.0, -inf}, {inf, 1.0},   {-inf, -5.0}, {1.0, 1.0},
                             {-1.0, -1.0}};
  for (const auto& c : cases) {
    const double mine = eng::portable::atan2(c[0], c[1]), library = std::atan2(c[0], c[1]);
    EXPECT_NEAR(mine, library, 1e-15) << c[0] << " " << c[1];
    EXPECT_EQ(std::signbit(mine), std::signbit(library)) << c[0] << " " << c[1];
  }
  EXPECT_TRUE(std::isnan(eng::portable::atan2(std::nan(""), 1.0)));
  EXPECT_TRUE(std::isnan(eng::portable::atan2(1.0f, std::nanf(""))));
}

}  // namespace
