// Comparison of values that agree up to rounding.
#pragma once

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "moments/moments.h"

namespace endow::testing {

// Whether a and b agree to n units of the last place of the larger.
inline ::testing::AssertionResult WithinUlps(double a, double b, double n = 4) {
  const double scale = std::fmax(std::fabs(a), std::fabs(b));
  if (std::fabs(a - b) <= n * DBL_EPSILON * scale) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << ::testing::PrintToString(a) << " and " << ::testing::PrintToString(b) << " differ by "
         << std::fabs(a - b) / (DBL_EPSILON * scale) << " ulps";
}

inline void ExpectMomentsEq(const MOMENTS& a, const MOMENTS& b) {
  EXPECT_EQ(a.MEAN, b.MEAN);
  EXPECT_EQ(a.VAR, b.VAR);
  EXPECT_EQ(a.MU3, b.MU3);
  EXPECT_EQ(a.MU4, b.MU4);
}

inline void ExpectMomentsWithinUlps(const MOMENTS& a, const MOMENTS& b, double n = 4) {
  EXPECT_TRUE(WithinUlps(a.MEAN, b.MEAN, n));
  EXPECT_TRUE(WithinUlps(a.VAR, b.VAR, n));
  EXPECT_TRUE(WithinUlps(a.MU3, b.MU3, n));
  EXPECT_TRUE(WithinUlps(a.MU4, b.MU4, n));
}

}  // namespace endow::testing
