// Distribution function and quantiles of the laws fitted with the default levels.
#include "laws/cdf.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/compare.h"
#include "laws/fit.h"
#include "laws/normal.h"

namespace endow {
namespace {

using testing::RoundsTo;

const double C1 = ZNORM(0.05);
const double C2 = ZNORM(0.95);

class LawQuantiles : public ::testing::Test {
 protected:
  const LAW right = FITLAW(1.0, 2.0, 10.0, C1, C2);    // LTYPE 1
  const LAW left = FITLAW(0.2, 0.9, 1.0, C1, C2);      // LTYPE -1
  const LAW narrow{0, 0.6, 0.1 / std::fabs(C1), 0.0};  // normal through 0.5, 0.6, 0.7
};

TEST_F(LawQuantiles, QuantilesOfTheLognormalLaw) {
  ASSERT_EQ(right.LTYPE, 1);
  // ZNORM(0.05) is C1 itself, so the quantile at 0.05 reproduces the equation TAU came from.
  EXPECT_NEAR(LAWQNT(right, 0.05), 1.0, 1e-15);
  EXPECT_TRUE(RoundsTo(LAWQNT(right, 0.5), 3.22));
  // ZNORM(0.5) is about -1e-7, so the quantile at 0.5 lies just below the median.
  const double median = right.TAU + std::exp(right.XMU);
  EXPECT_LT(LAWQNT(right, 0.5), median);
  EXPECT_NEAR(LAWQNT(right, 0.5), median, 3e-7);
  EXPECT_NEAR(LAWQNT(right, 0.95), 10.0, 1e-6);
  EXPECT_TRUE(RoundsTo(LAWQNT(right, 0.995), 18.9));
}

TEST_F(LawQuantiles, QuantilesOfTheReflectedLaw) {
  ASSERT_EQ(left.LTYPE, -1);
  EXPECT_NEAR(LAWQNT(left, 0.05), 0.2, 1e-12);
  EXPECT_NEAR(LAWQNT(left, 0.95), 1.0, 1e-14);
  EXPECT_TRUE(RoundsTo(LAWQNT(left, 0.995), 1.05));
}

TEST_F(LawQuantiles, QuantilesOfANormalLaw) {
  EXPECT_NEAR(LAWQNT(narrow, 0.05), 0.5, 1e-15);
  EXPECT_NEAR(LAWQNT(narrow, 0.95), 0.7, 1e-15);
}

TEST_F(LawQuantiles, DistributionFunctionValues) {
  EXPECT_TRUE(RoundsTo(LAWCDF(right, 0.0), 1.85e-8));
  // ZNORM and CNORM are separate approximations: X1 is not exactly at 5 per cent.
  EXPECT_TRUE(RoundsTo(LAWCDF(right, 1.0) - 0.05, -3.7e-5, 2));
  EXPECT_TRUE(RoundsTo(LAWCDF(left, 0.0), 0.025, 2));
  EXPECT_TRUE(RoundsTo(LAWCDF(LAW{0, 0.1, 0.1, 0.0}, 0.0), 0.159));
  // Standardised value -9.87 is below the point where CNORM becomes exactly 0.
  EXPECT_EQ(LAWCDF(narrow, 0.0), 0.0);
}

TEST_F(LawQuantiles, DistributionFunctionIsExactlyFlatBeyondTheThreshold) {
  for (const double dx : {0.0, 0.5, 100.0}) {
    EXPECT_EQ(LAWCDF(right, right.TAU - dx), 0.0) << dx;
    EXPECT_EQ(L3CDF(right.XMU, right.SIGMA, right.TAU, right.TAU - dx), 0.0) << dx;
    EXPECT_EQ(LAWCDF(left, left.TAU + dx), 1.0) << dx;
  }
}

TEST_F(LawQuantiles, DistributionFunctionInvertsTheQuantilesUpToTheApproximations) {
  for (const LAW& law : {right, left, narrow}) {
    for (const double p : {0.01, 0.05, 0.3, 0.5, 0.8, 0.95, 0.995}) {
      const double bound = (p == 0.05 || p == 0.95) ? 3.8e-5 : 1.7e-4;
      EXPECT_NEAR(LAWCDF(law, LAWQNT(law, p)), p, bound) << law.LTYPE << " " << p;
    }
  }
}

}  // namespace
}  // namespace endow
