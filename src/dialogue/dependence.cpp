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
  }
  const double PO = st_.factor[4].FMEAN;
  const SimulatedEndowment& s = st_.ESIM.sample;
  st_.CLOSED.push_back(RegionSample{PO, s.MEAN, s.ZERO, s.NEG});
  if (!dependence_asked()) return;

  const auto& fa = st_.factor;
  const std::array<SIMFAC, 4> factors{fa[0].simfac(), fa[1].simfac(), fa[2].simfac(),
                                      fa[3].simfac()};
  const std::uint64_t N = settings_.trials;
  std::vector<double> P, X;
  for (const std::uint64_t r : QGRID(N)) P.push_back((static_cast<double>(r) - 0.5) / N);
  X.resize(P.size());
  SIMEND(factors, N, settings_.seed, P, X);
  st_.CLOSEDQ.push_back(region_quantiles(N, PO, X));
}

// The fully dependent total (the regions' percentiles added level by level), then one
// total for each correlation asked for and one for the pairs file.
void Program::simulated_totals(const Levels& PEARSON, const Levels& PLEV) {
  write_simulated_head(con_, kSimulatedRule, {}, settings_.trials);
  write_fully_dependent(PEARSON, PLEV);

  const std::size_t n = st_.CLOSED.size();
  for (const double R : settings_.correlations) {
    if (R == 1.0) {
      write_simulated_head(con_, kFullyDependentRule, {}, settings_.trials);
      write_fully_dependent(PEARSON, PLEV);
      continue;
    }
    Correlations C{n, std::vector<double>(n * n, R)};
    for (std::size_t i = 0; i < n; ++i) C.c[i * n + i] = 1.0;
    if (R == 0.0) {
      write_simulated_head(con_, kIndependentRule, {}, settings_.trials);
    } else {
      write_simulated_head(con_, kCorrelationRule, {R}, settings_.trials);
    }
    write_joint(C, PEARSON, PLEV);
  }
  if (!settings_.pairs_given) return;

  const double others = settings_.correlations.empty() ? 1.0 : settings_.correlations.front();
  Correlations C{n, std::vector<double>(n * n, others)};
  for (std::size_t i = 0; i < n; ++i) C.c[i * n + i] = 1.0;
  for (const PairRow& row : settings_.pairs) {
    for (std::size_t i = 0; i < n; ++i) {
      if (bare(st_.RNAME[i]) != bare(row.A)) continue;
      for (std::size_t j = 0; j < n; ++j) {
        if (j != i && bare(st_.RNAME[j]) == bare(row.B)) C.c[i * n + j] = C.c[j * n + i] = row.R;
      }
    }
  }
  const NearestCorrelation near = NEARCR(C);
  write_simulated_head(con_, kPairsRule, {}, settings_.trials);
  write_joint(near.C, PEARSON, PLEV, near.changed ? &near.largest : nullptr);
}

void Program::write_fully_dependent(const Levels& PEARSON, const Levels& PLEV) {
  write_totals_rows(con_, st_.TSIM, PLEV);
  double mean = 0.0;
  for (const RegionSample& r : st_.CLOSED) mean += r.PO * r.MEAN_U;
  con_.write(kZeroAndMean, {FULLZ(st_.CLOSED), mean});
  if (settings_.pearson_check) write_pearson_check(con_, PEARSON, st_.TSIM, PLEV);
}

void Program::write_joint(const Correlations& C, const Levels& PEARSON, const Levels& PLEV,
                          const double* adjusted) {
  const JointTotal t = JOINTT(st_.CLOSEDQ, C, settings_.trials, settings_.seed, PLEV);
  write_totals_rows(con_, t.XPCT, PLEV);
  con_.write(kZeroAndMean, {t.PZERO, t.MEAN});
  if (adjusted != nullptr) con_.write(kAdjusted, {*adjusted});
  if (settings_.pearson_check) write_pearson_check(con_, PEARSON, t.XPCT, PLEV);
}

// A pair that names no region would otherwise be ignored in silence.
void Program::unmatched_pairs() {
  for (const PairRow& row : settings_.pairs) {
    for (const std::string& name : {row.A, row.B}) {
      bool found = false;
      for (int i = 0; i < st_.NREG; ++i) found = found || bare(st_.RNAME[i]) == bare(name);
      std::string shown(bare(name));
      shown.resize(20, ' ');
      if (!found) con_.write(kUnmatched, {row.LINE, std::string_view(shown)});
    }
  }
}

}  // namespace endow
