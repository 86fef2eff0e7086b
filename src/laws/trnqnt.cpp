// Bisection on z: the bracket [-40, 40] halves until its midpoint is one of its ends or
// 200 halvings have been made, whichever is first; the upper end, where the distribution
// function has reached P, is the quantile.
#include "laws/trnqnt.h"

#include <algorithm>
#include <cmath>

#include "laws/cdf.h"

namespace endow {

namespace {

constexpr double kZ = 40.0;
constexpr int kHalvings = 200;

// The law's value at z, increasing in z.
double value_at(const LAW& law, double z) {
  if (law.LTYPE == 0) return law.XMU + law.SIGMA * z;
  if (law.LTYPE > 0) return law.TAU + std::exp(law.XMU + law.SIGMA * z);
  return law.TAU - std::exp(law.XMU - law.SIGMA * z);
}

}  // namespace

double TRNQNT(const LAW& law, bool truncated, double XLO, double XHI, double P) {
  double lo = -kZ, hi = kZ;
  if (P > 0.0) {
    for (int i = 0; i < kHalvings; ++i) {
      const double mid = 0.5 * (lo + hi);
      if (mid == lo || mid == hi) break;
      if (TRNCDF(law, truncated, XLO, XHI, value_at(law, mid)) >= P) {
        hi = mid;
      } else {
        lo = mid;
      }
    }
  }
  const double X = value_at(law, P > 0.0 ? hi : lo);
  // Only an interval the law gives probability truncates it (TRNCDF).
  const bool applied = truncated && law.LTYPE != 0 &&
                       LAWCDF(law, XHI) - LAWCDF(law, XLO) > 0.0;
  if (!applied) return X;
  return std::min(std::max(X, XLO), XHI);
}

}  // namespace endow
