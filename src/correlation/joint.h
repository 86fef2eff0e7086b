// The total over regions under dependence, by simulation.
//
// Model: the regions' unconditional endowments E_i (0 with probability 1 - PO_i, else the
// region's U) are joined by a Gaussian copula: E_i = F_i^-1(Phi(Z_i)) with Z normal, unit
// variances and correlations C_ij. F_i^-1(q) is 0 for q <= 1 - PO_i, else U's quantile at
// (q - (1 - PO_i)) / PO_i. C_ij = 1 for every pair is the fully dependent total, C_ij = 0
// independence.
//
// A region keeps only its quantile function, as the sample quantiles of U at a grid of
// levels (QGRID): 2047 levels 1/2048 apart and, in each tail, four levels an octave from
// 1/2048 down to the level of a single trial, with the smallest and the largest trial value.
// Between the levels the quantile function is interpolated linearly in the level, each
// kept value standing at the mid-level (r - 1/2) / N of its rank r.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "correlation/nearest.h"
#include "simulation/order.h"
#include "simulation/simend.h"

namespace endow {

// A region's grid comes from at most this many trials (the first ones of its simulation),
// which the selection holds whole.
inline constexpr std::uint64_t kGridTrials = std::uint64_t{1} << 21;

// The ranks (1 to N) whose sample quantiles a region keeps, ascending.
std::vector<std::uint64_t> QGRID(std::uint64_t N);

// The quantile function of a region's unconditional endowment.
struct RegionQuantiles {
  double PO = 1;
  std::vector<double> P;  // mid-levels of the kept ranks, ascending
  std::vector<double> X;  // U's sample quantiles there
  // E's quantile at the cumulative probability q.
  double inverse(double q) const;
};

// RegionQuantiles from the sample quantiles X of U at the ranks QGRID(N).
RegionQuantiles region_quantiles(std::uint64_t N, double PO, const std::vector<double>& X);

// What a closed region leaves for the fully dependent total besides its percentiles: its
// probability of occurrence and U's sample mean and fractions of zero and negative values.
struct RegionSample {
  double PO = 1, MEAN_U = 0, ZERO_U = 0, NEG_U = 0;
};

// The probability that the fully dependent total is 0. Region i is 0 at the levels
// q <= 1 - PO_i and where U's quantile is 0, the levels from (1 - PO_i) + PO_i NEG_U to
// (1 - PO_i) + PO_i (NEG_U + ZERO_U); the total is 0 where every region is (a sum of
// regions of both signs cancels only at single levels).
double FULLZ(const std::vector<RegionSample>& regions);

struct JointTotal {
  std::array<double, 19> XPCT{};  // the total's sample quantiles at the 19 levels
  std::array<double, 19> LOW{}, HIGH{};  // the bounds of their 95 % intervals (SIMCIR)
  double PZERO = 0;               // fraction of the trials with a total of exactly 0
  double MEAN = 0;                // the sample mean of the total
  int passes = 0;                 // passes over the trials it took to find the quantiles
};

// N trials (1 <= N <= 2^32 - 1) of the total of the regions under the correlations C
// (positive semi-definite, unit diagonal, one row per region). Trial t takes the uniform
// deviates t(n + 1) to t(n + 1) + n of the SplitMix64 stream of SEED; when every pair has
// the same correlation r the deviate n is the common factor, Z_i = sqrt(r) e_n +
// sqrt(1 - r) e_i, else Z = L e with L L^T = C. The trials are drawn in fixed blocks on
// `threads` threads (0: the machine's hardware threads); nothing depends on their number.
// `buffer` bounds the totals the selection holds at once (see RankSelect): half the usual,
// so that the chunk of totals and the regions' grids stay beside it within 64 MiB.
JointTotal JOINTT(const std::vector<RegionQuantiles>& regions, const Correlations& C,
                  std::uint64_t N, std::uint64_t SEED, const std::array<double, 19>& PLEV,
                  unsigned threads = 1, std::size_t buffer = RankSelect::kBuffer / 2,
                  const std::atomic<int>* stop = nullptr);
// The same as a simulation runs: on its threads, with half its buffer, its stop flag (polled
// between chunks of blocks: SimulationStopped once it is set), and telling its progress,
// from the calling thread only, as the fraction of the draws done (each pass over the trials
// draws them again; the passes still to come are estimated, one more after each pass that
// cannot be the last), each time it has grown by about half a percent, and 1 at the end.
JointTotal JOINTT(const std::vector<RegionQuantiles>& regions, const Correlations& C,
                  std::uint64_t N, std::uint64_t SEED, const std::array<double, 19>& PLEV,
                  const SimulationOptions& options);

}  // namespace endow
