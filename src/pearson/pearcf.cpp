// Pearson curve coefficients from the moments, support from the real roots of the
// quadratic denominator, and the cancellation of the factor (z + B1) shared by numerator
// and denominator when the denominator vanishes at the mode.
#include "pearson/pearcf.h"

#include <algorithm>
#include <cmath>

#include "pearson/pearty.h"

namespace endow {

namespace {
constexpr double TOL = 0.0001;
constexpr double XBOUND = 10.0;        // never tabulate beyond +-10 SD
constexpr double RSHRNK = 0.99999999;  // keeps the support just inside a root of ED
constexpr double LINRAT = 1e16;        // |B2| this much smaller than B0, B1 counts as 0
constexpr double DISCMN = -1e-20;      // discriminant below this: complex roots
constexpr double ZERMOD = 1e-20;       // |ED(-B1)| below this: common factor at the mode
constexpr double CANCEL = 1e-4;        // 4 B0 B2 / B1^2 below this: a root's form cancels
}  // namespace

PearsonFit PEARCF(double XV, double X3, double X4) {
  PearsonFit fit;
  const double SD = std::sqrt(XV);
  const double SKEW = X3 / std::pow(SD, 3.0);
  fit.BETA1 = SKEW * SKEW;
  fit.BETA2 = X4 / (XV * XV);

  const PearsonType t = PEARTY(fit.BETA1, fit.BETA2, TOL);
  fit.DENOM = t.DENOM;
  fit.KAPPA = t.KAPPA;
  fit.ITYPE = t.ITYPE;
  fit.TYPNAM = t.TYPNAM;

  // A DENOM of exactly 0 (BETA2 = 1.8 + 1.2 BETA1 hit exactly) leaves the coefficients
  // undefined: no curve is built from them, whatever the type code says.
  if (fit.DENOM == 0.0) return fit;
  const double BETA1 = fit.BETA1;
  const double BETA2 = fit.BETA2;
  const double DENOM = fit.DENOM;
  const double B0 = (4.0 * BETA2 - 3.0 * BETA1) / DENOM;
  const double B1 = (BETA2 + 3.0) * SKEW / DENOM;
  const double B2 = (2.0 * BETA2 - 3.0 * BETA1 - 6.0) / DENOM;
  fit.B0 = B0;
  fit.B1 = B1;
  fit.B2 = B2;
  if (fit.ITYPE <= 0) return fit;

  double ZLO = -XBOUND;
  double ZHI = XBOUND;
  if (std::max(std::fabs(B0), std::fabs(B1)) > std::fabs(B2) * LINRAT) {
    // Linear denominator: its one root, if it lies within the bounds.
    if (10.0 * std::fabs(B1) >= std::fabs(B0)) {
      const double q = -(B0 / B1) * RSHRNK;
      if (q > 0.0) ZHI = q;
      if (q < 0.0) ZLO = q;
    }
  } else {
    const double D = B1 * B1 - B0 * B2 * 4.0;
    if (D > DISCMN) {
      // Roots q1 = (-B1 + w)/(2 B2) and q2 = (-B1 - w)/(2 B2), pulled toward 0. When
      // 4 B0 B2 is tiny next to B1^2 (B2 rounding noise, as for gamma moments), the root
      // whose numerator cancels has no correct digit left in that form; it is then taken
      // from the product of the roots, B0/B2, instead (Press et al., Numerical Recipes
      // 5.6), which gives the root of the nearly linear denominator, near -B0/B1.
      const double w = std::sqrt(std::max(D, 0.0));
      double q1 = (-B1 + w) * RSHRNK / (B2 * 2.0);
      double q2 = (-B1 - w) * RSHRNK / (B2 * 2.0);
      if (std::fabs(B0 * B2 * 4.0) < CANCEL * (B1 * B1)) {
        if (B1 > 0.0) q1 = (B0 * 2.0) * RSHRNK / (-B1 - w);
        if (B1 < 0.0) q2 = (B0 * 2.0) * RSHRNK / (-B1 + w);
      }
      if (q1 < 0.0) ZLO = std::max(ZLO, q1);
      if (q2 < 0.0) ZLO = std::max(ZLO, q2);
      if (q1 > 0.0) ZHI = std::min(ZHI, q1);
      if (q2 > 0.0) ZHI = std::min(ZHI, q2);
    }
  }
  fit.ZLO = ZLO;
  fit.ZHI = ZHI;

  PearsonCurve c{B1, 1.0, B0, B1, B2};
  if (std::fabs(B1 * B1 * B2 - B1 * B1 + B0) < ZERMOD) {
    // ED(-B1) = 0: ED = (z + B1)(B2 z + (1 - B2) B1), so -EN/ED = -1/(B2 z + (1 - B2) B1).
    c = PearsonCurve{1.0, 0.0, (1.0 - B2) * B1, B2, 0.0};
  }
  fit.CURVE = c;
  return fit;
}

}  // namespace endow
