// The variance shares against their definition, Var(E[U | X_i]) / Var(U), estimated by
// simulation with the pick-and-freeze estimator: U and U' share the draw of X_i and draw
// every other factor afresh, so Cov(U, U') = Var(E[U | X_i]). The exact-arithmetic cases
// check the formulas where the answer is known in closed form.
#include "moments/varshr.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "entered.h"
#include "simulation/draw.h"
#include "simulation/splitmix.h"

namespace endow {
namespace {

using testing::enter;
using testing::Entered;
using testing::example;

// First-order shares of U = A F T G estimated from N pairs.
std::array<double, 4> simulated_shares(const std::array<Entered, 4>& r, std::uint64_t N) {
  std::array<FactorDraw, 4> d{FactorDraw(r[0].f), FactorDraw(r[1].f), FactorDraw(r[2].f),
                              FactorDraw(r[3].f)};
  SplitMix64 gen{20261224};
  double su = 0, suu = 0;
  std::array<double, 4> sup{}, sp{};
  for (std::uint64_t n = 0; n < N; ++n) {
    std::array<double, 4> x{}, y{};
    for (int k = 0; k < 4; ++k) x[k] = d[k].draw(gen.uniform());
    for (int k = 0; k < 4; ++k) y[k] = d[k].draw(gen.uniform());
    const double u = x[0] * x[1] * x[2] * x[3];
    su += u;
    suu += u * u;
    for (int i = 0; i < 4; ++i) {
      double v = x[i];
      for (int k = 0; k < 4; ++k) v *= k == i ? 1.0 : y[k];
      sup[i] += u * v;
      sp[i] += v;
    }
  }
  const double m = su / N, var = suu / N - m * m;
  std::array<double, 4> s{};
  for (int i = 0; i < 4; ++i) s[i] = (sup[i] / N - m * (sp[i] / N)) / var;
  return s;
}

TEST(Varshr, AgreesWithTheSimulatedShares) {
  struct Region {
    std::string name;
    std::array<Entered, 4> r;
  };
  const Region regions[] = {
      {"example, truncated lognormal factors", example(true)},
      {"mildly skewed", {enter(80, 100, 130, 1e20, true), enter(0.1, 0.2, 0.3, 1.0, true),
                         enter(4e4, 5e4, 7e4, 1e20, true), enter(0.1, 0.12, 0.16, 100.0, true)}},
  };
  for (const Region& g : regions) {
    SCOPED_TRACE(g.name);
    const VarianceShares v = VARSHR({g.r[0].NMOM, g.r[1].NMOM, g.r[2].NMOM, g.r[3].NMOM}, 1.0);
    ASSERT_EQ(v.U_NONE, VarianceShares::None::kNot);
    const std::array<double, 4> s = simulated_shares(g.r, 2000000);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(v.U_SHARE[i], s[i], 0.01) << i;
  }
}

TEST(Varshr, ClosedForms) {
  // Two factors with squared coefficients of variation 1/4 and 1 and two constants:
  // prod (1 + c) - 1 = 1.5, shares 1/6 and 2/3, interaction 1/6.
  const std::array<MOMENTS, 4> m{MOMENTS{2, 1, 0, 0}, MOMENTS{1, 1, 0, 0}, MOMENTS{3, 0, 0, 0},
                                 MOMENTS{1, 0, 0, 0}};
  const VarianceShares v = VARSHR(m, 0.5);
  EXPECT_DOUBLE_EQ(v.U_SHARE[0], 1.0 / 6.0);
  EXPECT_DOUBLE_EQ(v.U_SHARE[1], 2.0 / 3.0);
  EXPECT_EQ(v.U_SHARE[2], 0.0);
  EXPECT_DOUBLE_EQ(v.U_INTER, 1.0 / 6.0);
  // PO = 1/2: Var(E) / m^2 = 0.5 (0.5 + 1.5) = 1; the occurrence explains
  // PO (1 - PO) = 1/4 and each factor PO^2 c = c / 4 of it.
  ASSERT_EQ(v.E_NONE, VarianceShares::None::kNot);
  EXPECT_DOUBLE_EQ(v.E_SHARE[4], 0.25);
  EXPECT_DOUBLE_EQ(v.E_SHARE[0], 0.0625);
  EXPECT_DOUBLE_EQ(v.E_SHARE[1], 0.25);
  EXPECT_DOUBLE_EQ(v.E_INTER, 0.4375);

  // A factor of mean 0: U has mean 0, only that factor's first-order term is left, and
  // the occurrence moves no mean.
  const VarianceShares z = VARSHR({MOMENTS{0, 1, 0, 0}, MOMENTS{2, 1, 0, 0}, MOMENTS{1, 0, 0, 0},
                                   MOMENTS{1, 0, 0, 0}}, 0.5);
  EXPECT_DOUBLE_EQ(z.U_SHARE[0], 4.0 / 5.0);  // E[U^2] = 1 * 5, Var(E[U | A]) = 4
  EXPECT_EQ(z.U_SHARE[1], 0.0);
  EXPECT_DOUBLE_EQ(z.E_SHARE[0], 0.5 * 4.0 / 5.0);
  EXPECT_EQ(z.E_SHARE[4], 0.0);

  // Tight factors: the shares keep their digits (1e-20 relative variances).
  const VarianceShares t = VARSHR({MOMENTS{1, 1e-20, 0, 0}, MOMENTS{1, 3e-20, 0, 0},
                                   MOMENTS{1, 0, 0, 0}, MOMENTS{1, 0, 0, 0}}, 1.0);
  EXPECT_DOUBLE_EQ(t.U_SHARE[0], 0.25);
  EXPECT_DOUBLE_EQ(t.U_SHARE[1], 0.75);
}

TEST(Varshr, NoVarianceGivesNoShares) {
  using None = VarianceShares::None;
  const MOMENTS one{1, 0, 0, 0};
  const MOMENTS spread{2, 1, 0, 3};
  struct Case {
    std::string name;
    MOMENTS a;
    double PO;
    None u, e;
  };
  const Case cases[] = {
      {"constant factors, certain occurrence", one, 1.0, None::kNoVariance, None::kNoVariance},
      {"constant factors, uncertain occurrence", one, 0.4, None::kNoVariance, None::kNot},
      {"no occurrence", spread, 0.0, None::kNot, None::kNoVariance},
      {"occurrence above 1", spread, 1.88, None::kNot, None::kNotAProbability},
      {"variance not finite", MOMENTS{2, INFINITY, 0, 0}, 0.5, None::kNoVariance,
       None::kNoVariance},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const VarianceShares v = VARSHR({c.a, one, one, one}, c.PO);
    EXPECT_EQ(v.U_NONE, c.u);
    EXPECT_EQ(v.E_NONE, c.e);
  }
  // All of the variance of E is then the occurrence's.
  const VarianceShares o = VARSHR({one, one, one, one}, 0.4);
  EXPECT_EQ(o.E_SHARE[4], 1.0);
  EXPECT_EQ(o.E_INTER, 0.0);
}

}  // namespace
}  // namespace endow
