// The mode of a fitted law, truncated or not.
#pragma once

#include "laws/law.h"

namespace endow {

// The most likely value of a law of LTYPE 0, 1 or -1: XMU for the normal law,
// TAU +- exp(XMU - SIGMA^2) for the lognormal laws (where the density of ln|X - TAU| times
// 1/|X - TAU| is largest). Every one of these densities rises to its mode and falls after
// it, so the mode of the law conditioned on XLO <= X <= XHI is that mode kept in the
// interval. A normal law, and an interval the law gives no probability, are taken
// untruncated (see TRNCDF).
double LAWMOD(const LAW& law, bool truncated, double XLO, double XHI);

}  // namespace endow
