// The program state of one run. The dialogue owns it all; the numerical subsystems only
// receive values from it and hand results back.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "laws/law.h"
#include "moments/moments.h"
#include "correlation/joint.h"
#include "results/records.h"
#include "simulation/draw.h"
#include "simulation/simend.h"

namespace endow {

// One input factor of the current region (area, fraction, tonnage, grade, probability of
// occurrence). Every factor starts as the constant 1.
struct FACTOR {
  std::string_view LABEL;  // 9 characters
  double XMAX = 0;         // ceiling used when a lognormal law is truncated
  double FPL = 5, FPU = 95;  // levels in force when the factor was last entered
  double X1 = 1, MODE = 1, X2 = 1;
  double SCALE = 1;
  MOMENTS NMOM{1, 0, 0, 0};  // moments of the factor divided by SCALE
  double FMEAN = 1;          // mean in the factor's own units (PO for the fifth factor)
  double CVAR = 0, SKEW = 0, KURT = 0;
  // The law of the last entry, of the factor divided by SCALE (LTYPE 2 for a constant), and
  // for a lognormal law entered with the switch on the interval NMOM were truncated to,
  // divided by SCALE as well (the interval printed is XLO * SCALE to XHI * SCALE). ITRC is
  // 1 when NMOM are those of the truncated law.
  LAW FLAW;
  int32_t ITRC = 0;
  int32_t ISHOWN = 0;  // 1 when the entry printed a truncation interval (XLO to XHI)
  double XLO = 0, XHI = 0;
  // A tonnage that no law fits once its size classes are summed keeps their moments; it is
  // then the sum of its classes, each with the law its entry printed (empty otherwise).
  std::vector<SIMFAC> CLASSES;
  // A factor that several assessors judged is the weighted linear pool of their laws: each
  // assessor's law as the entry left it, and who they are with their normalised weights
  // (both empty otherwise). X1, MODE and X2 are then the pool's own values at FPL, its
  // median and its value at FPU.
  std::vector<SIMFAC> ASSESSORS;
  std::vector<results::Factor::Share> POOL;

  // No fitted law: a constant, or a sum of size classes that keeps their moments.
  void no_law() {
    FLAW = LAW{};
    ITRC = 0;
    ISHOWN = 0;
    XLO = XHI = 0;
    no_pool();
  }
  void no_pool() {
    ASSESSORS.clear();
    POOL.clear();
  }
  bool pooled() const { return !ASSESSORS.empty(); }

  // The factor as the simulation draws it.
  SIMFAC simfac() const {
    std::vector<double> weights;
    for (const results::Factor::Share& s : POOL) weights.push_back(s.weight);
    return SIMFAC{FLAW, ITRC, XLO, XHI, SCALE, CLASSES, std::move(weights), ASSESSORS};
  }
};

inline constexpr int kFactors = 5;
inline constexpr int kMaxRegions = 50;
inline constexpr int kMaxClasses = 20;

struct ProgramState {
  double PL = 5, PU = 95;  // percent levels
  double C1 = 0, C2 = 0;   // their standard normal deviates
  int32_t ITRUNC = 2;      // truncation switch: 2 on, 1 off
  int32_t NLEV = 19;
  int32_t NREG = 0;
  std::array<std::string, kMaxRegions> RNAME;  // 20 characters each once entered
  MOMENTS TOTAL{};  // unconditional endowment summed over the regions closed so far
  std::array<FACTOR, kFactors> factor;
  // With the simulation check: the simulation of the factors as they stood at the last
  // report (ESIM_CURRENT while no factor has been entered since), and the sum over the
  // regions closed so far of their simulated unconditional percentiles, as TOTAL is.
  SimulatedPercentiles ESIM;
  bool ESIM_CURRENT = false;
  std::array<double, 19> TSIM{};
  std::array<double, 19> TSIM_LOW{}, TSIM_HIGH{};  // the sums of the regions' interval bounds
  // What each closed region leaves for the simulated totals: its sample summary, and its
  // quantile function when a total under dependence is asked for.
  std::vector<RegionSample> CLOSED;
  std::vector<RegionQuantiles> CLOSEDQ;
  // Each closed region's figures for the results beside the total's.
  std::vector<results::RegionFigures> FIGURES;
  // The records of the entries in force of each factor (with its size classes and their
  // sum), and the numbers of entries and reports so far.
  std::array<std::vector<results::Factor>, 5> ENTRIES;
  int32_t NENTRY = 0;
  // The factor tasks A F T G P so far (Settings::pooled numbers them from 1).
  int32_t NFTASK = 0;
  int32_t NREPORT = 0;
  // The last report of the current region while no factor has been entered since (0: none).
  int32_t CURRENT_REPORT = 0;
  // Size-class limits of the tonnage factor; a limit not given keeps the last value entered.
  std::array<double, kMaxClasses> CLO{}, CHI{};
};

}  // namespace endow
