// Shortest round-trip text: for each digit count from 1 up, the correctly rounded decimal of
// that many digits (printf's %e, exact in both C libraries) and its two neighbours are tried,
// and the first that reads back as the value wins; the closest wins among those of one length.
// Then the fixed or the scientific form, whichever is shorter. A fixed form whose digits end
// before the decimal point prints the value's exact integer, as every shortest form of that
// length reads back and the exact one is closest.
#include "engine/decimal_text.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string_view>

namespace eng {

namespace {

template <class Real>
Real readBack(const char* text) {
  if constexpr (sizeof(Real) == sizeof(float))
    return std::strtof(text, nullptr);
  else
    return std::strtod(text, nullptr);
}

// "DIGITSeEXP" for a P-digit mantissa m (the first digit before the point): the form strtod
// reads for the round-trip check.
void scientificProbe(char* buf, size_t size, uint64_t m, int p, int exponent) {
  std::snprintf(buf, size, "%llue%d", static_cast<unsigned long long>(m), exponent - (p - 1));
}

template <class Real>
void appendShortestImpl(std::string& out, Real v) {
  if (std::signbit(v)) out += '-';
  const Real a = std::fabs(v);
  if (a == 0) {
    out += '0';
    return;
  }
  constexpr int kMaxDigits = sizeof(Real) == sizeof(float) ? 9 : 17;
  char buf[64];
  std::string digits;
  int exponent = 0;
  for (int p = 1; p <= kMaxDigits && digits.empty(); ++p) {
    std::snprintf(buf, sizeof buf, "%.*e", p - 1, static_cast<double>(a));
    // d.ddde[+-]XX
    uint64_t m = 0;
    const char* c = buf;
    for (; *c && *c != 'e'; ++c)
      if (*c >= '0' && *c <= '9') m = m * 10 + static_cast<uint64_t>(*c - '0');
    const int e = std::atoi(c + 1);
    uint64_t low = 1;
    for (int k = 1; k < p; ++k) low *= 10;  // the smallest p-digit mantissa
    const uint64_t high = low * 10;
    // The correctly rounded candidate is the closest; a neighbour can still be the only one
    // that reads back where the gap below the value is half the gap above it.
    for (uint64_t candidate : {m, m - 1, m + 1}) {
      if (candidate < low || candidate >= high) continue;  // another length: tried elsewhere
      scientificProbe(buf, sizeof buf, candidate, p, e);
      if (readBack<Real>(buf) == a) {
        digits = std::to_string(candidate);
        exponent = e;
        break;
      }
    }
  }
  if (digits.empty()) {  // cannot happen for a finite value; the longest form reads back
    std::snprintf(buf, sizeof buf, "%.*e", kMaxDigits - 1, static_cast<double>(a));
    out += buf;
    return;
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int n = static_cast<int>(digits.size());

  std::string scientific(1, digits[0]);
  if (n > 1) scientific.append(1, '.').append(digits, 1);
  std::snprintf(buf, sizeof buf, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
  scientific += buf;

  std::string fixed;
  if (exponent >= n - 1) {
    std::snprintf(buf, sizeof buf, "%.0f", static_cast<double>(a));
    fixed = buf;
  } else if (exponent >= 0) {
    fixed = digits.substr(0, static_cast<size_t>(exponent) + 1) + "." +
            digits.substr(static_cast<size_t>(exponent) + 1);
  } else {
    fixed = "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
  }
  out += fixed.size() <= scientific.size() ? fixed : scientific;
}

template <class Real>
bool readDecimalImpl(std::string_view text, Real& out) {
  std::string_view rest = text;
  const bool negative = !rest.empty() && rest.front() == '-';
  if (negative) rest.remove_prefix(1);
  auto lower = [](std::string_view s) {
    std::string l(s);
    for (char& c : l)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return l;
  };
  const std::string word = lower(rest);
  if (word == "inf" || word == "infinity") {
    out = negative ? -std::numeric_limits<Real>::infinity() : std::numeric_limits<Real>::infinity();
    return true;
  }
  if (word == "nan") {
    out = std::numeric_limits<Real>::quiet_NaN();
    return true;
  }
  size_t i = 0;
  bool nonZero = false;
  auto digits = [&] {
    size_t start = i;
    for (; i < rest.size() && rest[i] >= '0' && rest[i] <= '9'; ++i)
      if (rest[i] != '0') nonZero = true;
    return i - start;
  };
  size_t count = digits();
  if (i < rest.size() && rest[i] == '.') {
    ++i;
    count += digits();
  }
  if (count == 0) return false;
  if (i < rest.size() && (rest[i] == 'e' || rest[i] == 'E')) {
    ++i;
    if (i < rest.size() && (rest[i] == '+' || rest[i] == '-')) ++i;
    const bool mantissaNonZero = nonZero;
    if (digits() == 0) return false;
    nonZero = mantissaNonZero;
  }
  if (i != rest.size()) return false;
  const std::string copy(text);
  const Real v = readBack<Real>(copy.c_str());
  if (std::isinf(v) || (v == 0 && nonZero)) return false;
  out = v;
  return true;
}

}  // namespace

bool readDecimal(std::string_view text, double& out) {
  return readDecimalImpl(text, out);
}

bool readDecimal(std::string_view text, float& out) {
  return readDecimalImpl(text, out);
}

void appendShortest(std::string& out, float v) {
  appendShortestImpl(out, v);
}

void appendShortest(std::string& out, double v) {
  appendShortestImpl(out, v);
}

}  // namespace eng
