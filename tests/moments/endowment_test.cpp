// Endowment moments of a region from its factor table.
#include "moments/endowment.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ulps.h"

namespace endow {
namespace {

using testing::ExpectMomentsEq;
using testing::WithinUlps;

const MOMENTS kOne{1, 0, 0, 0};

TEST(Endmom, StartUpFactorsGiveAHundredth) {
  const EndowmentMoments e = ENDMOM({kOne, kOne, kOne, kOne}, {1, 1, 1, 1}, 1.0);
  ExpectMomentsEq(e.UMOM, MOMENTS{0.01, 0, 0, 0});
  ExpectMomentsEq(e.EMOM, MOMENTS{0.01, 0, 0, 0});
  for (const Shape& s : {e.USHAPE, e.ESHAPE}) {
    EXPECT_EQ(s.CVAR, 0.0);
    EXPECT_EQ(s.SKEW, 0.0);
    EXPECT_EQ(s.KURT, 0.0);
  }
}

TEST(Endmom, ConstantFactors) {
  // A = 100, F = 0.5, T = 1000, G = 0.2: U = 100 tons.
  const EndowmentMoments e = ENDMOM({kOne, kOne, kOne, kOne}, {100, 0.5, 1000, 0.2}, 1.0);
  ExpectMomentsEq(e.UMOM, MOMENTS{100, 0, 0, 0});
  ExpectMomentsEq(e.EMOM, e.UMOM);
  // With PO = 0.5 a constant c becomes (c/2, c^2/4, 0, c^4/16).
  const EndowmentMoments half = ENDMOM({kOne, kOne, kOne, kOne}, {100, 0.5, 1000, 0.2}, 0.5);
  ExpectMomentsEq(half.EMOM, MOMENTS{50, 2500, 0, 6.25e6});
  EXPECT_EQ(half.ESHAPE.CVAR, 1.0);
  EXPECT_EQ(half.ESHAPE.SKEW, 0.0);
  EXPECT_EQ(half.ESHAPE.KURT, 1.0);
}

TEST(Endmom, NormalisedFactorsFirstThenTheScales) {
  const std::array<MOMENTS, 4> nmom{
      MOMENTS{0.6, 0.02, 0.001, 0.002}, MOMENTS{0.45, 0.01, -0.0004, 0.0003},
      MOMENTS{0.5, 0.03, 0.004, 0.003}, MOMENTS{0.7, 0.005, 0.0001, 0.0001}};
  const std::array<double, 4> scale{2500.0, 0.3, 7.0e5, 0.15};
  const double PO = 0.4;
  const EndowmentMoments e = ENDMOM(nmom, scale, PO);

  MOMENTS r = PRODMO(nmom[0], MOMENTS{0.01, 0, 0, 0});
  r = PRODMO(r, nmom[1]);
  r = PRODMO(r, nmom[2]);
  r = PRODMO(r, nmom[3]);
  const double sc = 0.15 * (7.0e5 * (0.3 * 2500.0));
  const MOMENTS u = PRODMO(r, MOMENTS{sc, 0, 0, 0});
  ExpectMomentsEq(e.UMOM, u);
  ExpectMomentsEq(e.EMOM, UNCMO(u, PO));
  const Shape us = SHAPE(u), es = SHAPE(e.EMOM);
  EXPECT_EQ(e.USHAPE.CVAR, us.CVAR);
  EXPECT_EQ(e.USHAPE.KURT, us.KURT);
  EXPECT_EQ(e.ESHAPE.SKEW, es.SKEW);

  // Independently: the mean of a product of independent factors is the product of means,
  // and the squared coefficients of variation combine as prod(1 + cv^2) - 1.
  double mean = 0.01, cv2 = 1.0;
  for (std::size_t k = 0; k < 4; ++k) {
    mean *= nmom[k].MEAN * scale[k];
    cv2 *= 1.0 + nmom[k].VAR / (nmom[k].MEAN * nmom[k].MEAN);
  }
  EXPECT_TRUE(WithinUlps(e.UMOM.MEAN, mean, 8));
  EXPECT_TRUE(WithinUlps(e.UMOM.VAR, (cv2 - 1.0) * mean * mean, 64));
  EXPECT_TRUE(WithinUlps(e.EMOM.MEAN, PO * mean, 8));
}

TEST(Qunc, QuotedCases) {
  for (const double p : {0.0, 0.05, 0.5, 0.975, 1.0}) {
    EXPECT_EQ(QUNC(p, 1.0), p);
    EXPECT_EQ(QUNC(p, 0.0), 1.0);
  }
  EXPECT_TRUE(WithinUlps(QUNC(0.05, 0.4), 0.62, 1));
}

}  // namespace
}  // namespace endow
