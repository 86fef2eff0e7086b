// Factors as factor entry leaves them, for the simulation tests: three points fitted and,
// with the switch on and a lognormal law, truncated to the interval of factor entry.
#pragma once

#include <array>
#include <cmath>

#include "laws/cdf.h"
#include "laws/fit.h"
#include "laws/law_moments.h"
#include "laws/normal.h"
#include "moments/moments.h"
#include "simulation/draw.h"

namespace endow::testing {

inline const double C1 = ZNORM(0.05);
inline const double C2 = ZNORM(0.95);

// A factor entered as three points, fitted and (with the switch on and a lognormal law)
// truncated to the interval of factor entry: from 0 (or the threshold above 0) to the
// larger of the 99.5 % point and X2, at most the ceiling. NMOM as factor entry keeps them.
struct Entered {
  SIMFAC f;
  MOMENTS NMOM;
};
inline Entered enter(double x1, double mode, double x2, double ceiling, bool truncate) {
  Entered e;
  const double s = std::fmax(std::fabs(x1), std::fmax(std::fabs(mode), std::fabs(x2)));
  e.f.law = FITLAW(x1 / s, mode / s, x2 / s, C1, C2);
  e.f.SCALE = s;
  if (truncate && e.f.law.LTYPE != 0) {
    const Interval in = truncation_interval(e.f.law, x2 / s, ceiling / s);
    e.f.XLO = in.XLO;
    e.f.XHI = in.XHI;
    e.f.ITRC = 1;
    e.NMOM = TRNMOM(e.f.law, e.f.XLO, e.f.XHI).M;
  } else {
    e.NMOM = LAWMOM(e.f.law);
  }
  return e;
}

inline SIMFAC constant(double c) { return SIMFAC{LAW{}, 0, 0.0, 0.0, c, {}, {}, {}}; }

// The region of the example: A = 100/250/600, F = 0.05/0.1/0.3, T = 1e4/5e4/3e5,
// G = 0.05/0.12/0.3.
inline std::array<Entered, 4> example(bool truncate) {
  return {enter(100, 250, 600, 1e20, truncate), enter(0.05, 0.1, 0.3, 1.0, truncate),
          enter(1e4, 5e4, 3e5, 1e20, truncate), enter(0.05, 0.12, 0.3, 100.0, truncate)};
}

}  // namespace endow::testing
