// A factor drawn by inversion: the law's distribution function, conditioned on the interval
// where there is one and computed here from its definition, must give back the uniform
// deviate that made the draw.
#include "simulation/draw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "simulation/splitmix.h"

#include "laws/fit.h"
#include "laws/normal.h"

namespace endow {
namespace {

double Phi(double z) { return 0.5 * std::erfc(-z / std::sqrt(2.0)); }

// P(X <= x) of the untruncated law, and P(X > x) computed on its own so that the upper tail
// keeps its digits.
double lower(const LAW& l, double x) {
  switch (l.LTYPE) {
    case 0: return Phi((x - l.XMU) / l.SIGMA);
    case 1: return x <= l.TAU ? 0.0 : Phi((std::log(x - l.TAU) - l.XMU) / l.SIGMA);
    default: return x >= l.TAU ? 1.0 : Phi(-(std::log(l.TAU - x) - l.XMU) / l.SIGMA);
  }
}
double upper(const LAW& l, double x) {
  switch (l.LTYPE) {
    case 0: return Phi(-(x - l.XMU) / l.SIGMA);
    case 1: return x <= l.TAU ? 1.0 : Phi(-(std::log(x - l.TAU) - l.XMU) / l.SIGMA);
    default: return x >= l.TAU ? 0.0 : Phi((std::log(l.TAU - x) - l.XMU) / l.SIGMA);
  }
}

const double C1 = ZNORM(0.05);
const double C2 = ZNORM(0.95);

struct Case {
  std::string name;
  SIMFAC factor;
  bool truncated;  // whether the draw must follow the law conditioned on [XLO, XHI]
};

SIMFAC fac(const LAW& law, int32_t itrc, double lo, double hi) { return {law, itrc, lo, hi, 1.0, {}, {}, {}}; }

TEST(FactorDraw, InvertsTheConditionedLaw) {
  const LAW logn = FITLAW(0.1, 0.2, 1.0, C1, C2);   // lower threshold below 0
  const LAW refl = FITLAW(0.2, 0.9, 1.0, C1, C2);   // upper bound above 1
  const LAW pos = FITLAW(0.3, 0.32, 1.0, C1, C2);   // lower threshold above 0
  const LAW norm = FITLAW(0.5, 0.6, 0.7, C1, C2);
  const LAW unit{1, 0.0, 1.0, 0.0};                 // exp(Z)
  ASSERT_EQ(logn.LTYPE, 1);
  ASSERT_EQ(refl.LTYPE, -1);
  ASSERT_EQ(pos.LTYPE, 1);
  ASSERT_GT(pos.TAU, 0.0);
  ASSERT_EQ(norm.LTYPE, 0);
  const Case cases[] = {
      {"lognormal untruncated", fac(logn, 0, 0.0, 1.89), false},
      {"lognormal cut at 0 and above", fac(logn, 1, 0.0, 1.89), true},
      {"lognormal with positive threshold", fac(pos, 1, pos.TAU, 1.5), true},
      {"reflected cut at 0 and at the ceiling 1", fac(refl, 1, 0.0, 1.0), true},
      {"reflected untruncated", fac(refl, 0, 0.0, 1.0), false},
      {"interval in the upper half", fac(unit, 1, std::exp(1.0), std::exp(3.0)), true},
      {"interval deep in the upper tail", fac(unit, 1, std::exp(8.0), std::exp(9.0)), true},
      {"interval below the threshold holds nothing", fac(logn, 1, -2.0, logn.TAU), false},
      {"reflected interval above the bound holds nothing", fac(refl, 1, refl.TAU, 3.0), false},
      {"normal is never truncated", fac(norm, 1, 0.55, 0.65), false},
      {"normal", fac(norm, 0, 0.0, 0.0), false},
  };
  const double us[] = {0x1p-54, 1e-12, 1e-6, 0.001, 0.05, 0.3, 0.5, 0.7, 0.95, 0.999, 1 - 1e-9,
                       1 - 0x1p-54};
  for (const Case& c : cases) {
    const FactorDraw d(c.factor);
    const LAW& l = c.factor.law;
    const double lo = c.factor.XLO, hi = c.factor.XHI;
    for (const double u : us) {
      const double x = d.draw(u);
      if (c.truncated) {
        ASSERT_GE(x, lo) << c.name << " u = " << u;
        ASSERT_LE(x, hi) << c.name << " u = " << u;
      }
      // The probability of the law between lo and x and between x and hi, each from the
      // tail where it keeps its digits.
      const auto between = [&](double a, double b) {
        if (lower(l, a) < 0.5) return lower(l, b) - lower(l, a);
        return upper(l, a) - upper(l, b);
      };
      double below, above;
      if (c.truncated) {
        const double mass = between(lo, hi);
        below = between(lo, x) / mass;
        above = (upper(l, hi) < 0.5 ? upper(l, x) - upper(l, hi) : between(x, hi)) / mass;
      } else {
        below = lower(l, x);
        above = upper(l, x);
      }
      // The draw keeps the probability to about the resolution of u itself (2^-53), so the
      // relative check stops where that is no longer small against u or 1 - u.
      EXPECT_NEAR(below, u, 1e-14) << c.name << " u = " << u;
      if (u >= 1e-6 && u <= 0.5) {
        EXPECT_NEAR(below / u, 1.0, 1e-8) << c.name << " u = " << u;
      }
      if (u >= 0.5 && u <= 1 - 1e-6) {
        EXPECT_NEAR(above / (1.0 - u), 1.0, 1e-8) << c.name << " u = " << u;
      }
    }
  }
}

TEST(FactorDraw, ConstantIsOne) {
  const SIMFAC c{LAW{}, 0, 0.0, 0.0, 5000.0, {}, {}, {}};
  const FactorDraw d(c);
  EXPECT_TRUE(d.constant());
  for (const double u : {0x1p-54, 0.5, 1 - 0x1p-54}) EXPECT_EQ(d.draw(u), 1.0);
}

TEST(FactorDraw, SumOfPartsTakesOneDeviate) {
  // A tonnage kept as the sum of its size classes: a lognormal class, a truncated one and a
  // constant, each with its own scale. Every part is drawn at the same u (the classes are
  // fully dependent), so the sum at u is the sum of the parts at u, over the factor's scale.
  const LAW logn = FITLAW(0.1, 0.2, 1.0, C1, C2);
  const SIMFAC a{logn, 0, 0.0, 0.0, 3000.0, {}, {}, {}};
  const SIMFAC b{logn, 1, 0.0, 1.5, 30000.0, {}, {}, {}};
  const SIMFAC c{LAW{}, 0, 0.0, 0.0, 700.0, {}, {}, {}};
  SIMFAC sum{LAW{}, 0, 0.0, 0.0, 50000.0, {}, {}, {}};
  sum.PARTS = {a, b, c};
  const FactorDraw d(sum), da(a), db(b);
  EXPECT_FALSE(d.constant());
  double last = 0.0;
  for (const double u : {1e-9, 0.05, 0.3, 0.5, 0.77, 0.95, 1 - 1e-9}) {
    const double want = (3000.0 * da.draw(u) + 30000.0 * db.draw(u) + 700.0) / 50000.0;
    EXPECT_NEAR(d.draw(u), want, 1e-15 * want) << u;
    EXPECT_GT(d.draw(u), last) << u;  // still a quantile function: increasing in u
    last = d.draw(u);
  }
}

// A pool of three assessors with unequal weights: a truncated lognormal, a normal and a
// constant, each with its own scale, over the pool's scale.
struct ThreeAssessors {
  SIMFAC a, b, c, pool;
  ThreeAssessors() {
    const LAW logn = FITLAW(0.1, 0.2, 1.0, C1, C2);
    a = {logn, 1, 0.0, 1.5, 600.0, {}, {}, {}};
    b = {FITLAW(0.5, 0.6, 0.7, C1, C2), 0, 0.0, 0.0, 500.0, {}, {}, {}};
    c = {LAW{}, 0, 0.0, 0.0, 250.0, {}, {}, {}};
    pool = {LAW{}, 0, 0.0, 0.0, 600.0, {}, {0.2, 0.5, 0.3}, {a, b, c}};
  }
};

TEST(FactorDraw, PoolPicksAnAssessorAndRescalesTheDeviate) {
  const ThreeAssessors t;
  const FactorDraw d(t.pool), da(t.a), db(t.b);
  EXPECT_FALSE(d.constant());
  // u in [0, 0.2) draws from a at u / 0.2, [0.2, 0.7) from b at (u - 0.2) / 0.5, the rest is
  // the constant; every value is the assessor's in its own units over the pool's scale.
  const struct {
    double u;
    double want;
  } cases[] = {
      {1e-9, 600.0 * da.draw(1e-9 / 0.2) / 600.0},
      {0.1, 600.0 * da.draw(0.1 / 0.2) / 600.0},
      {0.199, 600.0 * da.draw(0.199 / 0.2) / 600.0},
      {0.2, 500.0 * db.draw(0x1p-54) / 600.0},
      {0.45, 500.0 * db.draw((0.45 - 0.2) / 0.5) / 600.0},
      {0.69, 500.0 * db.draw((0.69 - 0.2) / 0.5) / 600.0},
      {0.7, 250.0 / 600.0},
      {1 - 1e-12, 250.0 / 600.0},
  };
  for (const auto& c : cases) EXPECT_EQ(d.draw(c.u), c.want) << "u = " << c.u;
  // A block gives the same bits as the deviates one at a time.
  std::vector<double> u, x(1000);
  for (int i = 0; i < 1000; ++i) u.push_back((i + 0.5) / 1000.0);
  d.draw(u.data(), x.data(), u.size());
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(x[i], d.draw(u[i])) << i;
}

TEST(FactorDraw, PooledSampleFollowsTheMixture) {
  // 2^17 draws of the pool alone: their empirical distribution function against the
  // mixture's, computed from the assessors' laws here, at points across the range.
  const ThreeAssessors t;
  const FactorDraw d(t.pool);
  const std::size_t N = 1 << 17;
  std::vector<double> u(N), x(N);
  for (std::size_t i = 0; i < N; ++i) u[i] = SplitMix64::uniform_at(12345, i);
  d.draw(u.data(), x.data(), N);
  const auto law_cdf = [](const SIMFAC& f, double X) {
    if (f.law.LTYPE == 2) return X >= f.SCALE ? 1.0 : 0.0;
    const double y = X / f.SCALE;
    if (f.ITRC != 1) return lower(f.law, y);
    if (y <= f.XLO) return 0.0;
    if (y >= f.XHI) return 1.0;
    return (lower(f.law, y) - lower(f.law, f.XLO)) / (lower(f.law, f.XHI) - lower(f.law, f.XLO));
  };
  for (const double X : {50.0, 120.0, 200.0, 249.0, 251.0, 280.0, 300.0, 350.0, 450.0, 700.0}) {
    const double F = 0.2 * law_cdf(t.a, X) + 0.5 * law_cdf(t.b, X) + 0.3 * law_cdf(t.c, X);
    std::size_t below = 0;
    for (const double v : x) below += 600.0 * v <= X;
    const double Fn = static_cast<double>(below) / N;
    // Five standard errors of an empirical frequency.
    EXPECT_NEAR(Fn, F, 5.0 * std::sqrt(F * (1 - F) / N) + 1e-12) << "at " << X;
  }
}
}  // namespace
}  // namespace endow
