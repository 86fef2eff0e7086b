// Task U, the endowment report of the current region, and the totals over the regions
// printed at the stop.
#include <array>
#include <cmath>
#include <memory>

#include "console/console.h"
#include "dialogue/program.h"
#include "dialogue/progress.h"
#include "dialogue/tables.h"
#include "moments/endowment.h"
#include "moments/moments.h"
#include "moments/rndsig.h"
#include "moments/varshr.h"
#include "pearson/pearson.h"
#include "simulation/simend.h"

namespace endow {

namespace {

const Layout kSummaryHead{R"~(/ 1X 70("-") T23 " SUMMARY OF INPUT FACTORS " / / 11X 4(2X A9 1X))~"};
const Layout kSummaryTable{
    R"~(/ " LOWER %  :" 4(2X 0P F4.1 6X) / " LOWER X  :" 4(1X 1P E11.4) / /)~"
    R"~( " MODE     :" 4(1X 1P E11.4) / /)~"
    R"~( " UPPER %  :" 4(2X 0P F4.1 6X) / " UPPER X  :" 4(1X 1P E11.4) / /)~"
    R"~( " MEAN     :" 4(1X 1P E11.4) / " CO.VAR'N :" 4(1X 1P E11.4) /)~"
    R"~( " SKEWNESS :" 4(1X 1P E11.4) / " KURTOSIS :" 4(1X 1P E11.4) / /)~"};
const Layout kEndowmentMoments{
    R"~(/ 1X 70("-") T10 " CONDITIONAL ENDOWMENT : U = A * F * T * G / 100 " / /)~"
    R"~( "  MEAN    :" 1P E12.5 "  CO.VAR'N:" E12.5 "  SKEWNESS:" E12.5 /)~"
    R"~( 23X "  KURTOSIS:" 1P E12.5 / /)~"
    R"~( 1X 70("-") T15 " UNCONDITIONAL ENDOWMENT : E(PO) = " 0P F6.4 1X / /)~"
    R"~( "  MEAN    :" 1P E12.5 "  CO.VAR'N:" E12.5 "  SKEWNESS:" E12.5 /)~"
    R"~( 23X "  KURTOSIS:" 1P E12.5 /)~"};
const Layout kTableHead{
    R"~(/ 1X 70("-") T21 " PEARSON PERCENTILES FOR ENDOWMENT " / /)~"
    R"~( T14 "TONS" 2X "PROBABILITY " 12X "TONS" 2X "PROBABILITY" /)~"
    R"~( T14 "U3O8" 2X "COND UNCOND " 12X "U3O8" 2X "COND UNCOND" / 1X)~"};


const Layout kTotalsHead{R"~(/ 1X 70("-") T10 " TOTAL UNCONDITIONAL ENDOWMENT FOR " I2 " REGIONS")~"};
const Layout kRegionLine{R"~(1X A20)~"};
const Layout kTotalMoments{
    R"~(/ 1X 70("-") T15 " UNCONDITIONAL ENDOWMENT : E(P0) = 1.0 " 1X / /)~"
    R"~( "  MEAN    :" 1P E12.5 "  CO.VAR'N:" E12.5 "  SKEWNESS:" E12.5 /)~"
    R"~( 23X "  KURTOSIS:" 1P E12.5 /)~"};

// The first-order shares of the variance by input, for U and for E side by side; a column
// whose quantity has no variance stays empty and a line under the table says why.
const Layout kSharesRule{R"~(/ 1X 70("-") T18 " FIRST-ORDER SHARES OF THE VARIANCE " /)~"};
const Layout kSharesColumns{R"~(T14 "CONDITIONAL U" 4X "UNCONDITIONAL E" /)~"};
const Layout kSharesRowBoth{R"~(1X A9 ":" T18 F6.4 T36 F6.4)~"};
const Layout kSharesRowU{R"~(1X A9 ":" T18 F6.4)~"};
const Layout kSharesRowE{R"~(1X A9 ":" T36 F6.4)~"};
const Layout kSharesRowNone{R"~(1X A9 ":")~"};
const Layout kNoSharesVariance{R"~(" NO SHARES OF " A1 " : IT HAS NO VARIANCE")~"};
const Layout kNoSharesProbability{R"~(" NO SHARES OF E : PR(OCCUR) IS NOT A PROBABILITY")~"};

}  // namespace

// The report as data first: every number of it in one record, which the console renders
// here and every writer of results receives.
void Program::report() {
  const auto& fa = st_.factor;
  results::Report r;
  r.region = region_id();
  for (int k = 0; k < 4; ++k) r.factors[k] = factor_record(fa[k], 0, false);
  r.po = fa[4].FMEAN;
  const EndowmentMoments end = endowment();
  r.conditional = moments_record(end.UMOM, end.USHAPE);
  r.unconditional = moments_record(end.EMOM, end.ESHAPE);

  PearsonPercentiles pearson;
  PEARPC(end.UMOM.MEAN, end.UMOM.VAR, end.UMOM.MU3, end.UMOM.MU4, pearson);
  r.levels = pearson.PLEV;
  for (std::size_t j = 0; j < r.levels.size(); ++j) {
    r.unconditional_levels[j] = QUNC(pearson.PLEV[j], r.po);
    r.pearson[j] = RNDSIG(pearson.XPCT[j], 5);
  }
  if (settings_.trials > 0) {
    st_.ESIM = simulate(r.levels);
    st_.ESIM_CURRENT = true;
    results::Simulated sim = simulated_record(st_.ESIM);
    for (std::size_t j = 0; j < r.levels.size(); ++j) sim.x[j] = RNDSIG(sim.x[j], 5);
    if (settings_.pearson_check) r.check = pearson_check(r.pearson, sim.x);
    r.simulated = sim;
  }
  if (settings_.sensitivity) r.shares = variance_shares();

  render_report(r);
  for (results::Sink* sink : sinks_) sink->report(r);
}

void Program::render_report(const results::Report& r) {
  const auto& fa = r.factors;
  con_.write(kSummaryHead, {fa[0].label, fa[1].label, fa[2].label, fa[3].label});
  {
    auto table = con_.open(kSummaryTable);
    for (int k = 0; k < 4; ++k) table.put(fa[k].lower_level);
    for (int k = 0; k < 4; ++k) table.put(fa[k].x_lower);
    for (int k = 0; k < 4; ++k) table.put(fa[k].mode);
    for (int k = 0; k < 4; ++k) table.put(fa[k].upper_level);
    for (int k = 0; k < 4; ++k) table.put(fa[k].x_upper);
    for (int k = 0; k < 4; ++k) table.put(fa[k].mean);
    for (int k = 0; k < 4; ++k) table.put(fa[k].cv);
    for (int k = 0; k < 4; ++k) table.put(fa[k].skewness);
    for (int k = 0; k < 4; ++k) table.put(fa[k].kurtosis);
    table.close();
  }
  const results::Moments& u = r.conditional;
  const results::Moments& e = r.unconditional;
  con_.write(kEndowmentMoments, {u.mean, u.cv, u.skewness, u.kurtosis, r.po, e.mean, e.cv,
                                 e.skewness, e.kurtosis});
  con_.write(kTableHead);
  write_report_rows(con_, r.pearson, r.levels, r.unconditional_levels);
  if (r.simulated) {
    write_simulated_head(con_, kSimulatedRule, {}, r.simulated->trials);
    write_report_rows(con_, r.simulated->x, r.levels, r.unconditional_levels);
    if (r.check) write_pearson_check(con_, *r.check);
  }
  if (r.shares) render_shares(*r.shares);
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

void Program::render_shares(const results::Shares& v) {
  const auto& fa = st_.factor;
  const bool u = v.conditional.has_value(), e = v.unconditional.has_value();
  con_.write(kSharesRule);
  if (u || e) con_.write(kSharesColumns);
  const auto row = [&](std::string_view label, double su, double se, bool has_u) {
    if (has_u && e) {
      con_.write(kSharesRowBoth, {label, su, se});
    } else if (has_u) {
      con_.write(kSharesRowU, {label, su});
    } else if (e) {
      con_.write(kSharesRowE, {label, se});
    } else {
      con_.write(kSharesRowNone, {label});
    }
  };
  if (u || e) {
    const std::array<double, 5> cu = u ? *v.conditional : std::array<double, 5>{};
    const std::array<double, 6> ce = e ? *v.unconditional : std::array<double, 6>{};
    for (int k = 0; k < 4; ++k) row(fa[k].LABEL, cu[k], ce[k], u);
    row(fa[4].LABEL, 0.0, ce[4], false);
    row("INTERACT.", cu[4], ce[5], u);
  }
  if (!u) con_.write(kNoSharesVariance, {std::string_view("U")});
  if (!e && !v.occurrence_not_a_probability) {
    con_.write(kNoSharesVariance, {std::string_view("E")});
  }
  if (v.occurrence_not_a_probability) con_.write(kNoSharesProbability);
}

// The endowment moments of the factors as they stand.
EndowmentMoments Program::endowment() const {
  const auto& fa = st_.factor;
  return ENDMOM({fa[0].NMOM, fa[1].NMOM, fa[2].NMOM, fa[3].NMOM},
                {fa[0].SCALE, fa[1].SCALE, fa[2].SCALE, fa[3].SCALE}, fa[4].FMEAN);
}

// The simulated percentiles of the factors as they stand, every time from the seed: A, F,
// T and G drawn independently from the laws their last entries fitted (truncated as their
// moments were), U their product over 100.
SimulatedPercentiles Program::simulate(const Levels& PLEV) const {
  const auto& fa = st_.factor;
  const std::array<SIMFAC, 4> factors{fa[0].simfac(), fa[1].simfac(), fa[2].simfac(),
                                      fa[3].simfac()};
  return SIMPCT(factors, fa[4].FMEAN, PLEV, settings_.trials, settings_.seed,
                simulation_options(), true);
}

SimulationOptions Program::simulation_options() const {
  SimulationOptions options;
  options.threads = settings_.threads;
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
  if (settings_.trials > 0) t.simulated = simulated_totals(t.pearson);

  con_.write(kTotalsHead, {st_.NREG});
  for (int i = 0; i < st_.NREG; ++i) con_.write(kRegionLine, {std::string_view(st_.RNAME[i])});
  con_.write(kTotalMoments, {t.moments.mean, t.moments.cv, t.moments.skewness, t.moments.kurtosis});
  con_.write(kTableHead);
  write_totals_rows(con_, t.pearson, t.levels);
  for (const results::Dependence& d : t.simulated) render_dependence(d, t.levels);
  for (results::Sink* sink : sinks_) sink->total(t);
}

}  // namespace endow
