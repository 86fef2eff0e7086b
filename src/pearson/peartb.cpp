// Tabulation of a Pearson curve about its mode by two-point Gauss-Legendre steps, and its
// normalisation (the first half of PEARPC).
#include "pearson/peartb.h"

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
constexpr int32_t NORD = 2;
constexpr double DEGEN = 1e-16;                 // relative size of a vanishing XV or X4
constexpr double PSTART = 0.5;                  // cumulative value at the start point
constexpr double DSTART = 0.4000000059604645;   // density at the start point (0.4f)
}  // namespace

PearsonTable PEARTB(double XM, double XV, double X3, double X4) {
  PearsonTable t;
  t.XM = XM;
  // Also keeps the square root and the divisions away from zero and negative variances.
  if (XM * XM * DEGEN < std::min(XV, X4)) {
    t.classified = true;
    t.SD = std::sqrt(XV);
    const PearsonFit fit = PEARCF(XV, X3, X4);
    t.TYPNAM = fit.TYPNAM;
    t.BETA1 = fit.BETA1;
    t.BETA2 = fit.BETA2;
    if (fit.ITYPE > 0 && fit.CURVE) {
      t.ok = true;
      const PearsonCurve& curve = *fit.CURVE;
      t.B1 = fit.B1;
      const double ZMODE = -t.B1;
      std::array<double, PearsonTable::kGrid> DG{};
      ZGRID(fit.ZLO, ZMODE, fit.ZHI, t.ZG, t.NPT, fit.BETA1);  // NPT stays odd 151

      // Start at the mode, or at the end of the grid on the mode's side when the mode lies
      // outside the support (1-based index KM).
      const int32_t NPT = t.NPT;
      int32_t KM = (NPT + 1) / 2;
      if (ZMODE <= fit.ZLO) KM = 1;
      if (ZMODE >= fit.ZHI) KM = NPT;
      t.j_shaped = KM != (NPT + 1) / 2;
      t.PG[KM - 1] = PSTART;
      DG[KM - 1] = DSTART;
      // One GLSTEP per interval, upward from KM to NPT, then downward from KM to 1.
      GLSWEEP(curve, t.ZG, DG, t.PG, KM - 1, NPT - 1, NORD);
      GLSWEEP(curve, t.ZG, DG, t.PG, KM - 1, 0, NORD);

      const double p1 = t.PG[0];
      const double range = t.PG[NPT - 1] - p1;
      if (range == 0.0) {
        t.ok = false;
      } else {
        const double c = 1.0 / range;
        for (int32_t i = 0; i < NPT; ++i) t.PG[i] = (t.PG[i] - p1) * c;
      }
    }
  } else {
    t.constant = std::isfinite(XM) && std::isfinite(XV) && XV >= -XM * XM * DEGEN;
  }
  return t;
}

double PEARQF(const PearsonTable& t, double P) {
  if (t.constant) return t.XM;
  if (!t.ok) return std::numeric_limits<double>::quiet_NaN();
  int32_t JG = 0;
  const std::span<const double> ptab(t.PG.data(), static_cast<std::size_t>(t.NPT));
  const int32_t J = IBRACK(P, JG, ptab);
  if (J < 1 || J > t.NPT - 1) return std::numeric_limits<double>::quiet_NaN();
  const auto j = static_cast<std::size_t>(J - 1);
  const double z = (t.ZG[j + 1] - t.ZG[j]) * (P - t.PG[j]) / (t.PG[j + 1] - t.PG[j]) + t.ZG[j];
  return z * t.SD + t.XM;
}

double PEARDF(const PearsonTable& t, double X) {
  if (t.constant) return X < t.XM ? 0.0 : 1.0;
  if (!t.ok || std::isnan(X)) return std::numeric_limits<double>::quiet_NaN();
  const double z = (X - t.XM) / t.SD;
  const auto first = t.ZG.begin(), last = t.ZG.begin() + t.NPT;
  if (z <= *first) return 0.0;
  if (z >= *(last - 1)) return 1.0;
  const auto k = static_cast<std::size_t>(std::upper_bound(first, last, z) - first);  // ZG[k-1] <= z < ZG[k]
  const double w = (z - t.ZG[k - 1]) / (t.ZG[k] - t.ZG[k - 1]);
  return t.PG[k - 1] + w * (t.PG[k] - t.PG[k - 1]);
}

}  // namespace endow
