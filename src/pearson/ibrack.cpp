// Bisection for the interval of an ascending table that holds a given value.
#include "pearson/ibrack.h"

#include <limits>

namespace endow {

int32_t IBRACK(double PV, int32_t& JG, std::span<const double> PTAB) {
  if (PTAB.size() < 2 ||
      PTAB.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) {
    return -40;
  }
  const auto NTAB = static_cast<int32_t>(PTAB.size());
  // P(j) is PTAB(j), 1-based.
  const auto P = [&PTAB](int32_t j) { return PTAB[static_cast<std::size_t>(j - 1)]; };

  if (P(1) > PV) return 0;
  if (P(NTAB) < PV) return NTAB;
  int32_t LO = 1;
  int32_t HI = NTAB - 1;
  if (JG < LO || JG > HI) JG = (LO + HI) / 2;
  for (;;) {
    if (P(JG) <= PV) {
      if (P(JG + 1) >= PV) return JG;
      LO = JG + 1;
      if (LO > HI) return -50;
    } else {
      HI = JG - 1;
      if (HI < LO) return -40;
    }
    JG = (LO + HI) / 2;
  }
}

}  // namespace endow
