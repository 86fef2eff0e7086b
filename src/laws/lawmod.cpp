/*
 * Takes a law's mode in closed form, then clamps it to the truncation interval.
 */
#include "laws/lawmod.h"

#include <algorithm>
#include <cmath>

#include "laws/cdf.h"

namespace endow {

double LAWMOD(const LAW& law, bool truncated, double XLO, double XHI) {
  if (law.LTYPE == 0) return law.XMU;
  const double e = std::exp(law.XMU - law.SIGMA * law.SIGMA);
  const double mode = law.LTYPE > 0 ? law.TAU + e : law.TAU - e;
  // The negated comparison also sends a NaN difference to the untruncated mode.
  if (!truncated || !(LAWCDF(law, XHI) - LAWCDF(law, XLO) > 0.0)) return mode;
  return std::min(std::max(mode, XLO), XHI);
}

}  // namespace endow
