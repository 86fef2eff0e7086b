// Pearson percentiles against the exact quantiles of curves that are members of the Pearson
// system, so that the fitted curve is the law itself: a gamma law (type III), a beta law
// (type I) and a Student t law with 10 degrees of freedom (type VII). The exact quantiles
// are found by bisection on closed-form distribution functions that share nothing with the
// quadrature under test: the power series of the incomplete gamma function, the binomial
// sum of the incomplete beta function for integer parameters, and the finite cosine series
// of the t distribution for even degrees of freedom (Abramowitz-Stegun 6.5.29, 26.5.7,
// 26.7.3). Those functions are first checked against published quantiles.
//
// Tolerance. The tabulated distribution is inverted by linear interpolation between grid
// points; on an interval of width h this misplaces a quantile by about
// (h^2/8) |d ln f/dz| standard deviations, while the two-point rule's own error on such
// an interval is of order h^4/4320 |f''''/f| and negligible. The widest spacings inside the
// central 90 %, about 0.16 SD, lie on the long side of the skewed curves, whose grids are
// nearly even (75 points over the 10.6 SD above the gamma(2.5) mode), and there
// |d ln f/dz| <= 1.2; where the slope is steeper (up to 1.5 in the t tails, 1.9 on the
// short side of the beta law) the spacing is below 0.1 SD. So every level is within about
// 4e-3 SD (seen: 2.3e-3 for gamma(2.5), 2.0e-3 for gamma(6), 0.8e-3 for t, 0.7e-3 for
// beta). A support cut short, a grid or sweep that leaves part of the support out, or an
// interpolation in the wrong interval moves quantiles by 1e-2 SD or more (a gamma(2.5)
// support cut at -1.4 instead of -1.58 SD gives 3.4e-2).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "pearson/pearson.h"

namespace endow {
namespace {

constexpr double kTolSd = 4e-3;

// Regularized lower incomplete gamma P(a, x) by its power series (A&S 6.5.29).
double gamma_cdf(double a, double x) {
  if (x <= 0.0) return 0.0;
  double term = 1.0;
  double sum = 1.0;
  for (int n = 1; n < 2000 && term > 1e-18 * sum; ++n) {
    term *= x / (a + n);
    sum += term;
  }
  return std::exp(a * std::log(x) - x - std::lgamma(a + 1.0)) * sum;
}

// Regularized incomplete beta I_x(2, 5) as a binomial tail (A&S 26.5.7 with n = 6).
double beta25_cdf(double x) {
  if (x <= 0.0) return 0.0;
  if (x >= 1.0) return 1.0;
  const double binom[7] = {1, 6, 15, 20, 15, 6, 1};
  double s = 0.0;
  for (int j = 2; j <= 6; ++j) s += binom[j] * std::pow(x, j) * std::pow(1.0 - x, 6 - j);
  return s;
}

// Student t with 10 degrees of freedom (A&S 26.7.3, even degrees of freedom).
double t10_cdf(double t) {
  const double theta = std::atan(t / std::sqrt(10.0));
  const double c2 = std::cos(theta) * std::cos(theta);
  double term = 1.0;
  double sum = 1.0;
  for (int k = 1; k <= 4; ++k) {
    term *= (2.0 * k - 1.0) / (2.0 * k) * c2;
    sum += term;
  }
  return 0.5 * (1.0 + std::sin(theta) * sum);
}

double quantile(const std::function<double(double)>& cdf, double p, double lo, double hi) {
  for (int i = 0; i < 200; ++i) {
    const double mid = 0.5 * (lo + hi);
    (cdf(mid) < p ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi);
}

struct Law {
  const char* name;
  std::function<double(double)> cdf;
  double lo, hi;                // bracket for the bisection
  double mean, mu2, mu3, mu4;   // central moments
  const char* type;
};

Law gamma_law(double shape, double scale) {
  const double s2 = scale * scale;
  return {"gamma", [=](double x) { return gamma_cdf(shape, x / scale); },
          0.0, 100.0 * shape * scale,
          shape * scale, shape * s2, 2.0 * shape * s2 * scale,
          3.0 * shape * (shape + 2.0) * s2 * s2, "TYPE III  "};
}

Law beta25_law() {
  // Central moments from the raw moments E X^k = prod (2 + r)/(7 + r), r < k.
  const double m1 = 2.0 / 7.0;
  const double m2 = m1 * 3.0 / 8.0;
  const double m3 = m2 * 4.0 / 9.0;
  const double m4 = m3 * 5.0 / 10.0;
  const double v = m2 - m1 * m1;
  const double c3 = m3 - 3.0 * m1 * m2 + 2.0 * m1 * m1 * m1;
  const double c4 = m4 - 4.0 * m1 * m3 + 6.0 * m1 * m1 * m2 - 3.0 * m1 * m1 * m1 * m1;
  return {"beta(2,5)", beta25_cdf, 0.0, 1.0, m1, v, c3, c4, "TYPE I    "};
}

Law t10_law() {
  return {"t(10)", t10_cdf, -50.0, 50.0, 0.0, 10.0 / 8.0, 0.0, 300.0 / 48.0, "TYPE VII  "};
}

TEST(Accuracy, ReferenceDistributionFunctionsMatchPublishedQuantiles) {
  // Chi-square with 5 degrees of freedom is gamma(2.5, scale 2).
  const Law chi5 = gamma_law(2.5, 2.0);
  EXPECT_NEAR(quantile(chi5.cdf, 0.05, chi5.lo, chi5.hi), 1.145476, 1e-6);
  EXPECT_NEAR(quantile(chi5.cdf, 0.50, chi5.lo, chi5.hi), 4.351460, 1e-6);
  EXPECT_NEAR(quantile(chi5.cdf, 0.95, chi5.lo, chi5.hi), 11.070498, 1e-6);
  EXPECT_NEAR(quantile(t10_cdf, 0.90, -50.0, 50.0), 1.372184, 1e-6);
  EXPECT_NEAR(quantile(t10_cdf, 0.95, -50.0, 50.0), 1.812461, 1e-6);
  EXPECT_NEAR(quantile(t10_cdf, 0.975, -50.0, 50.0), 2.228139, 1e-6);
  // I_0.2(2, 5) = 1 - 0.8^6 - 6 (0.2) 0.8^5 = 0.34464 and I_0.5(2, 5) = 57/64.
  EXPECT_NEAR(beta25_cdf(0.2), 0.34464, 1e-15);
  EXPECT_NEAR(beta25_cdf(0.5), 57.0 / 64.0, 1e-15);
}

TEST(Accuracy, PercentilesOfPearsonMembersMatchTheirExactQuantiles) {
  const Law laws[] = {gamma_law(2.5, 2.0), gamma_law(6.0, 0.5), beta25_law(), t10_law()};
  for (const Law& law : laws) {
    SCOPED_TRACE(law.name);
    PearsonPercentiles o;
    PEARPC(law.mean, law.mu2, law.mu3, law.mu4, o);
    ASSERT_EQ(o.IERR, 0);
    EXPECT_EQ(o.TYPNAM, law.type);
    const double sd = std::sqrt(law.mu2);
    for (int l = 0; l < 19; ++l) {
      const double exact = quantile(law.cdf, o.PLEV[l], law.lo, law.hi);
      EXPECT_NEAR(o.XPCT[l], exact, kTolSd * sd) << "level " << o.PLEV[l];
    }
  }
}

}  // namespace
}  // namespace endow
