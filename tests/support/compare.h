// Comparison helpers for values quoted to a few significant digits or related exactly.
#pragma once

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace endow::testing {

// Whether `actual` rounds to `quoted`, a value written with `digits` significant digits.
inline ::testing::AssertionResult RoundsTo(double actual, double quoted, int digits = 3) {
  const double unit = std::pow(10.0, std::floor(std::log10(std::fabs(quoted))) - digits + 1);
  if (std::fabs(actual - quoted) <= 0.5 * unit * (1.0 + 1e-9)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << ::testing::PrintToString(actual) << " does not round to "
                                       << quoted << " (" << digits << " digits)";
}

// Whether a and b agree to n units of the last place of the larger.
inline ::testing::AssertionResult WithinUlps(double a, double b, double n = 4) {
  const double scale = std::fmax(std::fabs(a), std::fabs(b));
  if (std::fabs(a - b) <= n * DBL_EPSILON * scale) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << ::testing::PrintToString(a) << " and " << ::testing::PrintToString(b) << " differ by "
         << std::fabs(a - b) / (DBL_EPSILON * scale) << " ulps";
}

}  // namespace endow::testing
