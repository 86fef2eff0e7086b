// The simulated totals at the stop. Every region closed with the simulation leaves its
// simulated unconditional percentiles at the 19 levels (the fully dependent total adds
// them level by level) and a summary of its sample; when a total under dependence is asked
// for, also its quantile function on a fine grid, through which the regions are joined by
// a Gaussian copula.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "correlation/joint.h"
#include "correlation/nearest.h"
#include "dialogue/program.h"
#include "dialogue/tables.h"
#include "pearson/pearson.h"

namespace endow {

namespace {

const Layout kFullyDependentRule{
    R"~(/ 1X 70("-") T15 " SIMULATED TOTAL, FULLY DEPENDENT REGIONS ")~"};
const Layout kIndependentRule{R"~(/ 1X 70("-") T17 " SIMULATED TOTAL, INDEPENDENT REGIONS ")~"};
const Layout kCorrelationRule{R"~(/ 1X 70("-") T19 " SIMULATED TOTAL, CORRELATION" F4.2 " ")~"};
const Layout kPairsRule{R"~(/ 1X 70("-") T16 " SIMULATED TOTAL, CORRELATIONS BY PAIRS ")~"};
// Under the rows of every simulated total.
const Layout kZeroAndMean{R"~(" PROBABILITY OF A ZERO TOTAL :" F7.4 "   SIMULATED MEAN :" 1P E12.5)~"};
const Layout kAdjusted{
    R"~(" NOT POSITIVE SEMI-DEFINITE - NEAREST USED, LARGEST CHANGE " F6.4)~"};
const Layout kUnmatched{R"~(" WARNING : PAIRS FILE LINE " I4 " NAMES NO REGION : " A20)~"};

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
  const Levels PLEV = pearson_levels();
  if (!st_.ESIM_CURRENT) st_.ESIM = simulate(PLEV);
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
  // The grid of a long run comes from its first 2^21 trials, which fit in memory whole.
  const std::uint64_t N = std::min<std::uint64_t>(settings_.trials, kGridTrials);
  std::vector<double> P, X;
  for (const std::uint64_t r : QGRID(N)) P.push_back((static_cast<double>(r) - 0.5) / N);
  X.resize(P.size());
  SIMEND(factors, N, settings_.seed, P, X, simulation_options());
  st_.CLOSEDQ.push_back(region_quantiles(N, PO, X));
}

// The fully dependent total (the regions' percentiles added level by level), then one
// total for each correlation asked for and one for the pairs file.
std::vector<results::Dependence> Program::simulated_totals(const Levels& PEARSON) const {
  std::vector<results::Dependence> out;
  out.push_back(fully_dependent("", PEARSON));

  const std::size_t n = st_.CLOSED.size();
  for (const double R : settings_.correlations) {
    if (R == 1.0) {
      out.push_back(fully_dependent("fully dependent", PEARSON));
      continue;
    }
    std::string name = "independent";
    if (R != 0.0) {
      char digits[32];
      const auto end = std::to_chars(digits, digits + sizeof digits, R).ptr;
      name = "correlation " + std::string(digits, end);
    }
    out.push_back(joint(name, R, all_pairs(n, R), PEARSON));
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
  results::Dependence d = joint("pairs file", -1.0, near.C, PEARSON);
  if (near.changed) d.table.largest_change = near.largest;
  out.push_back(std::move(d));
  return out;
}

// The name is empty for the simulated total that every simulation shows.
results::Dependence Program::fully_dependent(std::string name, const Levels& PEARSON) const {
  results::Dependence d;
  d.name = std::move(name);
  d.correlation = 1.0;
  d.table.trials = settings_.trials;
  d.table.x = st_.TSIM;
  d.table.low = st_.TSIM_LOW;
  d.table.high = st_.TSIM_HIGH;
  double mean = 0.0;
  for (const RegionSample& r : st_.CLOSED) mean += r.PO * r.MEAN_U;
  d.table.prob_zero = FULLZ(st_.CLOSED);
  d.table.mean = mean;
  if (settings_.pearson_check) d.check = pearson_check(PEARSON, d.table.x);
  return d;
}

results::Dependence Program::joint(std::string name, double R, const Correlations& C,
                                   const Levels& PEARSON) const {
  const JointTotal t =
      JOINTT(st_.CLOSEDQ, C, settings_.trials, settings_.seed, pearson_levels(), simulation_options());
  results::Dependence d;
  d.name = std::move(name);
  d.correlation = R;
  d.table.trials = settings_.trials;
  d.table.x = t.XPCT;
  d.table.low = t.LOW;
  d.table.high = t.HIGH;
  d.table.prob_zero = t.PZERO;
  d.table.mean = t.MEAN;
  if (settings_.pearson_check) d.check = pearson_check(PEARSON, d.table.x);
  return d;
}

void Program::render_dependence(const results::Dependence& d, const Levels& PLEV) {
  const std::uint64_t trials = d.table.trials;
  if (d.name.empty()) {
    write_simulated_head(con_, kSimulatedRule, {}, trials);
  } else if (d.correlation == 1.0) {
    write_simulated_head(con_, kFullyDependentRule, {}, trials);
  } else if (d.correlation == 0.0) {
    write_simulated_head(con_, kIndependentRule, {}, trials);
  } else if (d.correlation > 0.0) {
    write_simulated_head(con_, kCorrelationRule, {d.correlation}, trials);
  } else {
    write_simulated_head(con_, kPairsRule, {}, trials);
  }
  write_totals_rows(con_, d.table.x, PLEV);
  con_.write(kZeroAndMean, {*d.table.prob_zero, *d.table.mean});
  if (d.table.largest_change) con_.write(kAdjusted, {*d.table.largest_change});
  if (d.check) write_pearson_check(con_, *d.check);
}

// A pair that names no region would otherwise be ignored in silence.
void Program::unmatched_pairs() {
  for (const PairRow& row : settings_.pairs) {
    for (const std::string& name : {row.A, row.B}) {
      bool found = false;
      for (int i = 0; i < st_.NREG; ++i) found = found || bare(st_.RNAME[i]) == bare(name);
      if (found) continue;
      std::string shown(bare(name));
      shown.resize(20, ' ');
      con_.write(kUnmatched, {row.LINE, std::string_view(shown)});
    }
  }
}

}  // namespace endow
