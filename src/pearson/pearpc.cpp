// Pearson percentiles: the tabulated curve (PEARTB) inverted at the 19 levels by a
// bracketing search that goes on from the previous level, and linear interpolation.
#include "pearson/pearson.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "pearson/ibrack.h"
#include "pearson/peartb.h"

namespace endow {

namespace {
constexpr double PSTEP = 0.05000000074505806;   // first level and increment (0.05f)
}  // namespace

std::array<double, 19> pearson_levels() {
  std::array<double, 19> levels{};
  double PV = PSTEP;
  for (double& level : levels) {
    level = PV;
    PV = PV + PSTEP;
  }
  return levels;
}

void PEARPC(double XM, double XV, double X3, double X4, PearsonPercentiles& out) {
  const PearsonTable t = PEARTB(XM, XV, X3, X4);
  bool ok = t.ok;
  // A finite quantity without spread: its mean is its value at every level.
  const bool constant = t.constant;
  out.BETA1 = t.BETA1;
  out.BETA2 = t.BETA2;
  if (t.classified) out.TYPNAM = t.TYPNAM;
  const int32_t NPT = t.NPT;

  // A failed curve gives no numbers: every percentile and the mode are NaN.
  constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
  const double fallback = constant ? XM : kNone;

  const std::span<const double> ptab(t.PG.data(), static_cast<std::size_t>(NPT));
  out.PLEV = pearson_levels();
  int32_t JG = 0;
  for (std::size_t L = 0; L < out.PLEV.size(); ++L) {
    const double PV = out.PLEV[L];
    out.XPCT[L] = fallback;
    if (ok) {
      JG = IBRACK(PV, JG, ptab);
      if (JG < 1 || JG > NPT - 1) {
        // Not a bracketed interval (a table that is not finite and ascending): report the
        // whole computation as failed rather than index outside the grid.
        ok = false;
        std::fill(out.XPCT.begin(), out.XPCT.end(), kNone);
      } else {
        const auto j = static_cast<std::size_t>(JG - 1);
        const double z = (t.ZG[j + 1] - t.ZG[j]) * (PV - t.PG[j]) / (t.PG[j + 1] - t.PG[j]) + t.ZG[j];
        out.XPCT[L] = z * t.SD + XM;
      }
    }
  }

  out.XMODE = ok ? XM - t.B1 * t.SD : fallback;
  out.IERR = ok || constant ? 0 : 1;
}

}  // namespace endow
