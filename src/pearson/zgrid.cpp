// Geometric grid spacing about the mode of a Pearson curve.
#include "pearson/zgrid.h"

#include <array>
#include <cmath>

namespace endow {

namespace {
// One place per partial sum: NY points need NY - 1 of them, hence the limit NY <= NCSUM + 1.
constexpr int32_t NCSUM = 200;
// Single-precision constants of the growth ratio, widened to double.
constexpr double GROWTH = 0.03200000151991844;   // 0.032f
constexpr double DECAY = 1.732867956161499;      // 1.732868f
}  // namespace

void GEOSPC(std::span<double> YOUT, int32_t NY, double YS, double YE, double RY) {
  if (NY < 2 || NY > NCSUM + 1 || YOUT.size() < static_cast<std::size_t>(NY)) return;
  const double delta = YE - YS;
  const double L = std::fabs(delta);

  // CSUM[i-1] = 1 + RY + ... + RY^i.
  std::array<double, NCSUM> CSUM{};
  double s = 1.0;
  double w = RY;
  for (int32_t i = 1; i <= NY - 1; ++i) {
    s = w + s;
    CSUM[i - 1] = s;
    w = RY * w;
  }
  // s now ends at RY^(NY-1), so the farthest point, s * STEP away, lands on YE. From 0 to 7 with
  // NY = 3 and RY = 2 the sums are 3 and 7, STEP is 1 and the points are 1, 3, 7.
  const double STEP = L / s;

  if (delta >= 0.0) {
    YOUT[0] = YS + STEP;
    for (int32_t i = 2; i <= NY; ++i) YOUT[i - 1] = CSUM[i - 2] * STEP + YS;
  } else {
    YOUT[NY - 1] = YS - STEP;
    // Filled from the back, so that walking down from YS still leaves ascending values.
    for (int32_t i = 2; i <= NY; ++i) YOUT[NY - i] = YS - CSUM[i - 2] * STEP;
  }
}

void ZGRID(double ZLO, double ZMODE, double ZHI, std::span<double> ZG, int32_t& NPT,
           double BETA1) {
  if (NPT < 1) return;
  const double RATIO = 1.0 + GROWTH * std::exp(-(std::sqrt(BETA1) * DECAY));

  if (ZMODE > ZLO && ZMODE < ZHI) {
    const int32_t NH = NPT / 2;
    const int32_t n = 2 * NH + 1;
    if (ZG.size() < static_cast<std::size_t>(n) || NH > NCSUM + 1) return;
    NPT = n;
    ZG[NH] = ZMODE;
    GEOSPC(ZG.subspan(NH + 1, NH), NH, ZMODE, ZHI, RATIO);
    // For 151 points each side gets 75, with its own STEP but the same ratio.
    GEOSPC(ZG.subspan(0, NH), NH, ZMODE, ZLO, RATIO);
    return;
  }
  if (ZG.size() < static_cast<std::size_t>(NPT) || NPT - 1 > NCSUM + 1) return;
  if (ZMODE <= ZLO) {
    ZG[0] = ZLO;
    GEOSPC(ZG.subspan(1, NPT - 1), NPT - 1, ZLO, ZHI, RATIO);
  } else {
    GEOSPC(ZG.subspan(0, NPT - 1), NPT - 1, ZHI, ZLO, RATIO);
    ZG[NPT - 1] = ZHI;
  }
}

}  // namespace endow
