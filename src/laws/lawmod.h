// The mode of a fitted law, truncated or not.
#pragma once

#include "laws/law.h"

namespace endow {

// The most likely value of a law of LTYPE 0, 1 or -1: XMU for the normal law,
// TAU +- exp(XMU - SIGMA^2) for the lognormal laws (the density
// phi((ln|X - TAU| - XMU) / SIGMA) / (SIGMA |X - TAU|) is largest where its logarithm's
// derivative, -(ln|X - TAU| - XMU + SIGMA^2) / (SIGMA^2 |X - TAU|), vanishes). Every one of
// these densities rises to its mode and falls after it, so the mode of the law conditioned on XLO <= X <= XHI is that mode kept in the
// interval. A normal law, and an interval the law gives no probability, are taken
// untruncated (see TRNCDF).
double LAWMOD(const LAW& law, bool truncated, double XLO, double XHI);

}  // namespace endow
