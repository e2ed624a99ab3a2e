#include "engine/portable_math.h"

#include <cmath>

namespace eng::portable {
namespace {

constexpr double kPi = 3.141592653589793116;             // pi rounded to double
constexpr double kHalfPi = 1.570796326794896558;         // pi / 2
constexpr double kQuarterPi = 0.7853981633974482790;     // pi / 4
constexpr double kSixthPi = 0.5235987755982988731;       // pi / 6
constexpr double kTanTwelfthPi = 0.2679491924311227075;  // tan(pi / 12) = 2 - sqrt(3)

// atan(t) for 0 <= t <= 1.
double atanUnit(double t) {
  double offset = 0;
  // Above tan(pi/12), turn the angle back by pi/6: atan(t) = pi/6 + atan((t*sqrt3 - 1)/(sqrt3 +
  // t)), which leaves |t| <= tan(pi/12) for the series.
  if (t > kTanTwelfthPi) {
    const double sqrt3 = std::sqrt(3.0);
    t = (t * sqrt3 - 1.0) / (sqrt3 + t);
    offset = kSixthPi;
  }
  // t - t^3/3 + t^5/5 - ...: with t^2 <= 0.072 the terms after the 17th are below 1e-19 of t.
  const double t2 = t * t;
  double sum = 0;
  for (int k = 16; k >= 0; --k) sum = 1.0 / (2 * k + 1) - t2 * sum;
  return offset + t * sum;
}

}  // namespace

double atan2(double y, double x) {
  if (std::isnan(x) || std::isnan(y)) return x + y;
  const bool negativeY = std::signbit(y), negativeX = std::signbit(x);
  double angle;
  if (y == 0) {
    angle = negativeX ? kPi : 0.0;
  } else if (x == 0) {
    angle = kHalfPi;
  } else if (std::isinf(x) && std::isinf(y)) {
    angle = negativeX ? 3 * kQuarterPi : kQuarterPi;
  } else if (std::isinf(x)) {
    angle = negativeX ? kPi : 0.0;
  } else if (std::isinf(y)) {
    angle = kHalfPi;
  } else {
    const double ay = std::fabs(y), ax = std::fabs(x);
    angle = ay <= ax ? atanUnit(ay / ax) : kHalfPi - atanUnit(ax / ay);
    if (negativeX) angle = kPi - angle;
  }
  return negativeY ? -angle : angle;
}

float atan2(float y, float x) {
  return static_cast<float>(atan2(static_cast<double>(y), static_cast<double>(x)));
}

}  // namespace eng::portable
