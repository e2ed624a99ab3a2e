// Decimal text against the C++ library's own shortest form (std::to_chars, which
// the desktop build has and the browser build lacks): the same bytes for values across every
// exponent, powers of two (where the gap below a value is half the gap above), integers past
// the mantissa and the values a dump is made of; and reading, against std::from_chars on what
// it accepts and refuses.
#include "engine/decimal_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

// The reference text. Without a format argument std::to_chars picks the shortest digits that read
// back to the same value, and fixed or scientific notation by length. It writes no terminator, so
// the string is cut at r.ptr. The longest double takes 24 characters, well within the buffer.
template <class Real>
std::string library(Real v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

template <class Real>
std::string ours(Real v) {
  // Appending to an empty string leaves just the number's own text to compare.
  std::string s;
  eng::appendShortest(s, v);
  return s;
}

template <class Real>
std::vector<Real> notableValues() {
  // The float literals widen exactly when Real is double, so 0.1f becomes 0.10000000149011612
  // there, not 0.1. 16777216 is 2^24, where floats start to skip odd integers, and 16777218 is the
  // next float after it. -0.0f checks that the sign of zero is written.
  std::vector<Real> values = {0,
                              -0.0f,
                              1,
                              -1,
                              0.1f,
                              0.5f,
                              1.5f,
                              1e-5f,
                              1e-4f,
                              0.001f,
                              123.456f,
                              1e7f,
                              1e10f,
                              16777216.0f,
                              16777218.0f,
                              123456792.0f,
                              3e10f,
                              480,
                              720,
                              1.0f / 3,
                              2.0f / 3,
                              0.75f,
                              std::numeric_limits<Real>::min(),
                              std::numeric_limits<Real>::max(),
                              std::numeric_limits<Real>::denorm_min(),
                              std::numeric_limits<Real>::epsilon()};
  // numeric_limits counts exponents one higher than ldexp does: for float min_exponent is -125 and
  // max_exponent 128, so e runs from -126, the smallest normal power, to 127, the largest finite
  // one. Each power brings its neighbours below and above.
  for (int e = std::numeric_limits<Real>::min_exponent - 1;
       e <= std::numeric_limits<Real>::max_exponent - 1; ++e) {
    const Real p = std::ldexp(Real(1), e);
    values.push_back(p);
    values.push_back(std::nextafter(p, Real(0)));
    values.push_back(std::nextafter(p, std::numeric_limits<Real>::infinity()));
  }
  // Sixtieths from -33.33 to 33.33. The cast comes before the division, which would otherwise drop
  // the fraction.
  for (int i = -2000; i <= 2000; ++i) values.push_back(static_cast<Real>(i) / 60);
  return values;
}

TEST(ShortestFloat, MatchesTheLibrarysShortestFormForNotableFloats) {
  for (float v : notableValues<float>())
    ASSERT_EQ(ours(v), library(v)) << "float bits " << std::bit_cast<uint32_t>(v);
}

TEST(ShortestFloat, MatchesTheLibrarysShortestFormForNotableDoubles) {
  for (double v : notableValues<double>())
    ASSERT_EQ(ours(v), library(v)) << "double " << library(v);
}

TEST(ShortestFloat, MatchesTheLibrarysShortestFormForRandomBitPatterns) {
  // The fixed seed gives the same sequence on every run, so a failure can be repeated.
  std::mt19937_64 random(20);
  int checked = 0;
  while (checked < 50000) {
    // Random bits spread the values over the whole exponent range. The float takes the low half of
    // one draw and the double a draw of its own.
    const auto f = std::bit_cast<float>(static_cast<uint32_t>(random()));
    const auto d = std::bit_cast<double>(random());
    // About 1 in 256 random floats has all exponent bits set, which means infinity or NaN. Those
    // are passed over but still count as a round.
    if (std::isfinite(f)) {
      ASSERT_EQ(ours(f), library(f)) << "float bits " << std::bit_cast<uint32_t>(f);
    }
    if (std::isfinite(d)) {
      ASSERT_EQ(ours(d), library(d)) << "double bits " << std::bit_cast<uint64_t>(d);
    }
    ++checked;
  }
}

// Reading agrees with std::from_chars on what it accepts and on the value.
TEST(DecimalText, ReadsWhatTheLibraryReadsAndRefusesTheRest) {
  const char* cases[] = {"0",       "-0",    "1",     "1.5",       ".5",           "5.",
                         "-2.25e3", "1e-05", "1E+05", "0.1",       "3.4028235e38", "1e39",
                         "1e-50",   "1e-40", "inf",   "-Infinity", "nan",          "",
                         "-",       ".",     "+1",    " 1",        "1 ",           "0x10",
                         "1e",      "1e+",   "e5",    "1.2.3",     "--1",          "12a"};
  for (const char* text : cases) {
    const std::string_view s(text);
    float lib = 7, mine = 7;
    auto r = std::from_chars(s.data(), s.data() + s.size(), lib);
    // from_chars stops at the first character it cannot use, so "12a" succeeds with 12 and r.ptr
    // at the "a"; only a read that reaches the end counts. The error code is needed too: for ""
    // r.ptr is already at the end.
    const bool libOk = r.ec == std::errc() && r.ptr == s.data() + s.size();
    const bool ok = eng::readDecimal(s, mine);
    EXPECT_EQ(ok, libOk) << '"' << text << '"';
    if (ok && libOk && !std::isnan(lib)) {
      // Comparing bits tells "-0" from "0", which compare equal as floats.
      EXPECT_EQ(std::bit_cast<uint32_t>(mine), std::bit_cast<uint32_t>(lib)) << text;
    }
    // Read again as double because the range differs: "1e39" overflows a float but fits a double.
    double dlib = 7, dmine = 7;
    auto rd = std::from_chars(s.data(), s.data() + s.size(), dlib);
    const bool dlibOk = rd.ec == std::errc() && rd.ptr == s.data() + s.size();
    EXPECT_EQ(eng::readDecimal(s, dmine), dlibOk) << "double \"" << text << '"';
    if (dlibOk && !std::isnan(dlib)) {
      EXPECT_EQ(dmine, dlib) << text;
    }
  }
}

}  // namespace
