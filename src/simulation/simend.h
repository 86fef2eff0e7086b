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
#include <limits>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

#include "simulation/draw.h"
#include "simulation/order.h"
#include "simulation/window_select.h"

namespace endow {

// The trials with U > 0 counted by the leading 16 bits of U (its 11 exponent bits and the
// first 5 of its mantissa): bin b holds the U whose bits shifted right by kShift are b, the
// values from the double of bits b << kShift up to that of (b + 1) << kShift, a 32nd of an
// octave each (1/32 to 1/64 of it in log2). Bins from 65504 on hold +infinity.
struct PositiveBins {
  static constexpr int kShift = 47;
  static constexpr std::size_t kBins = std::size_t{1} << 16;
  std::size_t first = 0;             // the bin of count[0]
  std::vector<std::uint64_t> count;  // from the first bin that holds a trial to the last
};

struct SimulatedEndowment {
  double MEAN = 0;  // sample mean of U
  double VAR = 0;   // sample variance of U, divisor N - 1
  double ZERO = 0;  // fraction of the trials with U = 0
  double NEG = 0;   // fraction of the trials with U < 0
  int passes = 0;   // passes over the trials it took to find the quantiles
  std::vector<double> ABOVE;  // of each threshold asked for: the fraction of trials with U > it
  PositiveBins POSITIVE;      // when asked for
};

class Crew;

// How a simulation runs; none of it changes a result.
struct SimulationOptions {
  static constexpr std::size_t kBlock = 4096;  // trials of one block

  unsigned threads = 1;  // 0: the machine's hardware threads; at most 64 or those are used
  // A crew kept by the caller (crew.h), whose threads the simulation runs on instead of
  // starting threads of its own; `threads` is then not read.
  Crew* crew = nullptr;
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

// The window selection of N values in blocks of kBlock on `threads` threads, as the options
// run it: their crew, buffer, spread, progress and stop flag.
WindowSetup window_setup(const SimulationOptions& options, std::uint64_t N, unsigned threads);

// A simulation whose stop flag was set: it ended without a result.
class SimulationStopped : public std::runtime_error {
 public:
  SimulationStopped() : std::runtime_error("simulation stopped") {}
};

// SIMEND finds all its quantiles in one pass over the trials when their ranks other than 1
// and N (the smallest and the largest trial) need at most kWindowRanks windows (ranks close
// together share one, window_select.h); with more, every rank is found by replayed passes
// on one thread, and so is a rank whose value left its window.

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

// What a pass over the trials counts beside its order statistics.
struct SimulationCounts {
  std::span<const double> above;  // thresholds: the fraction of the trials with U above each
  bool positive = false;          // the positive trials in PositiveBins
};

// N trials (1 <= N <= 2^32 - 1) of U from the factors A, F, T, G; X[j] receives the K[j]-th
// smallest trial (1 <= K[j] <= N, X as long as K), and the result what `counts` asks for.
SimulatedEndowment SIMORD(const std::array<SIMFAC, 4>& factors, std::uint64_t N,
                          std::uint64_t SEED, std::span<const std::uint64_t> K,
                          std::span<double> X, const SimulationOptions& options,
                          const SimulationCounts& counts = {});

// Whether a trial of U can be below 0, from the factors' laws alone (draw.h): U's sample
// then has a real negative tail, which the unconditional quantiles take into account.
bool SIMNEG(const std::array<SIMFAC, 4>& factors);

// N trials (1 <= N <= 2^32 - 1) of U from the factors A, F, T, G; X[j] receives the sample
// quantile of U at level P[j] (X as long as P).
SimulatedEndowment SIMEND(const std::array<SIMFAC, 4>& factors, std::uint64_t N,
                          std::uint64_t SEED, std::span<const double> P, std::span<double> X,
                          const SimulationOptions& options);
// The same on one thread; `buffer` bounds the trial values held at once.
SimulatedEndowment SIMEND(const std::array<SIMFAC, 4>& factors, std::uint64_t N,
                          std::uint64_t SEED, std::span<const double> P, std::span<double> X,
                          std::size_t buffer = RankSelect::kBuffer);

// The 19 levels of a region's tables as the user reads them, j / 20 for j = 1 to 19, given
// as the integers j: the ranks and the comparisons with 1 - PO are then taken in integers,
// or in doubles where they are exact, not from the binary fraction nearest j / 20.
using Twentieths = std::array<int, 19>;
inline constexpr Twentieths kTwentieths{1, 2, 3, 4, 5, 6, 7, 8, 9, 10,
                                        11, 12, 13, 14, 15, 16, 17, 18, 19};

// The density of log10 of the endowment where it is positive: bins of equal width in
// log10 from low, each the fraction of the trials in it (times the weight given) per unit
// of log10. The width is 1, 2 or 5 times a power of ten, at least 0.02, and low a whole
// multiple of it (low = i * width, i an integer), so that the bins' edges are round.
struct Log10Density {
  double low = 0, width = 0;
  std::vector<double> density;
};

// From the positive trials of N: at most `most` bins of the least width above; each bin of
// PositiveBins spread evenly in log10 over its span, empty bins at both ends trimmed. No
// bins when no trial is positive and finite.
Log10Density LOGDEN(const PositiveBins& bins, std::uint64_t N, double weight,
                    std::size_t most = 100);

// The sample quantiles of a region at the 19 levels J[i] / 20 (1 <= J[i] <= 19): of U, and of
// the unconditional endowment E, which is U with probability PO and 0 otherwise.
//
// U's quantile at level j / 20 has the rank ceil(N j / 20) = (N j + 19) / 20. E's quantile
// at level q is the inverse of its distribution function, PO F_U(x) below 0 and
// (1 - PO) + PO F_U(x) from 0 on:
//   E_q = U_{q / PO}                        if that is below 0 (only where q <= PO),
//       = 0                                 else if q <= 1 - PO,
//       = max(0, U_{(q - (1 - PO)) / PO})   else.
// The first line needs the ranks of q / PO, asked for only when U can be negative (SIMNEG).
// With PO = M / 10^d, the decimal of at most 6 places the double PO reads as (0 <= PO <= 1),
// the test q <= 1 - PO and the ranks are taken in integers: j 10^d + 20 M <= 20 10^d,
// ceil(N (j 10^d + 20 M - 20 10^d) / (20 M)) and ceil(N j 10^d / (20 M)). Any other PO is
// taken with t = 20 PO in doubles: j + t <= 20, ceil(N (j + t - 20) / t) and ceil(N j / t),
// the same for every PO that is a multiple of 0.05 (t then rounds to the integer 20 PO, and
// N (j + t - 20) and N j are exact integers).
//
// With intervals, also the bounds of the 95 % interval of each (SIMCIR), those of an
// unconditional quantile being those of the quantile of U it is, at least 0 in the last
// line and 0 where it is 0; found in the same pass over the trials; the 19 quantiles are the
// same either way. With means, the fractions of the trials with U above the mean of U and
// above that of E (for the chance of exceeding them). Always the density of log10 E where E
// is positive: PO times the density of log10 U over the trials, for 0 < PO <= 1.
struct MeanThresholds {
  double U = 0, E = 0;
};

struct SimulatedPercentiles {
  std::array<double, 19> XPCT{};  // U
  std::array<double, 19> EPCT{};  // unconditional endowment
  std::array<double, 19> XLOW{}, XHIGH{}, ELOW{}, EHIGH{};  // with intervals only
  SimulatedEndowment sample;
  std::optional<MeanThresholds> means;  // as given
  double ABOVE_U = 0;  // with means: the fraction of the trials with U above means->U
  double ABOVE_E = 0;  // and above means->E
  std::optional<Log10Density> log_density;
};

SimulatedPercentiles SIMPCT(const std::array<SIMFAC, 4>& factors, double PO,
                            const Twentieths& J, std::uint64_t N, std::uint64_t SEED,
                            const SimulationOptions& options, bool intervals = false,
                            std::optional<MeanThresholds> means = std::nullopt);
SimulatedPercentiles SIMPCT(const std::array<SIMFAC, 4>& factors, double PO,
                            const Twentieths& J, std::uint64_t N, std::uint64_t SEED,
                            std::size_t buffer = RankSelect::kBuffer);

}  // namespace endow
