// The quantiles and modes of fitted laws, truncated or not, and of pools of them, against
// distribution functions and densities computed here from their definitions (with the
// library's erfc, not the program's approximations).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "laws/cdf.h"
#include "laws/facqnt.h"
#include "laws/fit.h"
#include "laws/law_moments.h"
#include "laws/lawmod.h"
#include "laws/normal.h"
#include "laws/trnqnt.h"

namespace endow {
namespace {

double Phi(double z) { return 0.5 * std::erfc(-z / std::sqrt(2.0)); }

// P(X <= x) of the untruncated law.
double cdf(const LAW& l, double x) {
  switch (l.LTYPE) {
    case 0: return Phi((x - l.XMU) / l.SIGMA);
    case 1: return x <= l.TAU ? 0.0 : Phi((std::log(x - l.TAU) - l.XMU) / l.SIGMA);
    default: return x >= l.TAU ? 1.0 : Phi(-(std::log(l.TAU - x) - l.XMU) / l.SIGMA);
  }
}
// The same conditioned on [lo, hi].
double cdf(const LAW& l, bool truncated, double lo, double hi, double x) {
  if (!truncated) return cdf(l, x);
  if (x <= lo) return 0.0;
  if (x >= hi) return 1.0;
  return (cdf(l, x) - cdf(l, lo)) / (cdf(l, hi) - cdf(l, lo));
}
// The untruncated density.
double density(const LAW& l, double x) {
  const auto phi = [](double z) { return std::exp(-0.5 * z * z) / std::sqrt(2.0 * M_PI); };
  if (l.LTYPE == 0) return phi((x - l.XMU) / l.SIGMA) / l.SIGMA;
  const double y = l.LTYPE > 0 ? x - l.TAU : l.TAU - x;
  if (!(y > 0.0)) return 0.0;
  return phi((std::log(y) - l.XMU) / l.SIGMA) / (l.SIGMA * y);
}

const double C1 = ZNORM(0.05);
const double C2 = ZNORM(0.95);

struct Case {
  std::string name;
  LAW law;
  bool truncated;
  double lo, hi;
};

std::vector<Case> cases() {
  const LAW logn = FITLAW(0.1, 0.2, 1.0, C1, C2);  // threshold below 0: cut at 0
  const LAW refl = FITLAW(0.2, 0.9, 1.0, C1, C2);  // upper bound above 1: cut at 1
  const LAW norm = FITLAW(0.5, 0.6, 0.7, C1, C2);
  const LAW tight = FITLAW(0.3, 0.32, 1.0, C1, C2);  // threshold above 0
  const Interval in = truncation_interval(logn, 1.0, 1e20);
  return {
      {"lognormal", logn, false, 0, 0},
      {"lognormal cut at 0 and its 99.5 % point", logn, true, in.XLO, in.XHI},
      {"lognormal cut hard from above", logn, true, 0.0, 0.5},
      {"reflected lognormal cut at 0 and 1", refl, true, 0.0, 1.0},
      {"reflected lognormal", refl, false, 0, 0},
      {"normal", norm, false, 0, 0},
      {"lognormal with a threshold above 0", tight, true, tight.TAU, 1.2},
  };
}

TEST(Trnqnt, GivesBackTheLevelThroughTheDistributionFunction) {
  for (const Case& c : cases()) {
    ASSERT_LE(c.law.LTYPE, 1) << c.name;
    for (const double p : {0.001, 0.05, 0.25, 0.5, 0.75, 0.95, 0.999}) {
      const double x = TRNQNT(c.law, c.truncated, c.lo, c.hi, p);
      // The program's own distribution function at x is p to the resolution of the search,
      // but for the step of 5.3e-10 its approximation makes at z = 0 (the median); the
      // exact one is p to the accuracy of the approximation (7.5e-8).
      EXPECT_NEAR(TRNCDF(c.law, c.truncated, c.lo, c.hi, x), p, 1e-9) << c.name << " p " << p;
      EXPECT_NEAR(cdf(c.law, c.truncated, c.lo, c.hi, x), p, 1e-6) << c.name << " p " << p;
      if (c.truncated) {
        EXPECT_GE(x, c.lo) << c.name;
        EXPECT_LE(x, c.hi) << c.name;
      }
    }
  }
}

TEST(Lawmod, IsWhereTheDensityPeaksInsideTheInterval) {
  for (const Case& c : cases()) {
    const double m = LAWMOD(c.law, c.truncated, c.lo, c.hi);
    const double h = 1e-4;
    const auto inside = [&](double x) { return !c.truncated || (x >= c.lo && x <= c.hi); };
    ASSERT_TRUE(inside(m)) << c.name;
    for (const double x : {m - h, m + h}) {
      if (inside(x)) EXPECT_LE(density(c.law, x), density(c.law, m)) << c.name << " at " << x;
    }
  }
  // A cut below the mode puts the mode at the cut.
  const LAW logn = FITLAW(0.1, 0.2, 1.0, C1, C2);
  EXPECT_EQ(LAWMOD(logn, true, 0.5, 0.9), 0.5);
  EXPECT_EQ(LAWMOD(logn, true, 0.0, 0.15), 0.15);
}

// A pool of laws in their own units: SCALE times the law, truncated as entered.
SIMFAC law_of(const LAW& l, double scale, bool truncated, double lo, double hi) {
  SIMFAC f;
  f.law = l;
  f.SCALE = scale;
  f.ITRC = truncated ? 1 : 0;
  f.XLO = lo;
  f.XHI = hi;
  return f;
}

TEST(Facqnt, PoolsOfTwoAndThreeLawsSolveTheMixture) {
  const LAW a = FITLAW(0.1, 0.2, 1.0, C1, C2);
  const LAW b = FITLAW(0.2, 0.9, 1.0, C1, C2);
  const LAW n = FITLAW(0.5, 0.6, 0.7, C1, C2);
  const Interval ia = truncation_interval(a, 1.0, 1e20);
  struct Pool {
    std::string name;
    std::vector<SIMFAC> laws;
    std::vector<double> weights;
  };
  const Pool pools[] = {
      {"two, weights 3 and 1",
       {law_of(a, 600, true, ia.XLO, ia.XHI), law_of(n, 500, false, 0, 0)},
       {3, 1}},
      {"three, weights 0.2, 0.5 and 0.3 with a constant",
       {law_of(a, 100, false, 0, 0), law_of(b, 400, true, 0.0, 1.0), law_of(LAW{}, 250, false, 0, 0)},
       {0.2, 0.5, 0.3}},
  };
  for (const Pool& p : pools) {
    SIMFAC pool;
    pool.ASSESSORS = p.laws;
    pool.WEIGHTS = p.weights;
    double sum = 0;
    for (const double w : p.weights) sum += w;
    // The mixture's distribution function from the definitions.
    const auto mixture = [&](double x) {
      double F = 0;
      for (std::size_t j = 0; j < p.laws.size(); ++j) {
        const SIMFAC& l = p.laws[j];
        const double Fj = l.law.LTYPE == 2 ? (x >= l.SCALE ? 1.0 : 0.0)
                                           : cdf(l.law, l.ITRC == 1, l.XLO, l.XHI, x / l.SCALE);
        F += p.weights[j] / sum * Fj;
      }
      return F;
    };
    for (const double q : {0.05, 0.2, 0.5, 0.8, 0.95}) {
      const double x = FACQNT(pool, q);
      // Where the mixture jumps (the constant's atom) x is at the atom; elsewhere it solves
      // F(x) = q.
      EXPECT_GE(mixture(x * (1 + 1e-9)), q - 1e-6) << p.name << " q " << q;
      EXPECT_LE(mixture(x * (1 - 1e-9)), q + 1e-6) << p.name << " q " << q;
      EXPECT_NEAR(FACCDF(pool, x), q, 1e-6 + (mixture(x) - mixture(x * (1 - 1e-9)))) << p.name;
    }
  }
}

TEST(Facqnt, OneLawIsItsTruncatedQuantileAndPartsAdd) {
  const LAW a = FITLAW(0.1, 0.2, 1.0, C1, C2);
  const SIMFAC one = law_of(a, 600, true, 0.0, 1.5);
  EXPECT_EQ(FACQNT(one, 0.05), 600 * TRNQNT(a, true, 0.0, 1.5, 0.05));
  SIMFAC sum;
  sum.SCALE = 1000;
  sum.PARTS = {one, law_of(a, 300, false, 0, 0), law_of(LAW{}, 50, false, 0, 0)};
  const double u = 0.3;
  const double x = FACQNT(sum, u);
  EXPECT_DOUBLE_EQ(x, 600 * TRNQNT(a, true, 0.0, 1.5, u) + 300 * TRNQNT(a, false, 0, 0, u) + 50);
  // The parts' distribution function is the level their sum is at.
  EXPECT_NEAR(FACCDF(sum, x), u, 1e-9);
}

TEST(Facwts, NormalisesAndIgnoresWeightsThatCannotWeigh) {
  SIMFAC pool;
  pool.ASSESSORS.resize(4);
  pool.WEIGHTS = {3, -1, std::nan(""), 1};
  EXPECT_EQ(FACWTS(pool), (std::vector<double>{0.75, 0, 0, 0.25}));
  pool.WEIGHTS = {0, 0};
  EXPECT_EQ(FACWTS(pool), (std::vector<double>(4, 0.25)));
  pool.WEIGHTS = {1e308, 1e308, 0, 0};
  EXPECT_EQ(FACWTS(pool), (std::vector<double>{0.5, 0.5, 0, 0}));
}

}  // namespace
}  // namespace endow
