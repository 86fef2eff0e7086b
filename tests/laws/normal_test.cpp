// The normal approximations against the exact normal law. The reference values of the exact
// law come from std::erfc (distribution function) and from published quantiles; what is
// checked is the size of each approximation's own deviation, since later printed digits
// depend on it.
#include "laws/normal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace endow {
namespace {

double exact_cdf(double z) { return 0.5 * std::erfc(-z / std::sqrt(2.0)); }

struct QuantileCase {
  double p;
  double exact;          // exact standard normal quantile
  double excess_low;     // |ZNORM(p)| - |exact| lies in [excess_low, excess_high]
  double excess_high;
};

TEST(Znorm, DeviatesExceedTheExactOnesByTheApproximationError) {
  const QuantileCase cases[] = {
      {0.05, -1.6448536269514722, 3.5e-4, 3.7e-4},
      {0.95, 1.6448536269514722, 3.5e-4, 3.7e-4},
      {0.005, -2.5758293035489004, 4.0e-4, 4.2e-4},
      {0.995, 2.5758293035489004, 4.0e-4, 4.2e-4},
      {0.1, -1.2815515655446004, 1.7e-4, 1.9e-4},
  };
  for (const auto& c : cases) {
    const double z = ZNORM(c.p);
    EXPECT_EQ(std::signbit(z), std::signbit(c.exact)) << c.p;
    const double excess = std::fabs(z) - std::fabs(c.exact);
    EXPECT_GE(excess, c.excess_low) << c.p;
    EXPECT_LE(excess, c.excess_high) << c.p;
  }
}

TEST(Znorm, UpperLevelsUseTheRoundedComplement) {
  // 0.95 takes the upper path with Q = 1 - 0.95, which is not the double 0.05.
  EXPECT_EQ(ZNORM(0.95), -ZNORM(1.0 - 0.95));
  EXPECT_NE(ZNORM(0.95), -ZNORM(0.05));
  EXPECT_NEAR(ZNORM(0.95), -ZNORM(0.05), 1e-14);
}

TEST(Znorm, HalfTakesTheUpperPathUnnegated) {
  const double z = ZNORM(0.5);
  EXPECT_LT(z, -1.00e-7);
  EXPECT_GT(z, -1.02e-7);
}

TEST(Znorm, TinyTailsStayFinite) {
  // Q*Q underflows for these levels; the deviates stay finite, ordered and close to the
  // exact quantiles (computed with 50-digit arithmetic).
  struct Case {
    double p, exact;
  };
  const Case cases[] = {{1e-300, -37.0470963}, {1e-200, -30.2055942}, {1e-160, -26.9888083}};
  double previous = -INFINITY;
  for (const auto& c : cases) {
    const double z = ZNORM(c.p);
    EXPECT_NEAR(z, c.exact, 0.02) << c.p;
    EXPECT_GT(z, previous) << c.p;
    previous = z;
  }
  EXPECT_TRUE(std::isfinite(ZNORM(4.9e-324)));
}

TEST(Znorm, EndsGiveInfinitiesWithoutDividing) {
  EXPECT_EQ(ZNORM(0.0), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(ZNORM(-1.0), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(ZNORM(1.0), std::numeric_limits<double>::infinity());
  EXPECT_EQ(ZNORM(2.0), std::numeric_limits<double>::infinity());
}

TEST(Cnorm, DeviationsFromTheExactLaw) {
  struct Case {
    double z, low, high;  // CNORM(z) - exact lies in [low, high]
  };
  const Case cases[] = {
      {0.0, 5.2e-10, 5.4e-10},
      {1.96, 6.9e-8, 7.1e-8},
      {-1.0, 5.5e-9, 5.7e-9},
  };
  for (const auto& c : cases) {
    const double d = CNORM(c.z) - exact_cdf(c.z);
    EXPECT_GE(d, c.low) << c.z;
    EXPECT_LE(d, c.high) << c.z;
  }
}

TEST(Cnorm, ReflectionHoldsUpToRounding) {
  for (double z : {0.1, 0.5, 1.0, 1.645, 2.5, 4.0, 7.0}) {
    EXPECT_NEAR(CNORM(-z), 1.0 - CNORM(z), 4e-16) << z;
  }
}

TEST(Cnorm, FarTailsAreExactlyZeroAndOne) {
  EXPECT_EQ(CNORM(-10.0), 0.0);
  EXPECT_EQ(CNORM(-8.3), 0.0);
  EXPECT_GT(CNORM(-8.25), 0.0);
  EXPECT_EQ(CNORM(8.3), 1.0);
  EXPECT_LT(CNORM(8.25), 1.0);
}

}  // namespace
}  // namespace endow
