// Pearson percentiles: tabulation of the fitted curve on a grid about its mode by
// two-point Gauss-Legendre steps, normalisation, and inverse linear interpolation.
#include "pearson/pearson.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "pearson/glstep.h"
#include "pearson/ibrack.h"
#include "pearson/pearcf.h"
#include "pearson/zgrid.h"

namespace endow {

namespace {
constexpr int32_t NGRID = 151;
constexpr int32_t NORD = 2;
constexpr double DEGEN = 1e-16;                 // relative size of a vanishing XV or X4
constexpr double PSTART = 0.5;                  // cumulative value at the start point
constexpr double DSTART = 0.4000000059604645;   // density at the start point (0.4f)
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
  bool ok = false;
  // A finite quantity without spread: its mean is its value at every level. Rounding can
  // leave the variance of a constant a hair below zero.
  bool constant = false;
  out.BETA1 = 0.0;
  out.BETA2 = 0.0;
  int32_t NPT = NGRID;
  std::array<double, NGRID> ZG{};
  std::array<double, NGRID> DG{};
  std::array<double, NGRID> PG{};
  double SD = 0.0;
  double B1 = 0.0;

  // Also keeps the square root and the divisions away from zero and negative variances.
  if (XM * XM * DEGEN < std::min(XV, X4)) {
    SD = std::sqrt(XV);
    const PearsonFit fit = PEARCF(XV, X3, X4);
    out.TYPNAM = fit.TYPNAM;
    out.BETA1 = fit.BETA1;
    out.BETA2 = fit.BETA2;
    if (fit.ITYPE > 0 && fit.CURVE) {
      ok = true;
      const PearsonCurve& curve = *fit.CURVE;
      B1 = fit.B1;
      const double ZMODE = -B1;
      ZGRID(fit.ZLO, ZMODE, fit.ZHI, ZG, NPT, fit.BETA1);  // NPT stays odd 151

      // Start at the mode, or at the end of the grid on the mode's side when the mode lies
      // outside the support (1-based index KM).
      int32_t KM = (NPT + 1) / 2;
      if (ZMODE <= fit.ZLO) KM = 1;
      if (ZMODE >= fit.ZHI) KM = NPT;
      PG[KM - 1] = PSTART;
      DG[KM - 1] = DSTART;
      // One GLSTEP per interval, upward from KM to NPT, then downward from KM to 1.
      GLSWEEP(curve, ZG, DG, PG, KM - 1, NPT - 1, NORD);
      GLSWEEP(curve, ZG, DG, PG, KM - 1, 0, NORD);

      const double p1 = PG[0];
      const double range = PG[NPT - 1] - p1;
      if (range == 0.0) {
        ok = false;
      } else {
        const double c = 1.0 / range;
        for (int32_t i = 0; i < NPT; ++i) PG[i] = (PG[i] - p1) * c;
      }
    }
  } else {
    constant = std::isfinite(XM) && std::isfinite(XV) && XV >= -XM * XM * DEGEN;
  }

  // A failed curve gives no numbers: every percentile and the mode are NaN.
  constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
  const double fallback = constant ? XM : kNone;

  const std::span<const double> ptab(PG.data(), static_cast<std::size_t>(NPT));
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
        const double z = (ZG[j + 1] - ZG[j]) * (PV - PG[j]) / (PG[j + 1] - PG[j]) + ZG[j];
        out.XPCT[L] = z * SD + XM;
      }
    }
  }

  out.XMODE = ok ? XM - B1 * SD : fallback;
  out.IERR = ok || constant ? 0 : 1;
}

}  // namespace endow
