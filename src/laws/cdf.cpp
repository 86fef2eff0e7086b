// Distribution function and quantiles of normal and three-parameter lognormal laws through
// the standard normal approximations CNORM and ZNORM. The reflected law is handled through
// its mirror image.
#include "laws/cdf.h"

#include <algorithm>
#include <cmath>

#include "laws/normal.h"

namespace endow {

double L3CDF(double XMU, double SIGMA, double TAU, double X) {
  if (X <= TAU) return 0.0;
  return CNORM((std::log(X - TAU) - XMU) / SIGMA);
}

double LAWCDF(const LAW& law, double X) {
  if (law.LTYPE < 0) return 1.0 - L3CDF(law.XMU, law.SIGMA, -law.TAU, -X);
  if (law.LTYPE == 0) return CNORM((X - law.XMU) / law.SIGMA);
  return L3CDF(law.XMU, law.SIGMA, law.TAU, X);
}

double TRNCDF(const LAW& law, bool truncated, double XLO, double XHI, double X) {
  if (!truncated || law.LTYPE == 0) return LAWCDF(law, X);
  const double FL = LAWCDF(law, XLO);
  const double FH = LAWCDF(law, XHI);
  if (!(FH - FL > 0.0)) return LAWCDF(law, X);
  if (X < XLO) return 0.0;
  if (X >= XHI) return 1.0;
  const double F = (LAWCDF(law, X) - FL) / (FH - FL);
  return std::min(std::max(F, 0.0), 1.0);
}

double LAWQNT(const LAW& law, double P) {
  double Q = P;
  if (law.LTYPE < 0) Q = 1.0 - P;
  const double r = ZNORM(Q) * law.SIGMA + law.XMU;
  if (law.LTYPE == 0) return r;
  return static_cast<double>(law.LTYPE) * std::exp(r) + law.TAU;
}

}  // namespace endow
