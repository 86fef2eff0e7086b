// The linear pool against mixtures whose moments are known another way: enumerated atoms
// of discrete laws, and the closed form of a normal law shifted by a Bernoulli variable.
#include "moments/pool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

#include "ulps.h"

namespace endow {
namespace {

using testing::ExpectMomentsEq;
using testing::WithinUlps;

// A discrete law: its atoms and their probabilities.
using Atoms = std::vector<std::pair<double, double>>;

// Mean and central moments straight from the atoms.
MOMENTS moments_of(const Atoms& law) {
  MOMENTS z;
  for (const auto& [x, p] : law) z.MEAN += p * x;
  for (const auto& [x, p] : law) {
    const double d = x - z.MEAN;
    z.VAR += p * d * d;
    z.MU3 += p * d * d * d;
    z.MU4 += p * d * d * d * d;
  }
  return z;
}

// Whether a and b agree to a relative `tol` of `scale` (the size of the moment at stake).
::testing::AssertionResult Near(double a, double b, double scale, double tol = 1e-12) {
  if (std::fabs(a - b) <= tol * scale) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << a << " and " << b << " differ by " << std::fabs(a - b)
                                       << " (scale " << scale << ")";
}

void ExpectMomentsNear(const MOMENTS& a, const MOMENTS& b, double tol = 1e-12) {
  // Each moment measured against the spread: sigma^k for the k-th.
  const double s = std::sqrt(std::fmax(a.VAR, b.VAR));
  EXPECT_TRUE(Near(a.MEAN, b.MEAN, std::fmax(s, std::fabs(b.MEAN)), tol));
  EXPECT_TRUE(Near(a.VAR, b.VAR, s * s, tol));
  EXPECT_TRUE(Near(a.MU3, b.MU3, s * s * s, tol));
  EXPECT_TRUE(Near(a.MU4, b.MU4, s * s * s * s, tol));
}

TEST(Poolmo, MixturesOfDiscreteLawsAgainstTheirAtoms) {
  struct Case {
    const char* name;
    std::vector<double> weights;
    std::vector<Atoms> laws;
  };
  const Case cases[] = {
      {"two point masses, weights 1 and 3", {1, 3}, {{{2, 1}}, {{10, 1}}}},
      {"two skewed laws, weights 0.2 and 0.5",
       {0.2, 0.5},
       {{{0, 0.7}, {4, 0.3}}, {{1, 0.1}, {3, 0.6}, {8, 0.3}}}},
      {"three laws, weights 2, 1 and 5",
       {2, 1, 5},
       {{{-1, 0.5}, {1, 0.5}}, {{5, 0.9}, {20, 0.1}}, {{2, 0.25}, {3, 0.5}, {7, 0.25}}}},
      {"three laws about a large mean (a tonnage), weights 1, 2 and 7",
       {1, 2, 7},
       {{{1.0e5, 0.5}, {1.02e5, 0.5}}, {{0.99e5, 0.3}, {1.01e5, 0.7}}, {{1.005e5, 1}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    double total = 0;
    for (const double w : c.weights) total += w;
    Atoms mixture;
    std::vector<MOMENTS> components;
    for (std::size_t i = 0; i < c.laws.size(); ++i) {
      components.push_back(moments_of(c.laws[i]));
      for (const auto& [x, p] : c.laws[i]) mixture.emplace_back(x, c.weights[i] / total * p);
    }
    ExpectMomentsNear(POOLMO(c.weights, components), moments_of(mixture));
  }
}

TEST(Poolmo, NormalShiftedByABernoulliVariable) {
  // X = mu B + Z, B ~ Bernoulli(p), Z standard normal: the pool of N(mu, 1) with weight p
  // and N(0, 1) with weight 1 - p, with central moments from those of B,
  //     var = 1 + mu^2 p q,  mu3 = mu^3 p q (q - p),  mu4 = 3 + 6 mu^2 p q + mu^4 p q (1 - 3 p q),
  // q = 1 - p.
  const MOMENTS normal{0, 1, 0, 3};
  for (const auto& [p, mu] : {std::pair{0.25, 3.0}, {0.9, -2.0}, {0.5, 10.0}}) {
    SCOPED_TRACE(p);
    const double q = 1 - p;
    const MOMENTS shifted{mu, 1, 0, 3};
    const MOMENTS expected{mu * p, 1 + mu * mu * p * q, mu * mu * mu * p * q * (q - p),
                           3 + 6 * mu * mu * p * q + mu * mu * mu * mu * p * q * (1 - 3 * p * q)};
    const std::vector<double> w{p * 8, q * 8};  // weights that sum to 8, not to 1
    ExpectMomentsNear(POOLMO(w, std::vector<MOMENTS>{shifted, normal}), expected);
  }
}

TEST(Poolmo, MovingEveryLawMovesOnlyTheMean) {
  // Central moments do not see a common shift, however large the mean.
  const std::vector<double> w{3, 1, 1};
  const std::vector<MOMENTS> near{{1, 0.01, 0.001, 0.0004}, {1.3, 0.02, -0.002, 0.001}, {0.8, 0, 0, 0}};
  const MOMENTS base = POOLMO(w, near);
  for (const double shift : {1e3, 1e6, 1e9}) {
    SCOPED_TRACE(shift);
    std::vector<MOMENTS> far = near;
    for (MOMENTS& m : far) m.MEAN += shift;
    const MOMENTS moved = POOLMO(w, far);
    ExpectMomentsNear(moved, MOMENTS{base.MEAN + shift, base.VAR, base.MU3, base.MU4}, 1e-6);
  }
}

TEST(Poolmo, OneLawIsItsOwnPoolWhateverItsWeight) {
  const MOMENTS law{1.0 / 3.0, 0.1, -0.07, 0.05};
  for (const double w : {1.0, 0.3, 1e-300, 1e300, 0.0}) {
    SCOPED_TRACE(w);
    ExpectMomentsEq(POOLMO(std::vector<double>{w}, std::vector<MOMENTS>{law}), law);
  }
}

TEST(Poolmo, WeightsThatOverflowTheirSum) {
  const std::vector<MOMENTS> laws{{0, 1, 0, 3}, {4, 1, 0, 3}};
  const MOMENTS small = POOLMO(std::vector<double>{1, 3}, laws);
  const MOMENTS huge = POOLMO(std::vector<double>{0.5e308, 1.5e308}, laws);
  EXPECT_TRUE(WithinUlps(huge.MEAN, small.MEAN));
  EXPECT_TRUE(WithinUlps(huge.VAR, small.VAR));
  EXPECT_TRUE(WithinUlps(huge.MU4, small.MU4));
}

TEST(Poolmo, NeedsOneWeightPerLaw) {
  const std::vector<MOMENTS> two{{0, 1, 0, 3}, {1, 1, 0, 3}};
  EXPECT_THROW(POOLMO(std::vector<double>{1}, two), std::invalid_argument);
  EXPECT_THROW(POOLMO(std::vector<double>{}, std::vector<MOMENTS>{}), std::invalid_argument);
}

}  // namespace
}  // namespace endow
