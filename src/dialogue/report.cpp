// Task U, the endowment report of the current region, and the totals over the regions
// printed at the stop.
#include <array>
#include <cmath>
#include <memory>

#include "console/console.h"
#include "dialogue/program.h"
#include "dialogue/progress.h"
#include "dialogue/figures.h"
#include "dialogue/pearson_check.h"
#include "moments/endowment.h"
#include "moments/moments.h"
#include "moments/rndsig.h"
#include "moments/varshr.h"
#include "pearson/pearson.h"
#include "simulation/simend.h"

namespace endow {


// The report as data first: every number of it in one record, which the console renders
// here and every writer of results receives.
void Program::report() {
  const auto& fa = st_.factor;
  results::Report r;
  st_.NREPORT = st_.NREPORT + 1;
  r.number = st_.NREPORT;
  r.region = region_id();
  for (int k = 0; k < 4; ++k) r.factors[k] = factor_record(k + 1, 0, false, false);
  for (const std::vector<results::Factor>& entry : st_.ENTRIES) {
    r.entries.insert(r.entries.end(), entry.begin(), entry.end());
  }
  for (const Settings::NotJudged& n : settings_.not_judged) {
    if (n.region == r.region.number) r.not_judged.push_back(n.factor);
  }
  r.po = fa[4].FMEAN;
  const EndowmentMoments end = endowment();
  r.conditional = moments_record(end.UMOM, end.USHAPE);
  r.unconditional = moments_record(end.EMOM, end.ESHAPE);

  PearsonPercentiles pearson;
  PEARPC(end.UMOM.MEAN, end.UMOM.VAR, end.UMOM.MU3, end.UMOM.MU4, pearson);
  const PearsonTable curve = PEARTB(end.UMOM.MEAN, end.UMOM.VAR, end.UMOM.MU3, end.UMOM.MU4);
  r.levels = pearson.PLEV;
  r.pearson = pearson.XPCT;
  for (std::size_t j = 0; j < r.levels.size(); ++j) {
    r.unconditional_levels[j] = QUNC(pearson.PLEV[j], r.po);
  }
  r.pearson_figures = pearson_basis(curve, end, r.po);
  r.pearson_j_shaped = curve.ok && curve.j_shaped;
  if (settings_.trials > 0) {
    st_.ESIM = simulate();
    st_.ESIM_CURRENT = true;
    r.simulated = simulated_record(st_.ESIM);
    r.simulated_figures = simulated_basis(st_.ESIM, r.po);
    // The tables are compared as the console prints them, to 5 digits.
    if (settings_.pearson_check) {
      Levels printed_pearson{}, printed_simulated{};
      for (std::size_t j = 0; j < r.levels.size(); ++j) {
        printed_pearson[j] = RNDSIG(r.pearson[j], 5);
        printed_simulated[j] = RNDSIG(r.simulated->x[j], 5);
      }
      r.check = pearson_check(printed_pearson, printed_simulated);
    }
  }
  r.swings = mean_swings();
  st_.CURRENT_REPORT = r.number;
  if (settings_.sensitivity) r.shares = variance_shares();

  for (results::Sink* writer : writers_) writer->report(r);
}

// Which input's uncertainty drives the endowment: the share of the variance of U (and of E,
// with the occurrence as a fifth input) that each input explains alone.
results::Shares Program::variance_shares() const {
  const auto& fa = st_.factor;
  const VarianceShares v = VARSHR({fa[0].NMOM, fa[1].NMOM, fa[2].NMOM, fa[3].NMOM}, fa[4].FMEAN);
  using None = VarianceShares::None;
  results::Shares out;
  if (v.U_NONE == None::kNot) {
    out.conditional = {v.U_SHARE[0], v.U_SHARE[1], v.U_SHARE[2], v.U_SHARE[3], v.U_INTER};
  }
  if (v.E_NONE == None::kNot) {
    out.unconditional = {v.E_SHARE[0], v.E_SHARE[1], v.E_SHARE[2], v.E_SHARE[3], v.E_SHARE[4],
                         v.E_INTER};
  }
  out.occurrence_not_a_probability = v.E_NONE == None::kNotAProbability;
  return out;
}

// The mean of E = PO A F T G / 100 with one factor at its lower or upper point and the
// others at their means (the factors are independent, so the mean is the product of theirs).
std::array<std::array<double, 2>, 5> Program::mean_swings() const {
  const auto& fa = st_.factor;
  std::array<std::array<double, 2>, 5> out{};
  for (int k = 0; k < kFactors; ++k) {
    for (int side = 0; side < 2; ++side) {
      double m = 0.01;
      for (int i = 0; i < kFactors; ++i) {
        m *= i != k ? fa[i].FMEAN : (side == 0 ? fa[i].X1 : fa[i].X2);
      }
      out[k][side] = m;
    }
  }
  return out;
}

// The endowment moments of the factors as they stand.
EndowmentMoments Program::endowment() const {
  const auto& fa = st_.factor;
  return ENDMOM({fa[0].NMOM, fa[1].NMOM, fa[2].NMOM, fa[3].NMOM},
                {fa[0].SCALE, fa[1].SCALE, fa[2].SCALE, fa[3].SCALE}, fa[4].FMEAN);
}

// The simulated percentiles of the factors as they stand, every time from the seed: A, F,
// T and G drawn independently from the laws their last entries fitted (truncated as their
// moments were), U their product over 100; at the levels the user reads, j / 20 (not the
// Pearson table's single-precision ones), and with the trials above the means of U and E.
SimulatedPercentiles Program::simulate() const {
  const auto& fa = st_.factor;
  const std::array<SIMFAC, 4> factors{fa[0].simfac(), fa[1].simfac(), fa[2].simfac(),
                                      fa[3].simfac()};
  const EndowmentMoments end = endowment();
  return SIMPCT(factors, fa[4].FMEAN, kTwentieths, settings_.trials, settings_.seed,
                simulation_options(), true, MeanThresholds{end.UMOM.MEAN, end.EMOM.MEAN});
}

// Every simulation takes these: the console reaches its file before the simulation starts,
// the simulation stops when the run is interrupted, and it runs on the run's one crew.
SimulationOptions Program::simulation_options() const {
  con_.flush();
  SimulationOptions options;
  options.threads = settings_.threads;
  options.crew = &crew();
  options.stop = settings_.stop;
  if (settings_.progress && err_ != nullptr) {
    // The line is erased when the last copy of the callback goes, after the simulation.
    auto progress = std::make_shared<SimulationProgress>(*err_, settings_.trials);
    options.progress = [progress](double fraction) { (*progress)(fraction); };
  }
  return options;
}

void Program::totals() {
  results::Total t;
  addreg(st_.NREG);
  t.regions = st_.FIGURES;
  const Shape shape = SHAPE(st_.TOTAL);
  t.moments = moments_record(st_.TOTAL, shape);
  PearsonPercentiles pearson;
  PEARPC(st_.TOTAL.MEAN, st_.TOTAL.VAR, st_.TOTAL.MU3, st_.TOTAL.MU4, pearson);
  t.levels = pearson.PLEV;
  t.pearson = pearson.XPCT;
  t.pearson_figures = pearson_total_figures(
      PEARTB(st_.TOTAL.MEAN, st_.TOTAL.VAR, st_.TOTAL.MU3, st_.TOTAL.MU4), st_.TOTAL);
  if (settings_.trials > 0) t.simulated = simulated_totals(t.pearson);

  for (results::Sink* writer : writers_) writer->total(t);
}

}  // namespace endow
