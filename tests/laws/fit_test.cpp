// Three-point fits with the default levels 5 and 95 per cent.
#include "laws/fit.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "support/compare.h"
#include "laws/normal.h"

namespace endow {
namespace {

using testing::RoundsTo;
using testing::WithinUlps;

const double C1 = ZNORM(0.05);
const double C2 = ZNORM(0.95);

struct FitCase {
  const char* name;
  double x1, mode, x2;
  int32_t ltype;
  double xmu, sigma, tau;                    // quoted values
  int xmu_digits, sigma_digits, tau_digits;  // their significant digits, 0 if not quoted
};

TEST(Fitlaw, QuotedFits) {
  const FitCase cases[] = {
      {"right-skewed", 1.0, 2.0, 10.0, 1, 1.19, 0.679, -0.078, 3, 3, 2},
      {"left-skewed", 0.2, 0.9, 1.0, -1, -1.15, 0.640, 1.11, 3, 3, 3},
      {"symmetric", 0.5, 0.6, 0.7, 0, 0.6, 0.061, 0.0, 1, 2, 0},
      {"nearly symmetric", 0.5, 0.6, 0.7 + 2e-4, 0, 0.6, 0.061, 0.0, 1, 2, 0},
      {"just asymmetric", 0.5, 0.6, 0.701, 1, 0.0, 3.48e-3, -17.0, 0, 3, 3},
      {"mode at X1", 0.1, 0.1, 1.0, 1, 0.0, 0.0, 0.096, 0, 0, 2},
      {"mode at X2", 0.2, 1.0, 1.0, -1, 0.0, 0.0, 1.00, 0, 0, 3},
      {"threshold above 0", 0.3, 0.32, 1.0, 1, 0.0, 0.0, 0.277, 0, 0, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const LAW law = FITLAW(c.x1, c.mode, c.x2, C1, C2);
    EXPECT_EQ(law.LTYPE, c.ltype);
    if (c.xmu_digits > 0) {
      EXPECT_TRUE(RoundsTo(law.XMU, c.xmu, c.xmu_digits));
    }
    if (c.sigma_digits > 0) {
      EXPECT_TRUE(RoundsTo(law.SIGMA, c.sigma, c.sigma_digits));
    }
    if (c.tau_digits > 0) {
      EXPECT_TRUE(RoundsTo(law.TAU, c.tau, c.tau_digits));
    }
    if (c.ltype == 0) {
      EXPECT_EQ(law.TAU, 0.0);
    }
  }
}

TEST(Fitlaw, NormalLawAveragesTheTwoTailDeviations) {
  const LAW law = FITLAW(0.5, 0.6, 0.7, C1, C2);
  ASSERT_EQ(law.LTYPE, 0);
  EXPECT_EQ(law.XMU, 0.6);
  EXPECT_NEAR(law.SIGMA, 0.1 / std::fabs(C1), 1e-15);
  // Only 2e-4 of asymmetry is absorbed: the upper tail stretches SIGMA by half of it.
  const LAW wide = FITLAW(0.5, 0.6, 0.7 + 2e-4, C1, C2);
  ASSERT_EQ(wide.LTYPE, 0);
  EXPECT_NEAR(wide.SIGMA, (0.1 / std::fabs(C1) + (0.1 + 2e-4) / C2) / 2.0, 1e-15);
}

TEST(Fitlaw, NormalityToleranceIsRelativeToTheRange) {
  // D = |(X1 - MODE) C2 - (X2 - MODE) C1| = |C1| * excess for points 0, 0.5, 1 + excess;
  // the law stays normal while that is within 0.0023 (1 + excess).
  const double edge = 0.0023 / (std::fabs(C1) - 0.0023);
  EXPECT_EQ(FITLAW(-0.5, 0.0, 0.5 + 0.999 * edge, C1, C2).LTYPE, 0);
  EXPECT_EQ(FITLAW(-0.5, 0.0, 0.5 + 1.001 * edge, C1, C2).LTYPE, 1);
  EXPECT_EQ(FITLAW(-0.5 - 1.001 * edge, 0.0, 0.5, C1, C2).LTYPE, -1);
}

TEST(Fitlaw, LognormalPassesThroughTheThreePoints) {
  const LAW law = FITLAW(1.0, 2.0, 10.0, C1, C2);
  ASSERT_EQ(law.LTYPE, 1);
  const double mode = law.TAU + std::exp(law.XMU - law.SIGMA * law.SIGMA);
  const double x1 = law.TAU + std::exp(law.XMU + C1 * law.SIGMA);
  const double x2 = law.TAU + std::exp(law.XMU + C2 * law.SIGMA);
  EXPECT_NEAR(x1, 1.0, 1e-14);  // TAU is solved from X1
  EXPECT_NEAR(mode, 2.0, 1e-6);
  EXPECT_NEAR(x2, 10.0, 1e-6);

  const LAW left = FITLAW(0.2, 0.9, 1.0, C1, C2);
  ASSERT_EQ(left.LTYPE, -1);
  EXPECT_NEAR(left.TAU - std::exp(left.XMU - left.SIGMA * left.SIGMA), 0.9, 1e-7);
  EXPECT_NEAR(left.TAU - std::exp(left.XMU - C1 * left.SIGMA), 0.2, 1e-7);
  EXPECT_NEAR(left.TAU - std::exp(left.XMU - C2 * left.SIGMA), 1.0, 1e-14);
}

TEST(Fitlaw, ModeAtAnEndGivesSigmaOfTheDeviate) {
  // R(|C1|) = 0 exactly in the model: the mode at X1 needs SIGMA = |C1|.
  const LAW at_x1 = FITLAW(0.1, 0.1, 1.0, C1, C2);
  ASSERT_EQ(at_x1.LTYPE, 1);
  EXPECT_NEAR(at_x1.SIGMA, std::fabs(C1), 1e-6);
  const LAW at_x2 = FITLAW(0.2, 1.0, 1.0, C1, C2);
  ASSERT_EQ(at_x2.LTYPE, -1);
  EXPECT_NEAR(at_x2.SIGMA, C2, 1e-6);
  EXPECT_GT(at_x2.TAU, 1.0);
}

TEST(Fitlaw, ModeLeftOfX1HasNoLaw) {
  // The direct fit finds RMODE below its lowest ratio, the mirror fails its check on MODE.
  struct Points {
    double x1, mode, x2;
  };
  for (const Points p : {Points{0.1, 0.09, 1.0}, Points{0.5, 0.4, 1.0}}) {
    const LAW law = FITLAW(p.x1, p.mode, p.x2, C1, C2);
    EXPECT_EQ(law.LTYPE, 2) << p.mode;
    EXPECT_EQ(law.XMU, 0.0);
    EXPECT_EQ(law.SIGMA, 0.0);
    EXPECT_EQ(law.TAU, 0.0);
    EXPECT_FALSE(std::signbit(law.TAU));
  }
}

TEST(Fitlaw, LowestRelativeModeIsTheRatioAtTheShrunkBound) {
  // The bound search ends near the minimum of R at about 1.91, where R = -7.42e-4.
  // Points 0, MODE, 1 have RMODE = MODE.
  const LAW inside = FITLAW(0.0, -7.41e-4, 1.0, C1, C2);
  EXPECT_EQ(inside.LTYPE, 1);
  EXPECT_GT(inside.SIGMA, 1.89);
  EXPECT_LT(inside.SIGMA, 1.91);
  EXPECT_EQ(FITLAW(0.0, -7.43e-4, 1.0, C1, C2).LTYPE, 2);
}

TEST(Fitlaw, ScaleFree) {
  struct Points {
    double x1, mode, x2;
  };
  for (const Points p : {Points{1.0, 2.0, 10.0}, Points{0.2, 0.9, 1.0}, Points{0.5, 0.6, 0.7}}) {
    SCOPED_TRACE(p.x1);
    const LAW law = FITLAW(p.x1, p.mode, p.x2, C1, C2);
    // Division by 8 is exact, so the fit sees the same ratios.
    const LAW eighth = FITLAW(p.x1 / 8.0, p.mode / 8.0, p.x2 / 8.0, C1, C2);
    ASSERT_EQ(eighth.LTYPE, law.LTYPE);
    if (law.LTYPE == 0) {
      EXPECT_EQ(eighth.XMU, law.XMU / 8.0);
      EXPECT_EQ(eighth.SIGMA, law.SIGMA / 8.0);
    } else {
      EXPECT_EQ(eighth.SIGMA, law.SIGMA);
      EXPECT_TRUE(WithinUlps(eighth.XMU, law.XMU - std::log(8.0)));
      // TAU is a difference of two terms of the size of the points: its rounding error is
      // a few ulps of the points, not of TAU.
      const double size = std::fmax(std::fabs(p.x1), std::fabs(p.x2)) / 8.0;
      EXPECT_NEAR(eighth.TAU, law.TAU / 8.0, 4 * DBL_EPSILON * size);
    }
  }
  // Division by 10 changes the ratios by rounding only.
  const LAW law = FITLAW(1.0, 2.0, 10.0, C1, C2);
  const LAW tenth = FITLAW(0.1, 0.2, 1.0, C1, C2);
  ASSERT_EQ(tenth.LTYPE, 1);
  EXPECT_NEAR(tenth.SIGMA, law.SIGMA, 1e-13);
  EXPECT_NEAR(tenth.XMU, law.XMU - std::log(10.0), 1e-13);
  EXPECT_TRUE(RoundsTo(tenth.XMU, -1.11));
  EXPECT_NEAR(tenth.TAU, law.TAU / 10.0, 1e-13);
}

TEST(Fitlaw, StoppingIterateDependsOnTheShrunkBound) {
  // Newton starts at half the bound 0.9990000128746033 * s and stops once the residual is
  // below 1e-7, so the last iterate carries the start in its 13th and later digits. The bound
  // shrunk by 0.999 in double precision moves these SIGMA by 5e-14 and 1e-13.
  EXPECT_NEAR(FITLAW(1.0, 2.0, 10.0, C1, C2).SIGMA, 0.67921866794610375, 1e-14);
  EXPECT_NEAR(FITLAW(0.3, 0.32, 1.0, C1, C2).SIGMA, 1.0479784129662102, 1e-14);
}

TEST(Fitlaw, ReflectedFitIsTheDirectFitOfTheMirroredPoints) {
  const LAW left = FITLAW(0.2, 0.9, 1.0, C1, C2);
  // The mirror image's lower point -1.0 sits at deviate -C2, its upper point -0.2 at -C1.
  const LAW right = FITLAW(-1.0, -0.9, -0.2, -C2, -C1);
  ASSERT_EQ(left.LTYPE, -1);
  ASSERT_EQ(right.LTYPE, 1);
  EXPECT_EQ(left.XMU, right.XMU);
  EXPECT_EQ(left.SIGMA, right.SIGMA);
  EXPECT_EQ(left.TAU, -right.TAU);
}

TEST(L3mode, NewtonConvergesOnTheFifthEvaluation) {
  const L3Fit fit = L3MODE(1.0, 2.0, 10.0, C1, C2);
  EXPECT_EQ(fit.ISTAT, 0);
  EXPECT_EQ(fit.NEVAL, 5);
}

TEST(L3mode, IterationLimitKeepsTheLastIterate) {
  // Symmetric points put RMODE a hair below R1: the root lies below the lowest SIGMA, the
  // iterates stick at the clamp and the residual never reaches the tolerance.
  const L3Fit fit = L3MODE(0.5, 0.6, 0.7, C1, C2);
  EXPECT_EQ(fit.ISTAT, 1);
  EXPECT_EQ(fit.NEVAL, 100);
  EXPECT_EQ(fit.SIGMA, 0.001);
  EXPECT_TRUE(std::isfinite(fit.XMU));
  EXPECT_TRUE(std::isfinite(fit.TAU));
}

TEST(L3mode, RejectedPointsLeaveZeros) {
  struct Case {
    const char* name;
    double x1, mode, x2, c1, c2;
  };
  const Case cases[] = {
      {"C1 not negative", 1.0, 2.0, 10.0, 0.0, C2},
      {"C2 not positive", 1.0, 2.0, 10.0, C1, 0.0},
      {"mode at X2", 0.2, 1.0, 1.0, C1, C2},
      {"X1 not below X2", 10.0, 2.0, 10.0, C1, C2},
      {"mode right of the normal position", 0.2, 0.9, 1.0, C1, C2},
      {"mode too far left", 0.1, 0.09, 1.0, C1, C2},
  };
  for (const auto& c : cases) {
    const L3Fit fit = L3MODE(c.x1, c.mode, c.x2, c.c1, c.c2);
    EXPECT_EQ(fit.ISTAT, 2) << c.name;
    EXPECT_EQ(fit.XMU, 0.0) << c.name;
    EXPECT_EQ(fit.SIGMA, 0.0) << c.name;
    EXPECT_EQ(fit.TAU, 0.0) << c.name;
  }
}

}  // namespace
}  // namespace endow
