// Coefficients, support and curve of the Pearson fit, against closed forms of the named
// curves: the support of a beta law is its interval, of a gamma law its threshold.
#include "pearson/pearcf.h"

#include <gtest/gtest.h>

#include <cmath>

namespace endow {
namespace {

constexpr double RSHRNK = 0.99999999;

// -EN/ED at z, the slope of ln f.
double slope(const PearsonCurve& c, double z) {
  double en = 0.0;
  double ed = 0.0;
  PEARDE(c, z, en, ed);
  return -en / ed;
}

TEST(Pearcf, NormalMomentsGiveTheLinearSlopeOnTenSdEachSide) {
  const PearsonFit f = PEARCF(25.0, 0.0, 1875.0);
  EXPECT_EQ(f.TYPNAM, "NORMAL    ");
  EXPECT_EQ(f.BETA1, 0.0);
  EXPECT_EQ(f.BETA2, 3.0);
  EXPECT_EQ(f.B0, 1.0);
  EXPECT_EQ(f.B1, 0.0);
  EXPECT_EQ(f.B2, 0.0);
  EXPECT_EQ(f.ZLO, -10.0);
  EXPECT_EQ(f.ZHI, 10.0);
  ASSERT_TRUE(f.CURVE.has_value());
  for (double z : {-3.5, 0.0, 1.25}) {
    double en = 0.0;
    double ed = 0.0;
    PEARDE(*f.CURVE, z, en, ed);
    EXPECT_EQ(en, z);
    EXPECT_EQ(ed, 1.0);
  }
}

TEST(Pearcf, ExponentialMomentsCancelTheFactorAtTheMode) {
  const PearsonFit f = PEARCF(1.0, 2.0, 9.0);
  EXPECT_EQ(f.TYPNAM, "EXPONENTL ");
  EXPECT_EQ(f.B0, 1.0);
  EXPECT_EQ(f.B1, 1.0);
  EXPECT_EQ(f.B2, 0.0);
  EXPECT_EQ(f.ZLO, -RSHRNK);
  EXPECT_EQ(f.ZHI, 10.0);
  ASSERT_TRUE(f.CURVE.has_value());
  for (double z : {-0.999, 0.0, 7.0}) {
    double en = 0.0;
    double ed = 0.0;
    PEARDE(*f.CURVE, z, en, ed);
    EXPECT_EQ(en, 1.0);
    EXPECT_EQ(ed, 1.0);
  }
}

TEST(Pearcf, SymmetricTypeTwoIsBoundedByBothRoots) {
  const PearsonFit f = PEARCF(1.0, 0.0, 2.5);
  EXPECT_EQ(f.TYPNAM, "TYPE II   ");
  EXPECT_DOUBLE_EQ(f.DENOM, 7.0);
  EXPECT_DOUBLE_EQ(f.B0, 10.0 / 7.0);
  EXPECT_EQ(f.B1, 0.0);
  EXPECT_DOUBLE_EQ(f.B2, -1.0 / 7.0);
  EXPECT_DOUBLE_EQ(f.ZLO, -std::sqrt(10.0) * RSHRNK);
  EXPECT_DOUBLE_EQ(f.ZHI, std::sqrt(10.0) * RSHRNK);
  ASSERT_TRUE(f.CURVE.has_value());
  // d ln f/dz = -z / (10/7 - z^2/7) = -7z / (10 - z^2).
  EXPECT_DOUBLE_EQ(slope(*f.CURVE, 2.0), -14.0 / 6.0);
}

TEST(Pearcf, UnboundedTypesKeepTenSdEachSide) {
  const PearsonFit vii = PEARCF(1.25, 0.0, 6.25);  // Student t, 10 degrees of freedom
  EXPECT_EQ(vii.TYPNAM, "TYPE VII  ");
  EXPECT_EQ(vii.ZLO, -10.0);
  EXPECT_EQ(vii.ZHI, 10.0);
  const PearsonFit iv = PEARCF(1.0, 1.0, 5.0);
  EXPECT_EQ(iv.TYPNAM, "TYPE IV   ");
  EXPECT_EQ(iv.ZLO, -10.0);
  EXPECT_EQ(iv.ZHI, 10.0);
  EXPECT_TRUE(iv.CURVE.has_value());
}

TEST(Pearcf, BetaMomentsGiveTheUnitIntervalStandardized) {
  // Beta(2, 5): mean 2/7, variance 10/392; the support ends are its interval [0, 1].
  const double a = 2.0;
  const double b = 5.0;
  const double m = a / (a + b);
  const double v = a * b / ((a + b) * (a + b) * (a + b + 1.0));
  const double sd = std::sqrt(v);
  const double skew = 2.0 * (b - a) * std::sqrt(a + b + 1.0) / ((a + b + 2.0) * std::sqrt(a * b));
  const double exkurt = 6.0 * ((a - b) * (a - b) * (a + b + 1.0) - a * b * (a + b + 2.0)) /
                        (a * b * (a + b + 2.0) * (a + b + 3.0));
  const PearsonFit f = PEARCF(v, skew * v * sd, (exkurt + 3.0) * v * v);
  EXPECT_EQ(f.TYPNAM, "TYPE I    ");
  EXPECT_NEAR(f.ZLO, (0.0 - m) / sd * RSHRNK, 1e-12);
  EXPECT_NEAR(f.ZHI, (1.0 - m) / sd * RSHRNK, 1e-12);
  // Mode of Beta(2, 5) at (a - 1)/(a + b - 2) = 0.2.
  EXPECT_NEAR(-f.B1, (0.2 - m) / sd, 1e-12);
}

TEST(Pearcf, GammaThresholdSurvivesACoefficientB2OfRoundingNoise) {
  // Gamma moments put BETA2 on the type III line, so B2 = 0 up to rounding; at these scales
  // it comes out near 1e-16 and the denominator is quadratic. The threshold root near
  // -B0/B1 must still be found, at -sqrt(shape) SD (exponential: -1 SD).
  struct Case {
    double shape;
    double scale;
  };
  const Case cases[] = {{2.5, 2.0}, {2.5, 0.1}, {1.0, 0.1}, {1.0, 0.3}, {9.0, 0.1}, {4.0, 0.1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "shape " << c.shape << " scale " << c.scale);
    const double s2 = c.scale * c.scale;
    const double mu3 = 2.0 * c.shape * s2 * c.scale;
    const double mu4 = 3.0 * c.shape * (c.shape + 2.0) * s2 * s2;
    const PearsonFit f = PEARCF(c.shape * s2, mu3, mu4);
    EXPECT_GT(f.ITYPE, 0);
    EXPECT_NEAR(f.ZLO, -std::sqrt(c.shape) * RSHRNK, 1e-14);
    EXPECT_EQ(f.ZHI, 10.0);
  }
}

TEST(Pearcf, StronglySkewedTypeSixHasItsModeBelowTheSupport) {
  // Lognormal moments with coefficient of variation 2 (mean 1): skewness 14, kurtosis 947.
  const PearsonFit f = PEARCF(4.0, 112.0, 15152.0);
  EXPECT_EQ(f.TYPNAM, "TYPE VI   ");
  EXPECT_EQ(f.ZHI, 10.0);
  EXPECT_LT(-f.B1, f.ZLO);
  // ZLO is a root of B0 + B1 z + B2 z^2 pulled toward the mean.
  const double r = f.ZLO / RSHRNK;
  EXPECT_NEAR((f.B2 * r + f.B1) * r + f.B0, 0.0, 1e-14);
}

TEST(Pearcf, NoCurveForImpossibleMomentsOrAVanishingDenominator) {
  const PearsonFit imp = PEARCF(1.0, 0.0, 0.9);
  EXPECT_EQ(imp.TYPNAM, "IMPOSSIBLE");
  EXPECT_EQ(imp.ITYPE, -1);
  EXPECT_DOUBLE_EQ(imp.BETA2, 0.9);
  EXPECT_DOUBLE_EQ(imp.B0, -0.4);
  EXPECT_FALSE(imp.CURVE.has_value());

  // BETA1 = 1, BETA2 = 3: DENOM is exactly 0, named type I by the DENOM test; the
  // coefficients would be divisions by zero, so none are formed.
  const PearsonFit zero = PEARCF(1.0, 1.0, 3.0);
  EXPECT_EQ(zero.TYPNAM, "TYPE I    ");
  EXPECT_EQ(zero.ITYPE, 1);
  EXPECT_EQ(zero.DENOM, 0.0);
  EXPECT_EQ(zero.BETA1, 1.0);
  EXPECT_EQ(zero.BETA2, 3.0);
  EXPECT_EQ(zero.B0, 0.0);
  EXPECT_EQ(zero.B1, 0.0);
  EXPECT_EQ(zero.B2, 0.0);
  EXPECT_FALSE(zero.CURVE.has_value());
}

}  // namespace
}  // namespace endow
