// Shape statistics and the product, mixture and sum rules.
#include "moments/moments.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ulps.h"

namespace endow {
namespace {

using testing::ExpectMomentsEq;
using testing::ExpectMomentsWithinUlps;
using testing::WithinUlps;

// Closed-form moments of exp(mu + sigma Z), Z standard normal.
MOMENTS lognormal(double mu, double sigma) {
  const double V = std::expm1(sigma * sigma);
  const double W = std::exp(mu + sigma * sigma / 2.0);
  return MOMENTS{W, W * W * V, W * W * W * (V * V * V + 3.0 * V * V),
                 W * W * W * W * V * V * (V * V * V * V + 6 * V * V * V + 15 * V * V + 16 * V + 3)};
}

TEST(Shape, QuotedCases) {
  struct Case {
    MOMENTS x;
    double cvar, skew, kurt;
  };
  const Case cases[] = {
      {{5, 0, 0, 0}, 0, 0, 0},
      {{-2, 4, 0, 48}, 0, 0, 3},  // mean not positive: no coefficient of variation
      {{10, 4, 8, 48}, 0.2, 1, 3},
      {{0, 4, -8, 48}, 0, -1, 3},
      {{3, 0, 5, 7}, 0, 0, 0},  // no variance: nothing is divided
  };
  for (const auto& c : cases) {
    const Shape s = SHAPE(c.x);
    EXPECT_EQ(s.CVAR, c.cvar) << c.x.MEAN;
    EXPECT_EQ(s.SKEW, c.skew) << c.x.MEAN;
    EXPECT_EQ(s.KURT, c.kurt) << c.x.MEAN;
  }
}

TEST(Prodmo, IndependentLawsInExactArithmetic) {
  // Means 2 and 3, variances 1 and 4, no skewness, fourth moments 3 and 48: every
  // intermediate is an integer, so the result is exact.
  const MOMENTS z = PRODMO(MOMENTS{2, 1, 0, 3}, MOMENTS{3, 4, 0, 48});
  EXPECT_EQ(z.MEAN, 6.0);
  EXPECT_EQ(z.VAR, 4.0 * 4.0 + 9.0 * 1.0 + 1.0 * 4.0);
  EXPECT_EQ(z.MU3, 6.0 * 2.0 * 3.0 * 1.0 * 4.0);
  // Through the raw fourth moments 43 and 345 as well as through the central ones:
  // 16*48 + 81*3 + 3*48 + 6*4*9*1*4 + 6*4*1*48 + 6*9*4*3.
  EXPECT_EQ(z.MU4, 43.0 * 345.0 - 6.0 * 36.0 * 29.0 - 4.0 * 6.0 * 144.0 - 1296.0);
  EXPECT_EQ(z.MU4, 3819.0);
}

TEST(Prodmo, SkewedFactorsInExactArithmetic) {
  // X = (1, 2, 3, 20), Y = (2, 1, -1, 5): raw fourth moments RX = 6*2 + 4*3 + 1 + 20 = 45,
  // RY = 6*4 + 4*2*(-1) + 16 + 5 = 37; every term of the central identity is an integer.
  const MOMENTS z = PRODMO(MOMENTS{1, 2, 3, 20}, MOMENTS{2, 1, -1, 5});
  EXPECT_EQ(z.MEAN, 2.0);
  EXPECT_EQ(z.VAR, 1.0 * 1.0 + 4.0 * 2.0 + 2.0 * 1.0);                                // 11
  EXPECT_EQ(z.MU3, (4.0 + 3.0) * 3.0 * 2.0 + (1.0 + 6.0) * -1.0 * 1.0 + 24.0 - 3.0);  // 56
  EXPECT_EQ(z.MU4, 45.0 * 37.0 - 6.0 * 4.0 * 11.0 - 4.0 * 2.0 * 56.0 - 16.0);  // 937
}

TEST(Prodmo, ProductOfLognormalsIsLognormal) {
  // exp(a + b Z1) exp(c + d Z2) = exp(a + c + sqrt(b^2 + d^2) Z).
  const MOMENTS z = PRODMO(lognormal(0.2, 0.4), lognormal(-0.5, 0.3));
  const MOMENTS exact = lognormal(-0.3, 0.5);
  EXPECT_NEAR(z.MEAN, exact.MEAN, 1e-14 * exact.MEAN);
  EXPECT_NEAR(z.VAR, exact.VAR, 1e-13 * exact.VAR);
  EXPECT_NEAR(z.MU3, exact.MU3, 1e-12 * exact.MU3);
  EXPECT_NEAR(z.MU4, exact.MU4, 1e-11 * exact.MU4);
}

TEST(Prodmo, ConstantFactorScales) {
  // Every moment is a few roundings of c^k times the moment of x.
  const MOMENTS x{0.7, 0.04, 0.003, 0.005};
  struct Case {
    double c;
    bool constant_first;
  };
  for (const Case k : {Case{1.0, false}, Case{0.01, false}, Case{8.0, true}}) {
    SCOPED_TRACE(k.c);
    const MOMENTS cm{k.c, 0, 0, 0};
    const MOMENTS z = k.constant_first ? PRODMO(cm, x) : PRODMO(x, cm);
    const double c2 = k.c * k.c;
    EXPECT_TRUE(WithinUlps(z.MEAN, k.c * x.MEAN, 1));
    EXPECT_TRUE(WithinUlps(z.VAR, c2 * x.VAR, 4));
    EXPECT_TRUE(WithinUlps(z.MU3, c2 * k.c * x.MU3, 8));
    EXPECT_TRUE(WithinUlps(z.MU4, c2 * c2 * x.MU4, 4));
  }
  ExpectMomentsEq(PRODMO(MOMENTS{2, 1, 0, 3}, MOMENTS{1, 0, 0, 0}), MOMENTS{2, 1, 0, 3});
}

TEST(Prodmo, FourthMomentKeepsItsDigitsForASmallSpread) {
  // Through raw fourth moments, terms of order mean^4 would cancel: for these tight factors
  // nothing of the fourth moment would be left, and the kurtosis would be far from 3.
  const MOMENTS x{1.0, 1e-6, 0.0, 3e-12};
  EXPECT_EQ(PRODMO(x, MOMENTS{1, 0, 0, 0}).MU4, x.MU4);
  // Two tight normal laws: relative spreads 1e-5 and 2e-5, so the product is normal to
  // within 1e-4 in its kurtosis.
  const MOMENTS y{3.0, 9.0 * 4e-10, 0.0, 3.0 * (9.0 * 4e-10) * (9.0 * 4e-10)};
  const MOMENTS xy = PRODMO(MOMENTS{1.0, 1e-10, 0.0, 3e-20}, y);
  EXPECT_NEAR(xy.MU4 / (xy.VAR * xy.VAR), 3.0, 1e-4);
}

TEST(Prodmo, EvaluationOrderFixesTheLastDigits) {
  // Only additions and multiplications, so these bits are the same on every IEEE machine.
  // The fourth moment of a product is ill-conditioned: any other grouping of the same
  // formula changes its last digits, and those reach the printed kurtosis.
  const MOMENTS z = PRODMO(MOMENTS{0.278, 0.00207, 0.000422, 0.000251},
                           MOMENTS{0.259, 0.00362, 0.000119, 0.000676});
  ExpectMomentsEq(z, MOMENTS{0x1.26eb91b3f20a8p-4, 0x1.bed17d03e36edp-12, 0x1.e8d59bd18a00ap-17,
                             0x1.ef101e07f27efp-18});
}

TEST(Uncmo, QuotedCases) {
  const MOMENTS x{10, 0, 0, 0};
  ExpectMomentsEq(UNCMO(x, 0.5), MOMENTS{5, 25, 0, 625});
  const MOMENTS y{3, 2, -1, 20};
  ExpectMomentsEq(UNCMO(y, 1.0), y);
  ExpectMomentsEq(UNCMO(y, 0.0), MOMENTS{0, 0, 0, 0});
}

TEST(Uncmo, MatchesTheMixtureOfRawMoments) {
  // Z = B X: E[Z^k] = p E[X^k]; central moments from raw ones.
  const MOMENTS x{3, 2, -1, 20};
  const double p = 0.3;
  const double r1 = 3, r2 = 9 + 2, r3 = 27 + 3 * 3 * 2 - 1, r4 = 81 + 6 * 9 * 2 + 4 * 3 * -1 + 20;
  const double m = p * r1;
  const double v = p * r2 - m * m;
  const double t = p * r3 - 3 * m * p * r2 + 2 * m * m * m;
  const double q = p * r4 - 4 * m * p * r3 + 6 * m * m * p * r2 - 3 * m * m * m * m;
  const MOMENTS z = UNCMO(x, p);
  EXPECT_TRUE(WithinUlps(z.MEAN, m));
  EXPECT_TRUE(WithinUlps(z.VAR, v, 8));
  EXPECT_TRUE(WithinUlps(z.MU3, t, 32));
  EXPECT_TRUE(WithinUlps(z.MU4, q, 32));
}

TEST(Uncmo, EvaluationOrderFixesTheLastDigits) {
  // As for PRODMO: pure arithmetic in a fixed grouping.
  const MOMENTS z = UNCMO(MOMENTS{0.165, 0.00834, -0.000121, 0.000652}, 0.802);
  ExpectMomentsEq(z, MOMENTS{0x1.0f0307f23cc8ep-3, 0x1.68d6858baf46p-7, 0x1.0bbab7fe95fa3p-13,
                             0x1.4245b634209ep-11});
}

TEST(Summo, AddingZeroOrAConstant) {
  const MOMENTS x{4, 2, -3, 17};
  ExpectMomentsWithinUlps(SUMMO(x, MOMENTS{}), x);
  ExpectMomentsWithinUlps(SUMMO(MOMENTS{}, x), x);
  const MOMENTS shifted = SUMMO(x, MOMENTS{1.5, 0, 0, 0});
  EXPECT_EQ(shifted.MEAN, 5.5);
  EXPECT_EQ(shifted.VAR, x.VAR);
  EXPECT_TRUE(WithinUlps(shifted.MU3, x.MU3));
  EXPECT_TRUE(WithinUlps(shifted.MU4, x.MU4));
}

TEST(Summo, LawWithItselfScalesByTwo) {
  for (const MOMENTS x : {MOMENTS{4, 2, 3, 17}, MOMENTS{0.3, 0.01, -2e-4, 5e-4}}) {
    ExpectMomentsWithinUlps(SUMMO(x, x), MOMENTS{2 * x.MEAN, 4 * x.VAR, 8 * x.MU3, 16 * x.MU4}, 8);
  }
}

TEST(Summo, IncreasingLinearFunctionIsExact) {
  // Y = a X + b with a > 0 is fully dependent on X, and X + Y = (1 + a) X + b.
  const MOMENTS x{2, 0.5, 0.2, 0.9};
  const double a = 3.0, b = -1.0;
  const MOMENTS y{a * x.MEAN + b, a * a * x.VAR, a * a * a * x.MU3, a * a * a * a * x.MU4};
  const double c = 1.0 + a;
  ExpectMomentsWithinUlps(
      SUMMO(x, y), MOMENTS{c * x.MEAN + b, c * c * x.VAR, c * c * c * x.MU3, c * c * c * c * x.MU4},
      8);
}

TEST(Summo, SignedCubeRoots) {
  // Negative third moments add to a negative one; opposite ones cancel.
  const MOMENTS neg = SUMMO(MOMENTS{1, 1, -8, 3}, MOMENTS{1, 1, -27, 3});
  EXPECT_TRUE(WithinUlps(neg.MU3, -125.0, 8));
  const MOMENTS mixed = SUMMO(MOMENTS{1, 1, -8, 3}, MOMENTS{1, 1, 27, 3});
  EXPECT_TRUE(WithinUlps(mixed.MU3, 1.0, 16));
  const MOMENTS zero = SUMMO(MOMENTS{1, 1, -8, 3}, MOMENTS{1, 1, 8, 3});
  EXPECT_EQ(zero.MU3, 0.0);
  // The standard deviations add: 1 + 3, not the root of 1 + 9.
  EXPECT_EQ(SUMMO(MOMENTS{0, 1, 0, 0}, MOMENTS{0, 9, 0, 0}).VAR, 16.0);
}

TEST(Summo, AccumulatesRegionsFromZero) {
  const MOMENTS e{0.4, 0.09, 0.02, 0.05};
  MOMENTS total;
  total = SUMMO(total, e);
  ExpectMomentsWithinUlps(total, e);
  total = SUMMO(total, e);
  ExpectMomentsWithinUlps(total, MOMENTS{0.8, 0.36, 0.16, 0.8}, 8);
}

}  // namespace
}  // namespace endow
