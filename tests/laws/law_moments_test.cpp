// Moments of fitted laws, untruncated and truncated, against the quoted values and
// against numerical integrals of the densities.
#include "laws/law_moments.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <numbers>

#include "support/compare.h"
#include "laws/cdf.h"
#include "laws/fit.h"
#include "laws/normal.h"

namespace endow {
namespace {

using testing::RoundsTo;
using testing::WithinUlps;

const double C1 = ZNORM(0.05);
const double C2 = ZNORM(0.95);

// Moments of x(Z) for a standard normal Z conditioned on za < Z < zb, by composite
// Simpson quadrature with the exact normal density.
MOMENTS integrated(const std::function<double(double)>& x, double za, double zb) {
  const int n = 20000;
  const double h = (zb - za) / n;
  auto simpson = [&](const std::function<double(double)>& g) {
    double sum = 0.0;
    for (int i = 0; i <= n; ++i) {
      const double z = za + i * h;
      const double w = (i == 0 || i == n) ? 1.0 : (i % 2 == 1 ? 4.0 : 2.0);
      sum += w * g(z) * std::exp(-0.5 * z * z);
    }
    return sum * h / 3.0 / std::sqrt(2.0 * std::numbers::pi);
  };
  const double mass = simpson([](double) { return 1.0; });
  const double mean = simpson(x) / mass;
  auto central = [&](int k) {
    return simpson([&](double z) { return std::pow(x(z) - mean, k); }) / mass;
  };
  return MOMENTS{mean, central(2), central(3), central(4)};
}

void expect_close(const MOMENTS& a, const MOMENTS& b, double rel) {
  EXPECT_NEAR(a.MEAN, b.MEAN, rel * std::fabs(b.MEAN));
  EXPECT_NEAR(a.VAR, b.VAR, rel * std::fabs(b.VAR));
  EXPECT_NEAR(a.MU3, b.MU3, rel * std::fabs(b.MU3));
  EXPECT_NEAR(a.MU4, b.MU4, rel * std::fabs(b.MU4));
}

// Each moment against its quoted value, given to the number of significant digits shown.
void expect_quoted(const MOMENTS& m, const MOMENTS& quoted, std::array<int, 4> digits) {
  EXPECT_TRUE(RoundsTo(m.MEAN, quoted.MEAN, digits[0]));
  EXPECT_TRUE(RoundsTo(m.VAR, quoted.VAR, digits[1]));
  EXPECT_TRUE(RoundsTo(m.MU3, quoted.MU3, digits[2]));
  EXPECT_TRUE(RoundsTo(m.MU4, quoted.MU4, digits[3]));
}

class FittedLawMoments : public ::testing::Test {
 protected:
  const LAW right = FITLAW(1.0, 2.0, 10.0, C1, C2);  // LTYPE 1
  const LAW left = FITLAW(0.2, 0.9, 1.0, C1, C2);    // LTYPE -1
};

TEST_F(FittedLawMoments, UntruncatedMoments) {
  expect_quoted(LAWMOM(right), MOMENTS{4.07, 10.1, 88.2, 1.93e3}, {3, 3, 3, 3});
  expect_quoted(LAWMOM(left), MOMENTS{0.721, 0.077, -0.053, 0.094}, {3, 2, 2, 2});
}

TEST_F(FittedLawMoments, TruncatedLognormalOnTheAreaInterval) {
  // TAU < 0 puts XLO at 0; the 99.5 per cent point lies above X2 and below the ceiling.
  const double Q = LAWQNT(right, 0.995);
  EXPECT_TRUE(RoundsTo(Q, 18.9));
  const Truncated t = TRNMOM(right, 0.0, Q);
  expect_quoted(t.M, MOMENTS{3.97, 7.99, 38.7, 429.0}, {3, 3, 3, 3});
  // Q comes from ZNORM and PROB from CNORM.
  EXPECT_TRUE(RoundsTo(t.PROB - 0.995, 5.8e-6, 2));
}

TEST_F(FittedLawMoments, TruncatedReflectedLawOnTheFractionInterval) {
  // The 99.5 per cent point lies above the ceiling 1.0 of a fraction.
  EXPECT_GT(LAWQNT(left, 0.995), 1.0);
  const Truncated t = TRNMOM(left, 0.0, 1.0);
  expect_quoted(t.M, MOMENTS{0.734, 0.043, -0.010, 7.25e-3}, {3, 2, 2, 3});
  EXPECT_TRUE(RoundsTo(t.PROB, 0.925));
}

TEST_F(FittedLawMoments, ScaledLawGivesScaledMoments) {
  // The driver fits the points divided by their scale 10 and scales the moments back.
  const LAW tenth = FITLAW(0.1, 0.2, 1.0, C1, C2);
  const Truncated t = TRNMOM(tenth, 0.0, LAWQNT(tenth, 0.995));
  const Truncated u = TRNMOM(right, 0.0, LAWQNT(right, 0.995));
  EXPECT_NEAR(t.M.MEAN * 10.0, u.M.MEAN, 1e-12 * u.M.MEAN);
  EXPECT_NEAR(t.M.VAR * 1e2, u.M.VAR, 1e-11 * u.M.VAR);
  EXPECT_NEAR(t.M.MU3 * 1e3, u.M.MU3, 1e-10 * u.M.MU3);
  EXPECT_NEAR(t.M.MU4 * 1e4, u.M.MU4, 1e-10 * u.M.MU4);
  EXPECT_NEAR(t.PROB, u.PROB, 1e-13);
}

TEST_F(FittedLawMoments, LognormalMomentsMatchTheIntegralOfTheDensity) {
  const auto x = [&](double z) { return right.TAU + std::exp(right.XMU + right.SIGMA * z); };
  expect_close(LAWMOM(right), integrated(x, -14.0, 14.0), 1e-10);
  const auto y = [&](double z) { return left.TAU - std::exp(left.XMU + left.SIGMA * z); };
  expect_close(LAWMOM(left), integrated(y, -14.0, 14.0), 1e-10);
}

TEST_F(FittedLawMoments, TruncatedMomentsMatchTheIntegralOfTheDensity) {
  // CNORM is good to 7.5e-8, which the central moments amplify by cancellation.
  const double Q = LAWQNT(right, 0.995);
  const auto x = [&](double z) { return right.TAU + std::exp(right.XMU + right.SIGMA * z); };
  const double zu = (std::log(Q - right.TAU) - right.XMU) / right.SIGMA;
  expect_close(TRNMOM(right, 0.0, Q).M, integrated(x, -14.0, zu), 2e-5);

  // Reflected law on [0, 1]: TAU - exp(XMU + SIGMA z) lies in it for z between these.
  const auto y = [&](double z) { return left.TAU - std::exp(left.XMU + left.SIGMA * z); };
  const double za = (std::log(left.TAU - 1.0) - left.XMU) / left.SIGMA;
  const double zb = (std::log(left.TAU) - left.XMU) / left.SIGMA;
  expect_close(TRNMOM(left, 0.0, 1.0).M, integrated(y, za, zb), 2e-5);
}

TEST(Lawmom, NormalLaw) {
  const double s = 0.1 / std::fabs(C1);
  const LAW law{0, 0.6, s, 0.0};
  const MOMENTS m = LAWMOM(law);
  EXPECT_EQ(m.MEAN, 0.6);
  EXPECT_EQ(m.VAR, s * s);
  EXPECT_EQ(m.MU3, 0.0);
  EXPECT_EQ(m.MU4, 3.0 * ((s * s) * (s * s)));
  const Truncated t = TRNMOM(law, 0.0, 0.65);  // a normal law is never cut
  EXPECT_EQ(t.PROB, 1.0);
  EXPECT_EQ(t.M.MEAN, m.MEAN);
  EXPECT_EQ(t.M.VAR, m.VAR);
  EXPECT_EQ(t.M.MU3, m.MU3);
  EXPECT_EQ(t.M.MU4, m.MU4);
}

TEST(Lawmom, ShapeOfTheLognormalLaw) {
  // Skewness (V + 3) sqrt(V) and kurtosis V^4 + 6V^3 + 15V^2 + 16V + 3, V = exp(SIGMA^2) - 1.
  const LAW law{1, 0.3, 0.5, -2.0};
  const MOMENTS m = LAWMOM(law);
  const double V = std::expm1(0.25);
  EXPECT_TRUE(WithinUlps(m.MEAN, -2.0 + std::exp(0.3 + 0.125), 8));
  EXPECT_TRUE(WithinUlps(m.MU3 / std::pow(m.VAR, 1.5), (V + 3.0) * std::sqrt(V), 64));
  EXPECT_TRUE(WithinUlps(m.MU4 / (m.VAR * m.VAR),
                         V * V * V * V + 6 * V * V * V + 15 * V * V + 16 * V + 3, 64));
}

TEST(Trnmom, ThresholdAboveZeroCutsNothingBelow) {
  const LAW law = FITLAW(0.3, 0.32, 1.0, C1, C2);
  ASSERT_EQ(law.LTYPE, 1);
  EXPECT_TRUE(RoundsTo(law.TAU, 0.277));
  const double XHI = LAWQNT(law, 0.995);
  // XLO = TAU takes ZL = -10, where CNORM is exactly 0.
  const Truncated t = TRNMOM(law, law.TAU, XHI);
  EXPECT_EQ(t.PROB, CNORM((std::log(XHI - law.TAU) - law.XMU) / law.SIGMA));
  const Truncated below = TRNMOM(law, law.TAU - 1.0, XHI);
  EXPECT_EQ(below.PROB, t.PROB);
  EXPECT_EQ(below.M.MEAN, t.M.MEAN);
  EXPECT_EQ(below.M.MU4, t.M.MU4);
  // Just above the threshold the lower end cuts a little.
  EXPECT_LT(TRNMOM(law, law.TAU + 1e-3, XHI).PROB, t.PROB);
}

TEST(Trnmom, EmptyIntervalKeepsTheUntruncatedMoments) {
  struct Case {
    const char* name;
    LAW law;
    double xlo, xhi;
  };
  const Case cases[] = {
      {"upper end at the threshold", LAW{1, 0.0, 0.5, 0.2}, 0.0, 0.2},
      {"upper end below the threshold", LAW{1, 0.0, 0.5, 0.2}, 0.0, 0.1},
      {"interval far in the upper tail", LAW{1, 0.0, 0.1, 0.0}, 1e3, 1e4},
      {"reflected law with the bound below zero", LAW{-1, 0.0, 0.5, -0.5}, 0.0, 1.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Truncated t = TRNMOM(c.law, c.xlo, c.xhi);
    const MOMENTS m = LAWMOM(c.law);
    EXPECT_EQ(t.PROB, 0.0);
    EXPECT_EQ(t.M.MEAN, m.MEAN);
    EXPECT_EQ(t.M.VAR, m.VAR);
    EXPECT_EQ(t.M.MU3, m.MU3);
    EXPECT_EQ(t.M.MU4, m.MU4);
  }
}

}  // namespace
}  // namespace endow
