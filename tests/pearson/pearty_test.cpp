// Pearson type classification: one row per region of the (BETA1, BETA2) plane and per
// special point, in the order the tests decide.
#include "pearson/pearty.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string_view>

namespace endow {
namespace {

constexpr double TOL = 0.0001;

struct TypeCase {
  double beta1;
  double beta2;
  std::string_view name;
  int32_t code;
  double denom;
  double kappa;
};

TEST(Pearty, ClassifiesEveryRegionAndSpecialPoint) {
  const double typeV = (87.0 + 30.0 * std::sqrt(5.0)) / 31.0;  // kappa = 1 at BETA1 = 1
  const TypeCase cases[] = {
      {0.0, 3.0, "NORMAL    ", 8, 12.0, 0.0},
      {0.0, 1.8, "UNIFORM   ", 1, 0.0, 0.0},
      {4.0, 9.0, "EXPONENTL ", 3, 24.0, 0.0},
      {0.0, 2.5, "TYPE II   ", 2, 7.0, 0.0},
      {0.0, 4.0, "TYPE VII  ", 7, 22.0, 0.0},
      {1.0, 4.5, "TYPE III  ", 3, 15.0, 0.0},
      {0.5, 3.5, "TYPE I    ", 1, 11.0, -0.845},
      {1.0, 3.0, "TYPE I    ", 1, 0.0, 0.0},  // DENOM test, before kappa
      {1.0, 5.0, "TYPE IV   ", 4, 20.0, 16.0 / 17.0},
      {1.0, 4.6, "TYPE VI   ", 6, 16.0, 361.0 / 77.0},
      {1.0, typeV, "TYPE V    ", 5, 10.0 * typeV - 30.0, 1.0},
      {1.0, 4.97, "TYPE VI   ", 6, 19.7, 1.0008208757688821},
      {1.0, 1.5, "IMPOSSIBLE", -1, -15.0, 0.0},
      {0.0, 0.9, "IMPOSSIBLE", -1, -9.0, 0.0},
      {0.0, 1.0, "NOT PEARSN", 0, -8.0, 0.0},  // two-point law
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "BETA1 " << c.beta1 << " BETA2 " << c.beta2);
    const PearsonType t = PEARTY(c.beta1, c.beta2, TOL);
    EXPECT_EQ(t.TYPNAM, c.name);
    EXPECT_EQ(t.TYPNAM.size(), 10u);
    EXPECT_EQ(t.ITYPE, c.code);
    EXPECT_NEAR(t.DENOM, c.denom, 1e-13);
    EXPECT_NEAR(t.KAPPA, c.kappa, 1e-13);
  }
}

TEST(Pearty, TypeVIsABandOfWidthTolInKappa) {
  // About the type V line at BETA1 = 1, kappa falls by about 2.1 per unit of BETA2.
  const double typeV = (87.0 + 30.0 * std::sqrt(5.0)) / 31.0;
  EXPECT_EQ(PEARTY(1.0, typeV - 2e-5, TOL).TYPNAM, "TYPE V    ");
  EXPECT_EQ(PEARTY(1.0, typeV + 2e-5, TOL).TYPNAM, "TYPE V    ");
  EXPECT_EQ(PEARTY(1.0, typeV - 1e-4, TOL).TYPNAM, "TYPE VI   ");
  EXPECT_EQ(PEARTY(1.0, typeV + 1e-4, TOL).TYPNAM, "TYPE IV   ");
}

TEST(Pearty, ToleranceTestsAreStrict) {
  // BETA1 exactly TOL is not "symmetric": (TOL, 3) leaves the normal test and, with
  // kappa < 0, is type I; just below TOL it is normal.
  EXPECT_EQ(PEARTY(0.99e-4, 3.0, TOL).TYPNAM, "NORMAL    ");
  const PearsonType t = PEARTY(TOL, 3.0, TOL);
  EXPECT_EQ(t.TYPNAM, "TYPE I    ");
  EXPECT_LT(t.KAPPA, 0.0);

  // With a tolerance exact in binary, BETA2 = 3 + TOL exactly fails the normal test and the
  // type VII test alike and falls through to the end.
  const PearsonType edge = PEARTY(0.0, 3.5, 0.5);
  EXPECT_EQ(edge.TYPNAM, "NOT PEARSN");
  EXPECT_EQ(edge.ITYPE, 0);
  EXPECT_EQ(PEARTY(0.0, 3.5000001, 0.5).TYPNAM, "TYPE VII  ");
}

TEST(Pearty, UndefinedKurtosisIsImpossible) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(PEARTY(0.0, nan, TOL).ITYPE, -1);
  EXPECT_EQ(PEARTY(nan, 3.0, TOL).TYPNAM, "IMPOSSIBLE");
}

}  // namespace
}  // namespace endow
