// The total over regions under dependence, by simulation.
//
// Model: the regions' unconditional endowments E_i (0 with probability 1 - PO_i, else the
// region's U) are joined by a Gaussian copula: E_i = F_i^-1(Phi(Z_i)) with Z normal, unit
// variances and correlations C_ij. With a = P(U < 0) and z = P(U = 0), E's quantile at q is
// U's at q / PO for q <= PO a, 0 up to (1 - PO) + PO (a + z), else U's at
// (q - (1 - PO)) / PO. C_ij = 1 for every pair is the fully dependent total, C_ij = 0
// independence.
//
// A region keeps only U's quantile function, from M trials of its own (an independent
// stream for each region): the piecewise linear function through the sorted trial values,
// the r-th smallest at the mid-level (r - 1/2) / M, kept on a grid uniform in the level
// (kCells cells, so that a lookup takes constant time) and, below the level 2^-10 and
// above 1 - 2^-10, at eight levels an octave down to the level of one trial, which take a
// short search.
//
// The grids' own sampling error moves every quantile of the total: the r-th smallest of M
// values of U lies at the level u + B(u) / sqrt(M) of U's law, B a Brownian bridge. To
// first order the level of the total's quantile t moves by sum_i int A_i dB_i / sqrt(M_i),
// A_i(s) = f_T(t) E[Q_i'(U_i) 1{U_i > s} | T = t] (Q_i' the slope of U's quantile function
// where region i occurs), a variance of sum_i (int A_i^2 - (int A_i)^2) / M_i. JOINTT
// estimates it from a pilot of its own trials and widens each interval by it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "correlation/nearest.h"
#include "simulation/draw.h"
#include "simulation/order.h"
#include "simulation/simend.h"

namespace endow {

// The cells of a region's grid, uniform in U's level; the first and the last kTailCells of
// them are left to the tails' levels.
inline constexpr std::size_t kCells = std::size_t{1} << 14;
inline constexpr double kTailCells = 16;

// The trials behind a region's grid for a total of N trials: 8 N as a power of two, at
// least 2^20 (so that the grid adds little to the total's error) and at most 2^21 (held
// whole, twice, while the grid is made).
std::uint64_t grid_trials(std::uint64_t N);

// The seed of the grid of region i (from 0), a stream apart from the region's own trials,
// from the other regions' grids and from the totals' trials.
std::uint64_t grid_seed(std::uint64_t SEED, std::size_t i);

// The quantile function of a region's unconditional endowment.
struct RegionQuantiles {
  double PO = 1;
  double NEG = 0, ZERO = 0;  // fractions of the grid's trials with U < 0 and U = 0
  std::uint64_t M = 0;       // trials behind the grid
  std::vector<double> body;  // U's quantile at the levels k / kCells, k = 0 to kCells
  // Below kTailCells / kCells and above 1 - kTailCells / kCells: levels (ascending) and
  // U's quantiles there, from the smallest trial at 1 / (2 M) up to the body, and from the
  // body to the largest trial at 1 - 1 / (2 M).
  std::vector<double> low_p, low_x, high_p, high_x;

  // U's quantile at the level u, 0 <= u <= 1, and the slope of that function there.
  double u_quantile(double u) const;
  double u_slope(double u) const;
  // U's level behind E's level q, or -1 where E is 0 (no deposit, or U = 0).
  double u_level(double q) const;
  // E's quantile at the cumulative probability q.
  double inverse(double q) const;
};

// The grid of M trials of U, `sorted` ascending (M >= 2 kCells, a multiple of kCells).
RegionQuantiles region_quantiles(double PO, std::span<const double> sorted);

// A region's grid from M = grid_trials(N) trials of U = A F T G / 100 drawn by SIMEND from
// the factors with the seed SEED, on options.threads threads (no progress is told).
RegionQuantiles region_grid(const std::array<SIMFAC, 4>& factors, double PO, std::uint64_t M,
                            std::uint64_t SEED, const SimulationOptions& options);

// What a closed region leaves for the fully dependent total besides its percentiles: its
// probability of occurrence and U's sample mean and fractions of zero and negative values.
struct RegionSample {
  double PO = 1, MEAN_U = 0, ZERO_U = 0, NEG_U = 0;
};

// The probability that the fully dependent total is 0. Region i is 0 at the levels from
// PO_i NEG_U to (1 - PO_i) + PO_i (NEG_U + ZERO_U); the total is 0 where every region is (a
// sum of regions of both signs cancels only at single levels).
double FULLZ(const std::vector<RegionSample>& regions);

// The rank of the total's quantile at the decimal level j / 20 (j = 1 to 19) among N
// trials: ceil(N j / 20), in integers.
inline std::uint64_t joint_rank(std::uint64_t N, int j) {
  return (N * static_cast<std::uint64_t>(j) + 19) / 20;
}

struct JointTotal {
  std::array<double, 19> XPCT{};  // the total's sample quantiles at the levels j / 20
  // The bounds of their 95 % intervals: order statistics N p -+ 1.96 N sqrt(p (1 - p) / N +
  // GRIDV), the second term the grids' error.
  std::array<double, 19> LOW{}, HIGH{};
  std::array<double, 19> GRIDV{};  // the variance of the level that the grids add
  double PZERO = 0;  // fraction of the trials with a total of exactly 0
  double MEAN = 0;   // the sample mean of the total
  double SD = 0;     // its sample standard deviation (divisor N - 1)
  double ABOVE = 0;  // fraction of the trials with a total above the mean given
  int passes = 0;    // passes over the trials it took to find the quantiles
};

// The trials of the total: trial t takes the uniform deviates t(n + 1) to t(n + 1) + n of
// the SplitMix64 stream of SEED; when every pair has the same correlation r >= 0 the
// deviate n is the common factor, Z_i = sqrt(r) e_n + sqrt(1 - r) e_i, else Z = L e with
// L L^T = C.
class JointDraw {
 public:
  JointDraw(const std::vector<RegionQuantiles>& regions, const Correlations& C);
  std::size_t regions() const { return regions_.size(); }
  // The totals of the trials first to first + m - 1 (m <= kBlock) of the stream of SEED into
  // out; with z, also every region's normal deviate, region by region (z[i * m + s]).
  void totals(std::uint64_t SEED, std::uint64_t first, std::size_t m, double* out,
              double* z = nullptr) const;

  static constexpr std::size_t kBlock = SimulationOptions::kBlock;

 private:
  const std::vector<RegionQuantiles>& regions_;
  bool common_ = false;
  double a_ = 1, b_ = 0;
  std::vector<double> L_;
};

// N trials (1 <= N <= 2^32 - 1) of the total of the regions under the correlations C
// (positive semi-definite, unit diagonal, one row per region), in one pass over the trials
// drawn in fixed blocks on options.threads threads, telling options.progress; nothing
// depends on the threads. MEAN_GIVEN is the analytic mean that ABOVE is counted against.
// The selection holds at most half of options.buffer totals, so that the regions' grids
// stay beside it within 64 MiB.
JointTotal JOINTT(const std::vector<RegionQuantiles>& regions, const Correlations& C,
                  std::uint64_t N, std::uint64_t SEED, double MEAN_GIVEN,
                  const SimulationOptions& options);
// The same on `threads` threads with the whole `buffer`.
JointTotal JOINTT(const std::vector<RegionQuantiles>& regions, const Correlations& C,
                  std::uint64_t N, std::uint64_t SEED, double MEAN_GIVEN, unsigned threads = 1,
                  std::size_t buffer = RankSelect::kBuffer / 2);

}  // namespace endow
