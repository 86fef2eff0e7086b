#include "dialogue/figures.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace endow {

namespace {

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
// The decimal levels 0.05, 0.5 and 0.95 among the 19.
constexpr std::array<std::size_t, 3> kFigureIndex{0, 9, 18};

bool is_probability(double PO) { return PO >= 0.0 && PO <= 1.0; }

}  // namespace

results::Basis pearson_basis(const PearsonTable& U, const EndowmentMoments& end, double PO) {
  results::Basis b;
  results::Figures& u = b.conditional;
  u.mean = end.UMOM.MEAN;
  u.sd = std::sqrt(end.UMOM.VAR);
  u.prob_above_mean = 1.0 - PEARDF(U, u.mean);
  for (std::size_t i = 0; i < 3; ++i) u.points[i] = PEARQF(U, results::kFigureLevels[i]);

  results::Figures& e = b.unconditional;
  e.mean = end.EMOM.MEAN;
  e.sd = std::sqrt(end.EMOM.VAR);
  e.prob_none = 1.0 - PO;
  if (!is_probability(PO)) {
    e.points = {kNone, kNone, kNone};
    return b;
  }
  if (PO == 0.0) {
    e.points = {0.0, 0.0, 0.0};
    e.prob_above_mean = 0.0;
    return b;
  }
  const double below = PO * PEARDF(U, 0.0);
  const auto QU = [&](double p) { return PEARQF(U, p); };
  for (std::size_t i = 0; i < 3; ++i) {
    e.points[i] = unconditional_quantile(results::kFigureLevels[i], PO, below, QU);
  }
  // E exceeds its mean where U does, and, for a negative mean, also where it is 0.
  const double above_u = PO * (1.0 - PEARDF(U, e.mean));
  e.prob_above_mean = e.mean >= 0.0 ? above_u : above_u + (1.0 - PO);
  return b;
}

results::Basis simulated_basis(const SimulatedPercentiles& sim, double PO) {
  results::Basis b;
  const SimulatedEndowment& s = sim.sample;
  results::Figures& u = b.conditional;
  u.mean = s.MEAN;
  u.sd = std::sqrt(s.VAR);
  if (sim.means) u.prob_above_mean = sim.ABOVE_U;
  for (std::size_t i = 0; i < 3; ++i) u.points[i] = sim.XPCT[kFigureIndex[i]];

  results::Figures& e = b.unconditional;
  e.mean = PO * s.MEAN;
  // E^2 has mean PO E[U^2], with E[U^2] = var + mean^2.
  const double second = PO * (s.VAR + s.MEAN * s.MEAN);
  e.sd = std::sqrt(std::max(0.0, second - e.mean * e.mean));
  e.prob_none = (1.0 - PO) + PO * s.ZERO;
  for (std::size_t i = 0; i < 3; ++i) e.points[i] = sim.EPCT[kFigureIndex[i]];
  // E exceeds the mean m of E where U does, and, for m < 0, also where it is 0:
  // P(E > m) = PO P(U > m) (+ 1 - PO).
  if (sim.means && is_probability(PO)) {
    const double above = PO * sim.ABOVE_E;
    e.prob_above_mean = sim.means->E >= 0.0 ? above : above + (1.0 - PO);
  }
  return b;
}

results::Figures pearson_total_figures(const PearsonTable& T, const MOMENTS& M) {
  results::Figures f;
  f.mean = M.MEAN;
  f.sd = std::sqrt(M.VAR);
  f.prob_above_mean = 1.0 - PEARDF(T, M.MEAN);
  for (std::size_t i = 0; i < 3; ++i) f.points[i] = PEARQF(T, results::kFigureLevels[i]);
  return f;
}

results::Figures simulated_total_figures(const results::Simulated& s) {
  results::Figures f;
  f.mean = s.mean.value_or(kNone);
  f.prob_none = s.prob_zero;
  for (std::size_t i = 0; i < 3; ++i) f.points[i] = s.x[kFigureIndex[i]];
  return f;
}

}  // namespace endow
