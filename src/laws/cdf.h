// Distribution function and quantiles of a fitted law (LTYPE 0, 1 or -1).
#pragma once

#include "laws/law.h"

namespace endow {

// Probability that the law is at most X.
double LAWCDF(const LAW& law, double X);

// Probability that TAU + exp(XMU + SIGMA * Z) is at most X; 0 for X <= TAU.
double L3CDF(double XMU, double SIGMA, double TAU, double X);

// Probability that the law conditioned on XLO <= X <= XHI (when truncated) is at most X: 0
// below XLO, 1 from XHI on. A normal law, and an interval the law gives no probability, are
// taken untruncated, as the truncated moments take them.
double TRNCDF(const LAW& law, bool truncated, double XLO, double XHI, double X);

// Value below which the law falls with probability P, 0 < P < 1.
double LAWQNT(const LAW& law, double P);

}  // namespace endow
