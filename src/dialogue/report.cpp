// Task U, the endowment report of the current region, and the totals over the regions
// printed at the stop.
#include <array>
#include <optional>

#include "console/console.h"
#include "dialogue/program.h"
#include "dialogue/progress.h"
#include "moments/endowment.h"
#include "moments/moments.h"
#include "moments/rndsig.h"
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
const Layout kReportRow{R"~(5X E12.5 3X F3.2 2X F5.4 5X E12.5 3X F3.2 2X F5.4)~"};

const Layout kTotalsHead{R"~(/ 1X 70("-") T10 " TOTAL UNCONDITIONAL ENDOWMENT FOR " I2 " REGIONS")~"};
const Layout kRegionLine{R"~(1X A20)~"};
const Layout kTotalMoments{
    R"~(/ 1X 70("-") T15 " UNCONDITIONAL ENDOWMENT : E(P0) = 1.0 " 1X / /)~"
    R"~( "  MEAN    :" 1P E12.5 "  CO.VAR'N:" E12.5 "  SKEWNESS:" E12.5 /)~"
    R"~( 23X "  KURTOSIS:" 1P E12.5 /)~"};
const Layout kTotalsRow{R"~(5X E12.5 8X F5.4 5X E12.5 8X F5.4)~"};

// The simulation check: the head of the Pearson table under its own title, with the number
// of trials on the line below the rule; its rows are those of the Pearson tables.
const Layout kSimulatedHead{
    R"~(/ 1X 70("-") T20 " SIMULATED PERCENTILES FOR ENDOWMENT " / T29 I9 " TRIALS" / /)~"
    R"~( T14 "TONS" 2X "PROBABILITY " 12X "TONS" 2X "PROBABILITY" /)~"
    R"~( T14 "U3O8" 2X "COND UNCOND " 12X "U3O8" 2X "COND UNCOND" / 1X)~"};

constexpr int kLevels = 19;
constexpr int kRows = 10;
using Levels = std::array<double, kLevels>;

// The rows of a percentile table: levels 1 to 10 on the left, 11 to 19 on the right; in a
// region's table each percentile X with its conditional and unconditional probabilities.
void write_report_rows(Console& con, const Levels& X, const Levels& PLEV, const Levels& QLEV) {
  for (int i = 0; i < kRows; ++i) {
    auto row = con.open(kReportRow);
    row.put(X[i]).put(PLEV[i]).put(QLEV[i]);
    if (i + kRows < kLevels) row.put(X[i + kRows]).put(PLEV[i + kRows]).put(QLEV[i + kRows]);
    row.close();
  }
}

// The rows of a totals' table: each percentile with its probability.
void write_totals_rows(Console& con, const Levels& X, const Levels& PLEV) {
  for (int i = 0; i < kRows; ++i) {
    auto row = con.open(kTotalsRow);
    row.put(X[i]).put(PLEV[i]);
    if (i + kRows < kLevels) row.put(X[i + kRows]).put(PLEV[i + kRows]);
    row.close();
  }
}

}  // namespace

void Program::report() {
  const auto& fa = st_.factor;
  con_.write(kSummaryHead, {fa[0].LABEL, fa[1].LABEL, fa[2].LABEL, fa[3].LABEL});
  {
    auto table = con_.open(kSummaryTable);
    for (int k = 0; k < 4; ++k) table.put(fa[k].FPL);
    for (int k = 0; k < 4; ++k) table.put(fa[k].X1);
    for (int k = 0; k < 4; ++k) table.put(fa[k].MODE);
    for (int k = 0; k < 4; ++k) table.put(fa[k].FPU);
    for (int k = 0; k < 4; ++k) table.put(fa[k].X2);
    for (int k = 0; k < 4; ++k) table.put(fa[k].FMEAN);
    for (int k = 0; k < 4; ++k) table.put(fa[k].CVAR);
    for (int k = 0; k < 4; ++k) table.put(fa[k].SKEW);
    for (int k = 0; k < 4; ++k) table.put(fa[k].KURT);
    table.close();
  }

  const double PO = fa[4].FMEAN;
  const EndowmentMoments end = ENDMOM({fa[0].NMOM, fa[1].NMOM, fa[2].NMOM, fa[3].NMOM},
                                      {fa[0].SCALE, fa[1].SCALE, fa[2].SCALE, fa[3].SCALE}, PO);
  st_.UMOM = end.UMOM;
  st_.EMOM = end.EMOM;

  PearsonPercentiles pearson;
  PEARPC(st_.UMOM.MEAN, st_.UMOM.VAR, st_.UMOM.MU3, st_.UMOM.MU4, pearson);

  con_.write(kEndowmentMoments, {end.UMOM.MEAN, end.USHAPE.CVAR, end.USHAPE.SKEW, end.USHAPE.KURT,
                                 PO, end.EMOM.MEAN, end.ESHAPE.CVAR, end.ESHAPE.SKEW,
                                 end.ESHAPE.KURT});

  std::array<double, kLevels> QLEV{};
  for (int j = 0; j < kLevels; ++j) {
    QLEV[j] = QUNC(pearson.PLEV[j], PO);
    pearson.XPCT[j] = RNDSIG(pearson.XPCT[j], 5);
  }

  con_.write(kTableHead);
  write_report_rows(con_, pearson.XPCT, pearson.PLEV, QLEV);

  if (settings_.trials > 0) simulated_report(pearson.PLEV, QLEV, PO);
}

// The percentiles of the same model estimated from simulated trials: A, F, T and G drawn
// independently from the laws their last entries fitted (truncated as their moments were),
// U their product over 100. The conditional percentiles are rounded and printed as the
// Pearson ones; the unconditional ones are kept for the total over regions.
void Program::simulated_report(const std::array<double, kLevels>& PLEV,
                               const std::array<double, kLevels>& QLEV, double PO) {
  std::array<SIMFAC, 4> factors;
  for (int k = 0; k < 4; ++k) {
    const FACTOR& f = st_.factor[k];
    factors[k] = SIMFAC{f.FLAW, f.ITRC, f.XLO, f.XHI, f.SCALE};
  }
  SimulationOptions options;
  options.threads = settings_.threads;
  std::optional<SimulationProgress> progress;
  if (settings_.progress && err_ != nullptr) {
    progress.emplace(*err_, settings_.trials);
    options.progress = [&progress](double f) { (*progress)(f); };
  }
  const SimulatedPercentiles sim =
      SIMPCT(factors, PO, PLEV, settings_.trials, settings_.seed, options);
  progress.reset();
  st_.ESIM = sim.EPCT;

  std::array<double, kLevels> XPCT{};
  for (int j = 0; j < kLevels; ++j) XPCT[j] = RNDSIG(sim.XPCT[j], 5);
  con_.write(kSimulatedHead, {static_cast<int32_t>(settings_.trials)});
  write_report_rows(con_, XPCT, PLEV, QLEV);
}

// Regions fully dependent: the total's percentile at each level is the sum of the regions'
// simulated unconditional percentiles at that level.
void Program::simulated_totals(const std::array<double, kLevels>& PLEV) {
  con_.write(kSimulatedHead, {static_cast<int32_t>(settings_.trials)});
  write_totals_rows(con_, st_.TSIM, PLEV);
}

void Program::totals() {
  con_.write(kTotalsHead, {st_.NREG});
  for (int i = 0; i < st_.NREG; ++i) con_.write(kRegionLine, {std::string_view(st_.RNAME[i])});
  addreg();
  const Shape shape = SHAPE(st_.TOTAL);

  PearsonPercentiles pearson;
  PEARPC(st_.TOTAL.MEAN, st_.TOTAL.VAR, st_.TOTAL.MU3, st_.TOTAL.MU4, pearson);

  con_.write(kTotalMoments, {st_.TOTAL.MEAN, shape.CVAR, shape.SKEW, shape.KURT});
  con_.write(kTableHead);
  write_totals_rows(con_, pearson.XPCT, pearson.PLEV);

  if (settings_.trials > 0) simulated_totals(pearson.PLEV);
}

}  // namespace endow
