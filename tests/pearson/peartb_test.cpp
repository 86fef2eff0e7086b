// The tabulated Pearson curve read at any level and any value: the 19 levels of the table
// exactly as PEARPC gives them, the distribution function as the inverse of the quantile
// function, the J-shaped curves told apart, and no number where there is no curve.
#include "pearson/peartb.h"

#include <gtest/gtest.h>

#include <cmath>

#include "pearson/pearson.h"

namespace endow {
namespace {

struct MomentSet {
  const char* name;
  double mean, var, mu3, mu4;
  bool j_shaped;
};

// A normal law, the moments of a lognormal law of CV 0.5, a gamma law with its mode inside,
// the exponential law (type III with its mode at the lower end) and a beta law with its
// mode at an end.
const MomentSet kSets[] = {
    {"normal", 100.0, 25.0, 0.0, 1875.0, false},
    {"lognormal moments", 1.0, 0.25, 0.203125, 0.502197265625, false},
    {"gamma 4", 4.0, 4.0, 8.0, 72.0, false},
    {"exponential", 1.0, 1.0, 2.0, 9.0, true},
    {"beta(1, 3)", 0.25, 0.0375, 0.00625, 0.00435267857142857, true},
};

TEST(Peartb, TheTableLevelsAsThePearsonTableGivesThem) {
  for (const MomentSet& m : kSets) {
    SCOPED_TRACE(m.name);
    PearsonPercentiles table;
    PEARPC(m.mean, m.var, m.mu3, m.mu4, table);
    const PearsonTable t = PEARTB(m.mean, m.var, m.mu3, m.mu4);
    ASSERT_EQ(table.IERR, 0);
    ASSERT_TRUE(t.ok);
    EXPECT_EQ(t.j_shaped, m.j_shaped);
    for (std::size_t j = 0; j < 19; ++j) EXPECT_EQ(PEARQF(t, table.PLEV[j]), table.XPCT[j]) << j;
  }
}

TEST(Peartb, TheDistributionFunctionInvertsTheQuantiles) {
  for (const MomentSet& m : kSets) {
    SCOPED_TRACE(m.name);
    const PearsonTable t = PEARTB(m.mean, m.var, m.mu3, m.mu4);
    for (const double p : {0.001, 0.02, 0.05, 0.3, 0.5, 0.77, 0.95, 0.999}) {
      EXPECT_NEAR(PEARDF(t, PEARQF(t, p)), p, 1e-12) << p;
    }
    EXPECT_EQ(PEARDF(t, -1e300), 0.0);
    EXPECT_EQ(PEARDF(t, 1e300), 1.0);
  }
  // The normal curve at levels the table does not have.
  const PearsonTable n = PEARTB(100.0, 25.0, 0.0, 1875.0);
  // (To the accuracy of the linear interpolation between the 151 abscissae.)
  EXPECT_NEAR(PEARQF(n, 0.975), 100.0 + 1.959964 * 5.0, 0.02);
  EXPECT_NEAR(PEARQF(n, 0.0125), 100.0 - 2.241403 * 5.0, 0.02);
  EXPECT_NEAR(PEARDF(n, 100.0), 0.5, 1e-12);
}

TEST(Peartb, AConstantAndNoCurve) {
  const PearsonTable c = PEARTB(7.0, 0.0, 0.0, 0.0);
  EXPECT_TRUE(c.constant);
  EXPECT_EQ(PEARQF(c, 0.3), 7.0);
  EXPECT_EQ(PEARDF(c, 6.999), 0.0);
  EXPECT_EQ(PEARDF(c, 7.0), 1.0);
  // Moments no law has (kurtosis below 1 + skewness squared).
  const PearsonTable none = PEARTB(1.0, 1.0, 0.0, 0.5);
  EXPECT_FALSE(none.ok);
  EXPECT_TRUE(std::isnan(PEARQF(none, 0.5)));
  EXPECT_TRUE(std::isnan(PEARDF(none, 1.0)));
  // Outside the table's levels there is no value.
  const PearsonTable n = PEARTB(100.0, 25.0, 0.0, 1875.0);
  EXPECT_TRUE(std::isnan(PEARQF(n, -0.5)));
  EXPECT_TRUE(std::isnan(PEARQF(n, 1.5)));
}

}  // namespace
}  // namespace endow
