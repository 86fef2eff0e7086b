// Task U, the endowment report of the current region, and the totals over the regions
// printed at the stop.
#include <array>
#include <cmath>

#include "console/console.h"
#include "dialogue/program.h"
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
  const EndowmentMoments end = endowment();
  st_.UMOM = end.UMOM;
  st_.EMOM = end.EMOM;

  PearsonPercentiles pearson;
  PEARPC(st_.UMOM.MEAN, st_.UMOM.VAR, st_.UMOM.MU3, st_.UMOM.MU4, pearson);

  con_.write(kEndowmentMoments, {end.UMOM.MEAN, end.USHAPE.CVAR, end.USHAPE.SKEW, end.USHAPE.KURT,
                                 PO, end.EMOM.MEAN, end.ESHAPE.CVAR, end.ESHAPE.SKEW,
                                 end.ESHAPE.KURT});

  Levels QLEV{};
  for (std::size_t j = 0; j < QLEV.size(); ++j) {
    QLEV[j] = QUNC(pearson.PLEV[j], PO);
    pearson.XPCT[j] = RNDSIG(pearson.XPCT[j], 5);
  }

  con_.write(kTableHead);
  write_report_rows(con_, pearson.XPCT, pearson.PLEV, QLEV);

  if (settings_.trials > 0) simulated_report(pearson.XPCT, pearson.PLEV, QLEV);
  if (settings_.sensitivity) variance_shares();
}

// Which input's uncertainty drives the endowment: the share of the variance of U (and of E,
// with the occurrence as a fifth input) that each input explains alone.
void Program::variance_shares() {
  const auto& fa = st_.factor;
  const VarianceShares v = VARSHR({fa[0].NMOM, fa[1].NMOM, fa[2].NMOM, fa[3].NMOM}, fa[4].FMEAN);
  using None = VarianceShares::None;
  const bool u = v.U_NONE == None::kNot, e = v.E_NONE == None::kNot;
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
    for (int k = 0; k < 4; ++k) row(fa[k].LABEL, v.U_SHARE[k], v.E_SHARE[k], u);
    row(fa[4].LABEL, 0.0, v.E_SHARE[4], false);
    row("INTERACT.", v.U_INTER, v.E_INTER, u);
  }
  if (!u) con_.write(kNoSharesVariance, {std::string_view("U")});
  if (v.E_NONE == None::kNoVariance) con_.write(kNoSharesVariance, {std::string_view("E")});
  if (v.E_NONE == None::kNotAProbability) con_.write(kNoSharesProbability);
}

// The endowment moments of the factors as they stand.
EndowmentMoments Program::endowment() const {
  const auto& fa = st_.factor;
  return ENDMOM({fa[0].NMOM, fa[1].NMOM, fa[2].NMOM, fa[3].NMOM},
                {fa[0].SCALE, fa[1].SCALE, fa[2].SCALE, fa[3].SCALE}, fa[4].FMEAN);
}

// The simulated percentiles of the factors as they stand, every time from the seed.
SimulatedPercentiles Program::simulate(const Levels& PLEV) const {
  const auto& fa = st_.factor;
  const std::array<SIMFAC, 4> factors{fa[0].simfac(), fa[1].simfac(), fa[2].simfac(),
                                      fa[3].simfac()};
  return SIMPCT(factors, fa[4].FMEAN, PLEV, settings_.trials, settings_.seed);
}

// The percentiles of the same model estimated from simulated trials: A, F, T and G drawn
// independently from the laws their last entries fitted (truncated as their moments were),
// U their product over 100. The conditional percentiles are rounded and printed as the
// Pearson ones; the unconditional ones are kept for the total over regions.
void Program::simulated_report(const Levels& PEARSON, const Levels& PLEV, const Levels& QLEV) {
  st_.ESIM = simulate(PLEV);
  st_.ESIM_CURRENT = true;
  const SimulatedPercentiles& sim = st_.ESIM;

  Levels XPCT{};
  for (std::size_t j = 0; j < QLEV.size(); ++j) XPCT[j] = RNDSIG(sim.XPCT[j], 5);
  write_simulated_head(con_, kSimulatedRule, {}, settings_.trials);
  write_report_rows(con_, XPCT, PLEV, QLEV);
  if (settings_.pearson_check) write_pearson_check(con_, PEARSON, XPCT, PLEV);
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

  if (settings_.trials > 0) simulated_totals(pearson.XPCT, pearson.PLEV);
}

}  // namespace endow
