// Rounding to significant digits.
#include "moments/rndsig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ulps.h"

namespace endow {
namespace {

using testing::WithinUlps;

TEST(Rndsig, QuotedCases) {
  struct Case {
    double x;
    int32_t n;
    double rounded;
  };
  const Case cases[] = {
      {0.0, 5, 0.0},
      {123.4, 3, 123.0},
      {0.456, 2, 0.46},
      {-3.45e-3, 2, -3.5e-3},  // half away from zero for the signed value
      {12.5, 2, 13.0},
      {99.7, 2, 100.0},
      {99999.7, 5, 100000.0},
      {1000.0, 2, 1000.0},
      {123456.789, 5, 123460.0},
      {-123456.789, 5, -123460.0},
      {2.718281828, 5, 2.7183},
      {1234550.0, 5, 1234600.0},  // an exact half rounds up
      {1234549.9, 5, 1234500.0},
      {4.0e-7, 5, 4.0e-7},
      {987654321.0, 9, 987654321.0},
      {1.5, 1, 2.0},
  };
  for (const auto& c : cases) {
    const double r = RNDSIG(c.x, c.n);
    EXPECT_TRUE(WithinUlps(r, c.rounded, 1)) << c.x << " " << c.n;
  }
}

TEST(Rndsig, PowersOfTenStay) {
  for (int e = -300; e <= 300; e += 7) {
    const double x = std::pow(10.0, e);
    for (const int32_t n : {1, 2, 5, 9}) {
      EXPECT_TRUE(WithinUlps(RNDSIG(x, n), x, 1)) << e << " " << n;
    }
  }
}

TEST(Rndsig, UnroundableValuesAreReturnedUnchanged) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(RNDSIG(inf, 5), inf);
  EXPECT_EQ(RNDSIG(-inf, 5), -inf);
  EXPECT_TRUE(std::isnan(RNDSIG(std::numeric_limits<double>::quiet_NaN(), 5)));
  // A 32-bit integer holds at most 9 digits.
  for (const int32_t n : {0, -1, 10, 2147483647, -2147483647 - 1}) {
    EXPECT_EQ(RNDSIG(123.456, n), 123.456) << n;
  }
  // The place value 10^M of the last digit kept is below the normal range.
  EXPECT_EQ(RNDSIG(1.23456e-305, 5), 1.23456e-305);
  EXPECT_EQ(RNDSIG(std::numeric_limits<double>::denorm_min(), 1),
            std::numeric_limits<double>::denorm_min());
  // The largest magnitudes still round.
  EXPECT_EQ(RNDSIG(1.2345e308, 2), 1.2e308);
}

}  // namespace
}  // namespace endow
