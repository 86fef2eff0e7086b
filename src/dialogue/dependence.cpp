// The simulated totals at the stop. Every region closed with the simulation leaves its
// simulated unconditional percentiles at the 19 levels (the fully dependent total adds
// them level by level) and a summary of its sample; when a total under dependence is asked
// for, also its quantile function on a fine grid, through which the regions are joined by
// a Gaussian copula.
#include <algorithm>
#include <cmath>
#include <string>

#include "correlation/joint.h"
#include "correlation/nearest.h"
#include "dialogue/program.h"
#include "dialogue/figures.h"
#include "dialogue/pearson_check.h"
#include "pearson/pearson.h"

namespace endow {

namespace {


// n regions with every pair correlated by R.
Correlations all_pairs(std::size_t n, double R) {
  Correlations C{n, std::vector<double>(n * n, R)};
  for (std::size_t i = 0; i < n; ++i) C.c[i * n + i] = 1.0;
  return C;
}

// A region name as the pairs file names it: a region keeps the first 20 characters of its
// name, and trailing blanks do not count.
std::string_view bare(std::string_view name) {
  name = name.substr(0, 20);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return name;
}

}  // namespace

bool Program::dependence_asked() const {
  return !settings_.correlations.empty() || settings_.pairs_given;
}

// A region is closed: its factors as they stand are simulated (again, unless the last
// report simulated them) and what the totals need is kept.
void Program::close_simulated_region() {
  if (!st_.ESIM_CURRENT) st_.ESIM = simulate();
  for (std::size_t j = 0; j < st_.TSIM.size(); ++j) {
    st_.TSIM[j] = st_.TSIM[j] + st_.ESIM.EPCT[j];
    st_.TSIM_LOW[j] = st_.TSIM_LOW[j] + st_.ESIM.ELOW[j];
    st_.TSIM_HIGH[j] = st_.TSIM_HIGH[j] + st_.ESIM.EHIGH[j];
  }
  const double PO = st_.factor[4].FMEAN;
  const SimulatedEndowment& s = st_.ESIM.sample;
  st_.CLOSED.push_back(RegionSample{PO, s.MEAN, s.ZERO, s.NEG});
  if (!dependence_asked()) return;

  const auto& fa = st_.factor;
  const std::array<SIMFAC, 4> factors{fa[0].simfac(), fa[1].simfac(), fa[2].simfac(),
                                      fa[3].simfac()};
  // The grid comes from trials of its own, on the run's crew, without a progress line of
  // its own.
  SimulationOptions options;
  options.threads = settings_.threads;
  options.crew = &crew();
  st_.CLOSEDQ.push_back(region_grid(factors, PO, grid_trials(settings_.trials),
                                    grid_seed(settings_.seed, st_.CLOSEDQ.size()), options));
}

// The fully dependent total (the regions' percentiles added level by level), then one
// total for each correlation asked for and one for the pairs file.
std::vector<results::Dependence> Program::simulated_totals(const Levels& PEARSON) const {
  using Kind = results::Dependence::Kind;
  std::vector<results::Dependence> out;
  out.push_back(fully_dependent(false, PEARSON));

  const std::size_t n = st_.CLOSED.size();
  for (const double R : settings_.correlations) {
    if (R == 1.0) {
      out.push_back(fully_dependent(true, PEARSON));
    } else {
      out.push_back(joint(R == 0.0 ? Kind::independent : Kind::correlation, R, all_pairs(n, R)));
    }
  }
  if (!settings_.pairs_given) return out;

  const double others = settings_.correlations.empty() ? 1.0 : settings_.correlations.front();
  Correlations C = all_pairs(n, others);
  for (const PairRow& row : settings_.pairs) {
    for (std::size_t i = 0; i < n; ++i) {
      if (bare(st_.RNAME[i]) != bare(row.A)) continue;
      for (std::size_t j = 0; j < n; ++j) {
        if (j != i && bare(st_.RNAME[j]) == bare(row.B)) C.c[i * n + j] = C.c[j * n + i] = row.R;
      }
    }
  }
  const NearestCorrelation near = NEARCR(C);
  results::Dependence d = joint(Kind::pairs_file, 0.0, near.C);
  if (near.changed) d.table.largest_change = near.largest;
  out.push_back(std::move(d));
  return out;
}

// Not asked for: the simulated total that every simulation shows.
results::Dependence Program::fully_dependent(bool asked, const Levels& PEARSON) const {
  results::Dependence d;
  d.kind = results::Dependence::Kind::fully_dependent;
  d.asked = asked;
  d.correlation = 1.0;
  d.table.trials = settings_.trials;
  d.table.x = st_.TSIM;
  d.table.low = st_.TSIM_LOW;
  d.table.high = st_.TSIM_HIGH;
  double mean = 0.0;
  for (const RegionSample& r : st_.CLOSED) mean += r.PO * r.MEAN_U;
  d.table.prob_zero = FULLZ(st_.CLOSED);
  d.table.mean = mean;
  d.figures = simulated_total_figures(d.table);
  if (settings_.pearson_check) d.check = pearson_check(PEARSON, d.table.x);
  return d;
}

results::Dependence Program::joint(results::Dependence::Kind kind, double R,
                                   const Correlations& C) const {
  // The mean of a sum is the sum of the means, whatever the dependence.
  const JointTotal t =
      JOINTT(st_.CLOSEDQ, C, settings_.trials, settings_.seed, st_.TOTAL.MEAN, simulation_options());
  results::Dependence d;
  d.kind = kind;
  d.asked = true;
  d.correlation = R;
  d.table.trials = settings_.trials;
  d.table.x = t.XPCT;
  d.table.low = t.LOW;
  d.table.high = t.HIGH;
  d.table.prob_zero = t.PZERO;
  d.table.mean = t.MEAN;
  d.figures = simulated_total_figures(d.table);
  d.figures.sd = t.SD;
  d.figures.prob_above_mean = t.ABOVE;
  d.correlations = C.c;
  // The Pearson table of the total is that of fully dependent regions: another dependence
  // is another model, not an error of the fit, and has no Pearson check.
  return d;
}

// A pair that names no region would otherwise be ignored in silence: the first ten names
// that match no region, each with its line, then how many more there are.
void Program::unmatched_pairs() {
  constexpr std::uint64_t kShown = 10;
  results::UnmatchedPairs u;
  std::uint64_t unmatched = 0;
  for (const PairRow& row : settings_.pairs) {
    for (const int field : {1, 2}) {
      const std::string_view name = field == 1 ? row.A : row.B;
      bool found = false;
      for (int i = 0; i < st_.NREG; ++i) found = found || bare(st_.RNAME[i]) == bare(name);
      if (found || ++unmatched > kShown) continue;
      u.shown.push_back({row.LINE, field, std::string(bare(name))});
    }
  }
  if (unmatched > kShown) u.more = unmatched - kShown;
  if (u.shown.empty()) return;
  for (results::Sink* writer : writers_) writer->unmatched_pairs(u);
}

}  // namespace endow
