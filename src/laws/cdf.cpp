// Distribution function and quantiles of normal and three-parameter lognormal laws through
// the standard normal approximations CNORM and ZNORM. The reflected law is handled through
// its mirror image.
#include "laws/cdf.h"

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

double LAWQNT(const LAW& law, double P) {
  double Q = P;
  if (law.LTYPE < 0) Q = 1.0 - P;
  const double r = ZNORM(Q) * law.SIGMA + law.XMU;
  if (law.LTYPE == 0) return r;
  return static_cast<double>(law.LTYPE) * std::exp(r) + law.TAU;
}

}  // namespace endow
