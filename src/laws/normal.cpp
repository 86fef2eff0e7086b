// Abramowitz & Stegun 26.2.17 (CNORM) and 26.2.23 (ZNORM), evaluated in the fixed
// operation order the program's printed digits depend on.
#include "laws/normal.h"

#include <cmath>
#include <limits>

namespace endow {

namespace {
// A&S 26.2.17
constexpr double kP = 0.2316419;
constexpr double kC0 = 0.3989422804;
constexpr double kB1 = 0.31938153;
constexpr double kB2 = -0.356563782;
constexpr double kB3 = 1.781477937;
constexpr double kB4 = -1.821255978;
constexpr double kB5 = 1.330274429;
// A&S 26.2.23
constexpr double kA0 = 2.515517;
constexpr double kA1 = 0.802853;
constexpr double kA2 = 0.010328;
constexpr double kD1 = 1.432788;
constexpr double kD2 = 0.189269;
constexpr double kD3 = 0.001308;
// Below this tail probability Q*Q leaves the normal range of doubles.
constexpr double kTinyTail = 1e-150;
}  // namespace

double CNORM(double Z) {
  const double t = 1.0 / (1.0 + kP * std::fabs(Z));
  double s = kB5;
  s = kB4 + t * s;
  s = kB3 + t * s;
  s = kB2 + t * s;
  s = kB1 + t * s;
  s = t * s;
  const double g = kC0 * std::exp(-Z * Z * 0.5);
  double r = 1.0 - g * s;
  if (Z < 0.0) r = 1.0 - r;
  return r;
}

double ZNORM(double P) {
  // The formula divides by zero at both ends; answer with the limits instead.
  if (!(P > 0.0)) return -std::numeric_limits<double>::infinity();
  if (!(P < 1.0)) return std::numeric_limits<double>::infinity();
  double Q = 1.0 - P;
  if (P < 0.5) Q = P;
  // For a tail probability this small Q*Q underflows and 1/(Q*Q) overflows; the same
  // logarithm is then taken as -2 ln Q. Above the threshold the formula is kept as it is.
  const double t =
      Q < kTinyTail ? std::sqrt(-2.0 * std::log(Q)) : std::sqrt(std::log(1.0 / (Q * Q)));
  const double n = (kA2 * t + kA1) * t + kA0;
  const double m = kD2 * t * t + kD3 * std::pow(t, 3.0) + kD1 * t + 1.0;
  double z = t - n / m;
  if (P < 0.5) z = -z;
  return z;
}

}  // namespace endow
