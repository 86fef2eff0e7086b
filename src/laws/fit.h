// Fit of a law to three points of a factor: its values X1 and X2 at the lower and upper
// percent levels (normal deviates C1 < 0 < C2) and its most likely value MODE.
#pragma once

#include <cstdint>

#include "laws/law.h"

namespace endow {

// Normal law when the points are symmetric within a tolerance; otherwise the lognormal
// law with a lower threshold through the points, or else the reflected lognormal law with
// an upper bound; LTYPE 2 when none passes through them. Requires X1 < X2.
LAW FITLAW(double X1, double MODE, double X2, double C1, double C2);

// Lognormal law with a lower threshold whose mode lies at the relative position of MODE
// between X1 and X2. ISTAT: 0 converged, 1 iteration limit reached (the last iterate
// stands), 2 no such law (XMU, SIGMA, TAU are 0). NEVAL counts the evaluations of the
// Newton iteration (0 when it did not run).
struct L3Fit {
  double XMU, SIGMA, TAU;
  int32_t ISTAT;
  int32_t NEVAL = 0;
};
L3Fit L3MODE(double X1, double MODE, double X2, double C1, double C2);

}  // namespace endow
