// Quantiles of a fitted law, truncated or not, by bisection of its distribution function.
#pragma once

#include "laws/law.h"

namespace endow {

// The smallest X (to the resolution of the search) at which TRNCDF(law, truncated, XLO,
// XHI, X) reaches P, for a law of LTYPE 0, 1 or -1. The distribution function is bisected
// along X = x(z), the law's value at the standard normal deviate z (increasing in z; the
// reflected law's at -z), over -40 <= z <= 40, so that the search is bounded and never
// meets a value that overflows before the tails do. P <= 0 gives the lower end of the
// search, P >= 1 the upper; a truncated law's value is kept in [XLO, XHI].
//
// Unlike LAWQNT, which inverts the standard normal approximately, the value found gives
// back P through the same distribution function the rest of the program uses: it is the
// law's own value at P, to be set beside the points a law was fitted to.
double TRNQNT(const LAW& law, bool truncated, double XLO, double XHI, double P);

}  // namespace endow
