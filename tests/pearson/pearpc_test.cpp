// Pearson percentiles of known moment sets, and the failure reports.
#include "pearson/pearson.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "pearson/pearcf.h"

namespace endow {
namespace {

constexpr double kLevel = 0.05000000074505806;  // 0.05f

// Values given to so many decimals are checked to the rounding of that last decimal.
void expect_rounds_to(double x, double shown, double half_unit) {
  EXPECT_LE(std::fabs(x - shown), half_unit) << x << " vs " << shown;
}

// A failure gives NaN at every level and as the mode, never numbers that read as a result;
// a constant gives its value everywhere with status 0. The levels are written either way.
void expect_levels_and_values(const PearsonPercentiles& o, int ierr, double value) {
  EXPECT_EQ(o.IERR, ierr);
  const auto same = [](double x, double want) {
    return std::isnan(want) ? std::isnan(x) : x == want;
  };
  EXPECT_TRUE(same(o.XMODE, value)) << o.XMODE;
  double pv = kLevel;
  for (int l = 0; l < 19; ++l) {
    EXPECT_EQ(o.PLEV[l], pv) << l;
    EXPECT_TRUE(same(o.XPCT[l], value)) << l << ": " << o.XPCT[l];
    pv = pv + kLevel;
  }
}

void expect_failure_report(const PearsonPercentiles& o) {
  expect_levels_and_values(o, 1, std::numeric_limits<double>::quiet_NaN());
}

TEST(Pearpc, LevelsAreRunningSumsOfTheSinglePrecisionStep) {
  PearsonPercentiles o;
  PEARPC(100.0, 25.0, 0.0, 1875.0, o);
  EXPECT_EQ(kLevel, static_cast<double>(0.05f));
  EXPECT_EQ(o.PLEV[0], kLevel);
  double pv = 0.0;
  for (int l = 0; l < 19; ++l) {
    pv = pv + kLevel;
    EXPECT_EQ(o.PLEV[l], pv) << l;
  }
  EXPECT_NEAR(o.PLEV[18] - 0.95, 1.4e-8, 0.05e-8);
}

TEST(Pearpc, NormalMoments) {
  PearsonPercentiles o;
  PEARPC(100.0, 25.0, 0.0, 1875.0, o);
  EXPECT_EQ(o.IERR, 0);
  EXPECT_EQ(o.TYPNAM, "NORMAL    ");
  EXPECT_EQ(o.BETA1, 0.0);
  EXPECT_EQ(o.BETA2, 3.0);
  EXPECT_EQ(o.XMODE, 100.0);
  expect_rounds_to(o.XPCT[0], 91.77, 0.005);
  EXPECT_NEAR(o.XPCT[9], 100.0, 1e-6);  // PLEV(10) is 0.5 + 7.5e-9
  expect_rounds_to(o.XPCT[18], 108.23, 0.005);
  for (int l = 1; l < 19; ++l) EXPECT_GT(o.XPCT[l], o.XPCT[l - 1]) << l;
  // Nearly symmetric about 100: the levels drift upward by up to 1.4e-8.
  for (int l = 0; l < 9; ++l) EXPECT_NEAR(o.XPCT[l] + o.XPCT[18 - l], 200.0, 2e-6) << l;
}

TEST(Pearpc, ExponentialMomentsStartAtTheLowerEnd) {
  PearsonPercentiles o;
  PEARPC(1.0, 1.0, 2.0, 9.0, o);
  EXPECT_EQ(o.IERR, 0);
  EXPECT_EQ(o.TYPNAM, "EXPONENTL ");
  EXPECT_EQ(o.XMODE, 0.0);
  expect_rounds_to(o.XPCT[9], 0.693, 0.0005);
  expect_rounds_to(o.XPCT[18], 2.996, 0.0005);
  EXPECT_GT(o.XPCT[0], 1.0 - 0.99999999);  // inside the support
}

TEST(Pearpc, GammaFourMoments) {
  PearsonPercentiles o;
  PEARPC(4.0, 4.0, 8.0, 72.0, o);
  EXPECT_EQ(o.IERR, 0);
  EXPECT_EQ(o.TYPNAM, "TYPE III  ");
  EXPECT_EQ(o.BETA1, 1.0);
  EXPECT_EQ(o.BETA2, 4.5);
  EXPECT_EQ(o.XMODE, 3.0);
  expect_rounds_to(o.XPCT[0], 1.366, 0.0005);
  expect_rounds_to(o.XPCT[9], 3.672, 0.0005);
  expect_rounds_to(o.XPCT[18], 7.754, 0.0005);
}

TEST(Pearpc, StronglySkewedCurveWithItsModeBelowTheSupport) {
  // Lognormal moments, mean 1 and coefficient of variation 2: a J-shaped type VI curve
  // whose mode lies below the lower end of its support, so the tabulation starts there.
  const double xm = 1.0;
  const double xv = 4.0;
  const double x3 = 112.0;
  const double x4 = 15152.0;
  PearsonPercentiles o;
  PEARPC(xm, xv, x3, x4, o);
  EXPECT_EQ(o.IERR, 0);
  EXPECT_EQ(o.TYPNAM, "TYPE VI   ");
  EXPECT_EQ(o.BETA1, 196.0);
  EXPECT_EQ(o.BETA2, 947.0);
  const PearsonFit fit = PEARCF(xv, x3, x4);
  const double lower = xm + fit.ZLO * 2.0;
  EXPECT_DOUBLE_EQ(o.XMODE, xm - fit.B1 * 2.0);
  EXPECT_LT(o.XMODE, 0.0);
  EXPECT_LT(o.XMODE, lower);
  EXPECT_GT(o.XPCT[0], lower);
  for (int l = 1; l < 19; ++l) EXPECT_GT(o.XPCT[l], o.XPCT[l - 1]) << l;
  // Most of the mass sits next to the lower end: the median is below the mean.
  EXPECT_LT(o.XPCT[9], xm);
}

TEST(Pearpc, DegenerateMomentsLeaveTheTypeNameAsItWas) {
  PearsonPercentiles o;
  PEARPC(4.0, 4.0, 8.0, 72.0, o);  // a successful call first
  ASSERT_EQ(o.IERR, 0);
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // value: what every level and the mode show; NaN for a failure (status 1).
  struct Case {
    double xm, xv, x3, x4, value;
  };
  const Case cases[] = {
      // Without spread: the mean at every level.
      {5.0, 0.0, 0.0, 0.0, 5.0},
      {0.0, 0.0, 0.0, 0.0, 0.0},
      {1e9, 1e-1, 0.0, 3e-2, 1e9},           // spread below the relative 1e-16
      {1.0, -0.9e-16, 0.0, 0.0, 1.0},         // a variance a hair below zero
      {-3.0, 0.0, 0.0, 0.0, -3.0},
      {1.0, 1.0, 0.0, -3.0, 1.0},             // the fourth moment fails the spread test
      // Failures.
      {1.0, -1.0, 0.0, 3.0, nan},             // a negative variance
      {1.0, -1.1e-16, 0.0, 0.0, nan},         // just beyond the rounding allowance
      {nan, 1.0, 0.0, 3.0, nan},
      {inf, 1.0, 0.0, 3.0, nan},
      {inf, 0.0, 0.0, 0.0, nan},
      {0.0, nan, 0.0, 3.0, nan},
      {1.0, inf, 0.0, 0.0, nan},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.xm << " " << c.xv << " " << c.x4);
    PEARPC(c.xm, c.xv, c.x3, c.x4, o);
    expect_levels_and_values(o, std::isnan(c.value) ? 1 : 0, c.value);
    EXPECT_EQ(o.TYPNAM, "TYPE III  ");
    EXPECT_EQ(o.BETA1, 0.0);
    EXPECT_EQ(o.BETA2, 0.0);
  }
}

TEST(Pearpc, NoCurveReportsTheTypeAsClassified) {
  struct Case {
    double xv, x3, x4;
    const char* name;
    double beta1, beta2;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {1.0, 0.0, 0.9, "IMPOSSIBLE", 0.0, 0.9},  // BETA2 < 1
      {1.0, 0.0, 1.0, "NOT PEARSN", 0.0, 1.0},  // two-point law
      {1.0, 1.0, 3.0, "TYPE I    ", 1.0, 3.0},  // DENOM exactly 0
      {1.0, 0.0, 1.8, "UNIFORM   ", 0.0, 1.8},  // DENOM exactly 0 as well
      // Coefficients that are not numbers: the table is not ascending and the search finds
      // no interval; reported as a failure, never read outside the grid.
      {1.0, 0.0, inf, "TYPE VII  ", 0.0, inf},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PearsonPercentiles o;
    o.XMODE = 7.0;
    o.XPCT.fill(7.0);
    PEARPC(2.0, c.xv, c.x3, c.x4, o);
    expect_failure_report(o);
    EXPECT_EQ(o.TYPNAM, c.name);
    EXPECT_EQ(o.BETA1, c.beta1);
    EXPECT_EQ(o.BETA2, c.beta2);
  }
}

TEST(Pearpc, UniformMomentsJustOffTheDenomZeroGiveTheUniformQuantiles) {
  // Uniform on [-1, 1]: variance 1/3, fourth moment 1/5; BETA2 rounds to just above 1.8, so
  // DENOM is tiny but not 0 and the huge coefficients still describe the flat curve.
  PearsonPercentiles o;
  PEARPC(0.0, 1.0 / 3.0, 0.0, 1.0 / 5.0, o);
  ASSERT_NE(o.BETA2, 1.8);
  EXPECT_EQ(o.IERR, 0);
  EXPECT_EQ(o.TYPNAM, "UNIFORM   ");
  for (int l = 0; l < 19; ++l) EXPECT_NEAR(o.XPCT[l], 2.0 * o.PLEV[l] - 1.0, 1e-7) << l;
}

}  // namespace
}  // namespace endow
