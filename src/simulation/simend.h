// Monte Carlo estimate of the distribution of a region's endowment from the laws of its
// factors: N trials of U = A * F * T * G / 100 with A, F, T and G drawn independently, each
// from its own law, and the sample quantiles of U at given levels.
//
// Trial i takes the uniform deviates 4i to 4i+3 of the SplitMix64 stream of the seed for
// A, F, T and G in this order (a constant factor consumes its deviate too), so the same
// seed and N give the same trials, and the same quantiles, on every machine.
//
// Sample quantile at level p: the k-th smallest of the N trial values, k = ceil(N p),
// k at least 1 and at most N; the smallest value that at least a fraction p of the trials
// do not exceed (the inverse of the empirical distribution function).
//
// The trials are drawn in fixed blocks of kBlock, whatever the number of threads; the
// quantiles are exact order statistics of all N values and the moments are merged block by
// block in block order, so the results are the same for any number of threads.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>

#include "simulation/draw.h"
#include "simulation/order.h"
#include "simulation/window_select.h"

namespace endow {

struct SimulatedEndowment {
  double MEAN = 0;  // sample mean of U
  double VAR = 0;   // sample variance of U, divisor N - 1
  double ZERO = 0;  // fraction of the trials with U = 0
  double NEG = 0;   // fraction of the trials with U < 0
  int passes = 0;   // passes over the trials it took to find the quantiles
};

// How a simulation runs; none of it changes a result.
struct SimulationOptions {
  static constexpr std::size_t kBlock = 4096;  // trials of one block

  unsigned threads = 1;  // 0: the machine's hardware threads; at most 64 or those are used
  // Bound on the trial values held at once, 8 bytes each (see RankSelect); below 2^18 every
  // quantile is found by RankSelect's passes alone.
  std::size_t buffer = RankSelect::kBuffer;
  // Half-width of the window each wanted rank keeps, in standard deviations of its position
  // (window_select.h); narrower windows hold fewer values but lose more ranks to the passes.
  double spread = 5.0;
  // Called with the fraction of the trials drawn, from the calling thread only, each time
  // it has grown by about half a percent; may be empty.
  std::function<void(double)> progress;
  // Called with the first trial's number and the values of U of every block of trials, on
  // whichever thread drew the block, once for each block; may be empty.
  std::function<void(std::uint64_t, std::span<const double>)> trials;
  // Polled between blocks of trials: once it is set (non-zero) the simulation ends early by
  // SimulationStopped. None when null.
  const std::atomic<int>* stop = nullptr;

  bool stopped() const { return stop != nullptr && stop->load(std::memory_order_relaxed) != 0; }
};

// A simulation whose stop flag was set: it ended without a result.
class SimulationStopped : public std::runtime_error {
 public:
  SimulationStopped() : std::runtime_error("simulation stopped") {}
};

// SIMEND finds all its quantiles in one pass over the trials when their ranks other than 1
// and N (the smallest and the largest trial) are at most kWindowRanks distinct ones; with
// more, every rank is found by replayed passes on one thread, and so is a rank whose value
// left its window.

// Rank of the sample quantile at level P among N values (see above); a level that is not a
// number gives rank 1.
std::uint64_t SIMRNK(std::uint64_t N, double P);

// The ranks of a distribution-free 95 % interval of the sample quantile at level P: by the
// normal approximation of the binomial law of the number of trials below the quantile,
// floor(N P - 1.96 s) and ceil(N P + 1.96 s), s = sqrt(N P (1 - P)), kept within 1 to N.
struct RankInterval {
  std::uint64_t low = 1, high = 1;
};
RankInterval SIMCIR(std::uint64_t N, double P);

// N trials (1 <= N <= 2^32 - 1) of U from the factors A, F, T, G; X[j] receives the sample
// quantile of U at level P[j] (X as long as P).
SimulatedEndowment SIMEND(const std::array<SIMFAC, 4>& factors, std::uint64_t N,
                          std::uint64_t SEED, std::span<const double> P, std::span<double> X,
                          const SimulationOptions& options);
// The same on one thread; `buffer` bounds the trial values held at once.
SimulatedEndowment SIMEND(const std::array<SIMFAC, 4>& factors, std::uint64_t N,
                          std::uint64_t SEED, std::span<const double> P, std::span<double> X,
                          std::size_t buffer = RankSelect::kBuffer);

// The sample quantiles of a region at the 19 levels PLEV: of U, and of the unconditional
// endowment, which is U with probability PO and 0 otherwise. The unconditional quantile at
// level q is 0 for q <= 1 - PO, else U's sample quantile at (q - (1 - PO)) / PO.
// With intervals, also the bounds of the 95 % interval of each (SIMCIR), those of an
// unconditional quantile being those of the quantile of U it is (0 at the levels where it
// is 0), found in the same pass over the trials; the 19 quantiles are the same either way.
struct SimulatedPercentiles {
  std::array<double, 19> XPCT{};  // U
  std::array<double, 19> EPCT{};  // unconditional endowment
  std::array<double, 19> XLOW{}, XHIGH{}, ELOW{}, EHIGH{};  // with intervals only
  SimulatedEndowment sample;
};

SimulatedPercentiles SIMPCT(const std::array<SIMFAC, 4>& factors, double PO,
                            const std::array<double, 19>& PLEV, std::uint64_t N,
                            std::uint64_t SEED, const SimulationOptions& options,
                            bool intervals = false);
SimulatedPercentiles SIMPCT(const std::array<SIMFAC, 4>& factors, double PO,
                            const std::array<double, 19>& PLEV, std::uint64_t N,
                            std::uint64_t SEED, std::size_t buffer = RankSelect::kBuffer);

}  // namespace endow
