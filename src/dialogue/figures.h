// The headline figures of a region and of a total on each basis: from the Pearson curve of
// U read at the levels they need (not from its printed table), and from the simulation.
#pragma once

#include "moments/endowment.h"
#include "moments/moments.h"
#include "pearson/peartb.h"
#include "results/records.h"
#include "simulation/simend.h"

namespace endow {

// The unconditional quantile of E at level q, where E is U with probability PO and 0
// otherwise: F_E(x) = PO F_U(x) below 0, and (1 - PO) + PO F_U(x) from 0 on. BELOW is the
// mass of E below 0, PO F_U(0); QU is U's quantile function.
template <class QuantileU>
double unconditional_quantile(double q, double PO, double BELOW, const QuantileU& QU) {
  if (q <= BELOW) return QU(q / PO);
  if (q <= BELOW + (1.0 - PO)) return 0.0;
  return QU((q - (1.0 - PO)) / PO);
}

// From the Pearson curve of U, with the region's moments and its probability of occurrence.
results::Basis pearson_basis(const PearsonTable& U, const EndowmentMoments& end, double PO);

// From the simulation of the region (its sample of U and its quantiles of E at the levels).
results::Basis simulated_basis(const SimulatedPercentiles& sim, double PO);

// The Pearson curve of a total (its moments), which has no atom at zero.
results::Figures pearson_total_figures(const PearsonTable& T, const MOMENTS& M);

// A simulated total's table at the decimal levels.
results::Figures simulated_total_figures(const results::Simulated& s);

}  // namespace endow
