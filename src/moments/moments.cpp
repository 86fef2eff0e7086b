// Moment algebra of independent products, Bernoulli mixtures and comonotone sums.
//
// PRODMO: for independent X = mx + a and Y = my + b (a, b centred) the product deviates
//         from its mean by mx b + my a + a b; expanding its powers and taking expectations
//         factor by factor gives the central moments of XY from those of X and Y alone.
//         The fourth is formed from central moments only: through raw fourth moments it
//         would subtract terms of order mx^4 my^4 and lose every digit for tight factors.
// UNCMO:  central moments of B*X with B ~ Bernoulli(P) independent of X.
// SUMMO:  for Y an increasing linear function of X the k-th roots of the k-th central
//         moments add; the rule is applied to any pair of regions or classes.
#include "moments/moments.h"

#include <cmath>

namespace endow {

namespace {
// The double nearest to one third, as the exponent of the signed cube root.
constexpr double kThird = 0.3333333333333333;

double signed_cube_root(double t) {
  const double c = std::pow(std::fabs(t), kThird);
  return t < 0.0 ? -c : c;
}
}  // namespace

Shape SHAPE(const MOMENTS& x) {
  Shape r;
  if (x.VAR > 0.0) {
    if (x.MEAN > 0.0) r.CVAR = std::sqrt(x.VAR) / x.MEAN;
    r.SKEW = x.MU3 / std::pow(x.VAR, 1.5);
    r.KURT = x.MU4 / (x.VAR * x.VAR);
  }
  return r;
}

MOMENTS PRODMO(const MOMENTS& x, const MOMENTS& y) {
  const double mx = x.MEAN, vx = x.VAR, tx = x.MU3, qx = x.MU4;
  const double my = y.MEAN, vy = y.VAR, ty = y.MU3, qy = y.MU4;
  const double mx2 = mx * mx;
  const double my2 = my * my;
  MOMENTS z;
  z.MEAN = mx * my;
  z.VAR = mx2 * vy + my2 * vx + vx * vy;
  z.MU3 =
      (my2 + 3.0 * vy) * tx * my + (mx2 + 3.0 * vx) * ty * mx + 6.0 * mx * my * vx * vy + tx * ty;
  const double mx4 = mx2 * mx2;
  const double my4 = my2 * my2;
  z.MU4 = mx4 * qy + my4 * qx + qx * qy + 6.0 * mx2 * my2 * vx * vy + 6.0 * mx2 * vx * qy +
          6.0 * my2 * vy * qx + 12.0 * mx2 * my * vx * ty + 12.0 * mx * my2 * vy * tx +
          12.0 * mx * my * tx * ty + 4.0 * mx * tx * qy + 4.0 * my * ty * qx;
  return z;
}

MOMENTS UNCMO(const MOMENTS& x, double P) {
  const double m = x.MEAN, v = x.VAR, t = x.MU3, q = x.MU4;
  const double p = P;
  const double p1 = 1.0 - p;
  const double m2 = m * m;
  MOMENTS z;
  z.MEAN = p * m;
  z.VAR = (p1 * m * m + v) * p;
  z.MU3 = (((1.0 - 2.0 * p) * (m2 * m) + 3.0 * m * v) * p1 + t) * p;
  const double a = (3.0 * p * p - 3.0 * p) + 1.0;
  z.MU4 = (a * p1 * (m2 * m2) + 6.0 * (p1 * p1) * m2 * v + 4.0 * p1 * m * t + q) * p;
  return z;
}

MOMENTS SUMMO(const MOMENTS& x, const MOMENTS& y) {
  MOMENTS z;
  z.MEAN = x.MEAN + y.MEAN;
  z.VAR = 2.0 * std::sqrt(x.VAR * y.VAR) + x.VAR + y.VAR;
  const double c = signed_cube_root(x.MU3) + signed_cube_root(y.MU3);
  z.MU3 = (c * c) * c;
  const double r = std::pow(x.MU4, 0.25) + std::pow(y.MU4, 0.25);
  z.MU4 = (r * r) * (r * r);
  return z;
}

}  // namespace endow
