// The quadrature step on curves with a closed-form density. On the normal curve the
// slope -z is linear, so every inner rule with symmetric nodes integrates it exactly: the
// chained inner steps telescope and the density at ZB is exp(-W/4) after a step 0 -> 1,
// W being the sum of the rule's weights as tabulated (2, or 2.000001 for five points).
#include "pearson/glstep.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>

namespace endow {
namespace {

const PearsonCurve kNormal{0.0, 1.0, 1.0, 0.0, 0.0};  // EN = z, ED = 1

// Integral of exp(-z^2/2) over [0, 1].
const double kNormalArea = std::sqrt(std::acos(-1.0) / 2.0) * std::erf(1.0 / std::sqrt(2.0));

TEST(Glstep, TwoPointStepOnTheNormalCurveTelescopes) {
  double db = 0.0;
  double pb = 0.0;
  GLSTEP(kNormal, 0.0, 1.0, 0.0, 1.0, db, pb, 2);
  EXPECT_NEAR(db, std::exp(-0.5), 4e-16);
  const double t1 = 0.5 - 0.5 * 0.57735;
  const double t2 = 0.5 + 0.5 * 0.57735;
  EXPECT_NEAR(pb, 0.5 * (std::exp(-t1 * t1 / 2.0) + std::exp(-t2 * t2 / 2.0)), 4e-16);
  // The two-point rule error for this interval: about -3.1e-4.
  EXPECT_NEAR(pb - kNormalArea, -3.1e-4, 0.05e-4);
}

TEST(Glstep, DensityAndProbabilityScaleWithTheStartValues) {
  // Any positive start scale is carried along: PB - PA and DB are proportional to DA.
  double db1 = 0.0;
  double pb1 = 0.0;
  double db2 = 0.0;
  double pb2 = 0.0;
  GLSTEP(kNormal, 0.2, 1.0, 0.0, 0.7, db1, pb1, 2);
  GLSTEP(kNormal, 0.2, 0.4, 0.5, 0.7, db2, pb2, 2);
  EXPECT_NEAR(db2, 0.4 * db1, 1e-16);
  EXPECT_NEAR(pb2 - 0.5, 0.4 * pb1, 1e-16);
}

TEST(Glstep, BackwardStepMirrorsTheForwardOne) {
  double dbf = 0.0;
  double pbf = 0.0;
  double dbb = 0.0;
  double pbb = 0.0;
  GLSTEP(kNormal, 0.0, 1.0, 0.5, 1.0, dbf, pbf, 2);
  GLSTEP(kNormal, 0.0, 1.0, 0.5, -1.0, dbb, pbb, 2);
  EXPECT_LT(pbb, 0.5);
  EXPECT_NEAR(dbb, dbf, 2e-16);
  EXPECT_NEAR(0.5 - pbb, pbf - 0.5, 2e-16);

  // On the exponential curve (slope -1) a backward step raises the density by e.
  const PearsonCurve expo{1.0, 0.0, 1.0, 0.0, 0.0};
  double db = 0.0;
  double pb = 0.0;
  GLSTEP(expo, 1.0, 2.0, 3.0, 0.0, db, pb, 2);
  EXPECT_NEAR(db, 2.0 * std::exp(1.0), 5e-15);
  EXPECT_LT(pb, 3.0);
  EXPECT_NEAR(3.0 - pb, 2.0 * (std::exp(1.0) - 1.0), 2e-3);  // exact area 2 (e - 1)
}

TEST(Glstep, EachOrderUsesItsOwnTabulatedRule) {
  struct OrderCase {
    int32_t nord;
    double weight_sum;  // of the tabulated weights
    double pb_error;    // PB minus the exact area
    double pb_tol;
  };
  const OrderCase cases[] = {
      {1, 2.0, std::exp(-0.125) - kNormalArea, 1e-16},  // midpoint rule, closed form
      {2, 2.0, -3.098e-4, 0.001e-4},
      {3, 2.0, 1.98e-6, 0.01e-6},
      {4, 2.0, 1.9e-9, 0.1e-9},  // the 6-digit table limits it
      {5, 2.000001, 3.714e-7, 0.001e-7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "NORD " << c.nord);
    double db = 0.0;
    double pb = 0.0;
    GLSTEP(kNormal, 0.0, 1.0, 0.0, 1.0, db, pb, c.nord);
    EXPECT_NEAR(db, std::exp(-c.weight_sum / 4.0), 4e-16);
    EXPECT_NEAR(pb - kNormalArea, c.pb_error, c.pb_tol);
  }
}

TEST(Glstep, OrderIsClampedToOneThroughFive) {
  const auto step = [](int32_t nord) {
    double db = 0.0;
    double pb = 0.0;
    GLSTEP(kNormal, -0.3, 0.9, 0.1, 0.8, db, pb, nord);
    return std::pair{db, pb};
  };
  const auto one = step(1);
  const auto five = step(5);
  for (int32_t low : {0, -1, std::numeric_limits<int32_t>::min()}) EXPECT_EQ(step(low), one);
  for (int32_t high : {6, 9, std::numeric_limits<int32_t>::max()}) EXPECT_EQ(step(high), five);
  EXPECT_NE(one, five);
}

TEST(Glstep, EmptyStepChangesNothing) {
  const PearsonCurve typeII{0.0, 1.0, 10.0 / 7.0, 0.0, -1.0 / 7.0};
  for (int32_t nord = 1; nord <= 5; ++nord) {
    double db = 0.0;
    double pb = 0.0;
    GLSTEP(typeII, 0.3, 0.7, 0.25, 0.3, db, pb, nord);
    EXPECT_EQ(db, 0.7);
    EXPECT_EQ(pb, 0.25);
  }
}

// A run of intervals is GLSTEP interval by interval, bit for bit, in both directions, for
// every order and across the blocks in which the sweep schedules its steps.
TEST(Glsweep, IsGlstepIntervalByInterval) {
  const PearsonCurve curve{0.35, 1.0, 1.3, 0.35, -0.12};  // every coefficient in use
  std::array<double, 40> ZG{};
  for (std::size_t i = 0; i < ZG.size(); ++i) {
    const double u = static_cast<double>(i) - 17.0;
    ZG[i] = 0.07 * u + 0.0011 * u * std::fabs(u);  // uneven spacing about index 17
  }
  const int32_t from = 17;
  for (int32_t nord : {0, 1, 2, 3, 4, 5, 7}) {
    for (int32_t to : {39, 0, 18, 16}) {
      SCOPED_TRACE(::testing::Message() << "NORD " << nord << ", to " << to);
      std::array<double, 40> DG{}, PG{};
      DG.fill(-1.0);
      PG.fill(-1.0);
      DG[from] = 0.4;
      PG[from] = 0.5;
      GLSWEEP(curve, ZG, DG, PG, from, to, nord);
      const int32_t dir = to > from ? 1 : -1;
      double d = 0.4;
      double p = 0.5;
      for (int32_t i = from + dir; i != to + dir; i += dir) {
        double db = 0.0;
        double pb = 0.0;
        GLSTEP(curve, ZG[i - dir], d, p, ZG[i], db, pb, nord);
        ASSERT_EQ(DG[i], db) << "at " << i;
        ASSERT_EQ(PG[i], pb) << "at " << i;
        d = db;
        p = pb;
      }
      for (int32_t i = 0; i < 40; ++i) {  // nothing else is written
        const bool swept = dir > 0 ? (i > from && i <= to) : (i < from && i >= to);
        if (!swept && i != from) EXPECT_EQ(DG[i], -1.0) << "at " << i;
      }
    }
  }
}

TEST(Glsweep, WritesNothingForAnEmptyOrOutOfRangeRun) {
  std::array<double, 5> ZG{0.0, 0.1, 0.2, 0.3, 0.4};
  std::array<double, 5> DG{}, PG{};
  DG.fill(-1.0);
  PG.fill(-1.0);
  for (const auto& [from, to] : {std::pair{2, 2}, std::pair{-1, 3}, std::pair{1, 5},
                                 std::pair{5, 0}, std::pair{0, -1}}) {
    GLSWEEP(kNormal, ZG, DG, PG, from, to, 2);
  }
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(DG[i], -1.0);
    EXPECT_EQ(PG[i], -1.0);
  }
}

}  // namespace
}  // namespace endow
