// Comparison of values that agree up to rounding.
#pragma once

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "moments/moments.h"
#include "support/compare.h"

namespace endow::testing {

// Compares with ==, so one differing last bit fails, a NaN never matches, and 0.0 equals -0.0.
inline void ExpectMomentsEq(const MOMENTS& a, const MOMENTS& b) {
  EXPECT_EQ(a.MEAN, b.MEAN);
  EXPECT_EQ(a.VAR, b.VAR);
  EXPECT_EQ(a.MU3, b.MU3);
  EXPECT_EQ(a.MU4, b.MU4);
}

// The bound n applies to each moment separately, and a failed check does not stop the later ones.
inline void ExpectMomentsWithinUlps(const MOMENTS& a, const MOMENTS& b, double n = 4) {
  EXPECT_TRUE(WithinUlps(a.MEAN, b.MEAN, n));
  EXPECT_TRUE(WithinUlps(a.VAR, b.VAR, n));
  EXPECT_TRUE(WithinUlps(a.MU3, b.MU3, n));
  EXPECT_TRUE(WithinUlps(a.MU4, b.MU4, n));
}

}  // namespace endow::testing
