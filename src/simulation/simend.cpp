// The trials of a region, drawn in fixed blocks on any number of threads, and their exact
// order statistics: in one pass over the trials by narrowing windows (window_select.h), or,
// for the ranks that pass does not find, by RankSelect's replayed passes (never for a
// smooth law in practice).
//
// Each trial forms U as the endowment moments do: the scaled factor values multiplied in
// the order A (times 0.01), F, T, G, then the product of the four scales applied once.
#include "simulation/simend.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "simulation/crew.h"
#include "simulation/loops.h"
#include "simulation/splitmix.h"
#include "simulation/uniforms.h"
#include "simulation/window_select.h"

namespace endow {

namespace {

constexpr std::size_t kBlock = SimulationOptions::kBlock;
constexpr std::size_t kMinWindowBuffer = std::size_t{1} << 18;  // smaller: RankSelect alone

using loops::FinishedBlock;
using loops::kInfinityBits;
using loops::kPositiveBase;

// Mean and sum of squared deviations of one block, and its values equal to 0 and below.
struct BlockMoments {
  double mean = 0, m2 = 0;
  std::uint64_t zero = 0, neg = 0;
};

// What one thread counts over the blocks it draws: trials above each threshold, and the
// positive ones by bin (a thread holds at most N <= 2^32 - 1 of them, so 32 bits suffice).
// Whole numbers, added up over the threads in any order to the same totals.
//
// Of the 2^16 bins of PositiveBins a thread keeps only the run from the lowest bin it has
// met to the highest (a region's trials span a few dozen octaves, some hundreds of bins, not
// the 2048 octaves of a double): the run grows, zeroed where new, when a trial falls outside
// it, so a simulation neither clears nor adds up the whole table on every thread. Each bin
// has kLanes counts side by side, trial j of a block counted in lane j mod kLanes, so that
// trials of one bin one after another do not wait for each other's increments; the lanes
// are added up at the end. One more bin after the run takes the trials that are not
// positive, counted there so that no trial needs a branch; it is never read.
struct Counted {
  static constexpr std::size_t kLanes = 4;
  std::vector<std::uint64_t> above;
  bool positive = false;
  std::size_t first = 0;             // the bin of bins[0 to kLanes - 1]
  std::vector<std::uint32_t> bins;   // bins first to first + run() - 1, kLanes counts each,
                                     // then the bin of the trials not positive

  std::vector<std::uint64_t> slots = std::vector<std::uint64_t>(kBlock);  // scratch

  std::size_t run() const { return bins.empty() ? 0 : bins.size() / kLanes - 1; }

  Counted(const SimulationCounts& c) : above(c.above.size(), 0), positive(c.positive) {}
  void clear() {
    std::fill(above.begin(), above.end(), 0);
    std::fill(bins.begin(), bins.end(), 0);
  }
  // The run grown to hold bin b, with room for half its length (at least an octave, 32
  // bins) more beyond b so that the next trials rarely move it again.
  void hold(std::size_t b) {
    const std::size_t margin = std::max<std::size_t>(32, run() / 2);
    std::size_t lo = b < margin ? 0 : b - margin;
    std::size_t hi = std::min(PositiveBins::kBins, b + 1 + margin);  // one past the run
    if (!bins.empty()) {
      lo = std::min(lo, first);
      hi = std::max(hi, first + run());
    }
    std::vector<std::uint32_t> grown((hi - lo + 1) * kLanes, 0);
    if (!bins.empty()) {
      std::copy(bins.begin(), bins.begin() + static_cast<std::ptrdiff_t>(run() * kLanes),
                grown.begin() + static_cast<std::ptrdiff_t>((first - lo) * kLanes));
    }
    bins.swap(grown);
    first = lo;
  }
};

// The bins of the least and the largest positive U of a block, or lo > hi if none is. The
// least x of all is that of the least positive U if any U is positive; x - kInfinityBits
// puts the positive U above every other, in their order, so its largest is theirs.
void positive_bin_range(const FinishedBlock& f, std::uint64_t& lo, std::uint64_t& hi) {
  const std::uint64_t least = f.positive_least, most = f.positive_most;
  if (least >= kInfinityBits) {
    lo = 1;
    hi = 0;
    return;
  }
  lo = (least + 1) >> PositiveBins::kShift;
  hi = (most + kInfinityBits + 1) >> PositiveBins::kShift;
}

// f: what the loop that finished the block found of it.
void count_block(const double* R, const std::uint64_t* key, std::size_t n,
                 std::span<const double> thresholds, const FinishedBlock& f, Counted& out) {
  for (std::size_t i = 0; i < thresholds.size(); ++i) {
    out.above[i] += loops::count_above(R, n, thresholds[i]);
  }
  if (!out.positive) return;
  std::uint64_t lo = 0, hi = 0;
  positive_bin_range(f, lo, hi);
  if (lo > hi) return;  // no positive U
  // The run grown once for the block, so that the count below needs no test of its own.
  // Below the run the difference wraps around to more than its size.
  if (lo - out.first >= out.run()) out.hold(static_cast<std::size_t>(lo));
  if (hi - out.first >= out.run()) out.hold(static_cast<std::size_t>(hi));
  std::uint32_t* bins = out.bins.data();
  const std::uint64_t first = out.first;
  constexpr std::size_t L = Counted::kLanes;
  static_assert(L == 4);
  // The key of U > 0 is its bits plus 2^63, and its bin the bits' top 17 (the sign's 0
  // among them): the key's top 17 less 2^16.
  const std::uint64_t base = first + (std::uint64_t{1} << 16);
  std::size_t j = 0;
  // Every U of the block above 0: none is 0 or negative, and the mean is a number, which
  // it is not when a U is not one.
  if (f.zero == 0 && f.neg == 0 && !std::isnan(f.mean)) {
    const auto count = [&](std::size_t i, std::size_t lane) {
      ++bins[((key[i] >> PositiveBins::kShift) - base) * L + lane];
    };
    for (; j + L <= n; j += L) {
      count(j, 0);
      count(j + 1, 1);
      count(j + 2, 2);
      count(j + 3, 3);
    }
    for (; j < n; ++j) count(j, 0);
    return;
  }
  // Otherwise each trial's place among the counts in vectors, then one increment each,
  // four to a step (a loop of one increment a step waits on its own bookkeeping).
  std::uint64_t* at = out.slots.data();
  loops::positive_slots(key, n, base, out.run() * L, at);
  for (j = 0; j + L <= n; j += L) {
    ++bins[at[j]];
    ++bins[at[j + 1]];
    ++bins[at[j + 2]];
    ++bins[at[j + 3]];
  }
  for (; j < n; ++j) ++bins[at[j]];
}

BlockMoments block_moments(const FinishedBlock& f, const double* U, std::size_t n) {
  return {f.mean, loops::squared_deviations(U, n, f.mean), f.zero, f.neg};
}

// The trials of a region, block by block.
class Trials {
 public:
  Trials(const std::array<SIMFAC, 4>& factors, std::uint64_t SEED)
      : draws_{FactorDraw(factors[0]), FactorDraw(factors[1]), FactorDraw(factors[2]),
               FactorDraw(factors[3])},
        SC_(factors[3].SCALE * (factors[2].SCALE * (factors[1].SCALE * factors[0].SCALE))),
        seed_(SEED) {}

  struct Scratch {
    std::vector<double> u = std::vector<double>(kBlock), x = std::vector<double>(kBlock),
                        U = std::vector<double>(kBlock);
    std::vector<std::uint64_t> key = std::vector<std::uint64_t>(kBlock);
  };

  // U and its key for the trials i0 to i0 + n - 1 (n <= kBlock) into s.U and s.key.
  FinishedBlock block(std::uint64_t i0, std::size_t n, Scratch& s) const {
    for (std::size_t k = 0; k < 4; ++k) {
      // Deviate 4 (i0 + j) + k goes to factor k of trial i0 + j.
      uniforms_at(seed_, 4 * i0 + k, 4, s.u.data(), n);
      draws_[k].draw(s.u.data(), s.x.data(), n);
      if (k == 0) {
        loops::first_factor(s.x.data(), s.U.data(), n);
      } else {
        loops::next_factor(s.x.data(), s.U.data(), n);
      }
    }
    return loops::finish(s.U.data(), SC_, s.key.data(), n);
  }

 private:
  FactorDraw draws_[4];
  double SC_;
  std::uint64_t seed_;
};

}  // namespace

WindowSetup window_setup(const SimulationOptions& options, std::uint64_t N, unsigned threads) {
  WindowSetup setup;
  setup.N = N;
  setup.block = SimulationOptions::kBlock;
  setup.threads = threads;
  setup.crew = options.crew;
  setup.buffer = options.buffer;
  setup.spread = options.spread;
  setup.progress = options.progress;
  setup.stop = options.stop;
  return setup;
}

std::uint64_t SIMRNK(std::uint64_t N, double P) {
  const double x = static_cast<double>(N) * P;
  if (!(x > 1.0)) return 1;
  if (x >= static_cast<double>(N)) return N;
  return static_cast<std::uint64_t>(std::ceil(x));
}

SimulatedEndowment SIMORD(const std::array<SIMFAC, 4>& factors, std::uint64_t N,
                          std::uint64_t SEED, std::span<const std::uint64_t> K,
                          std::span<double> X, const SimulationOptions& options,
                          const SimulationCounts& counts) {
  if (X.size() != K.size()) throw std::invalid_argument("SIMORD: X and K differ in length");
  if (N < 1 || N > 0xFFFFFFFFu) throw std::invalid_argument("SIMORD: N out of range");
  for (const std::uint64_t k : K) {
    if (k < 1 || k > N) throw std::invalid_argument("SIMORD: rank out of range");
  }
  const Trials trials(factors, SEED);
  CrewInUse crew(options.crew, thread_count(options.threads));
  const unsigned threads = crew.threads();
  const std::vector<std::uint64_t> ranks(K.begin(), K.end());
  const std::uint64_t blocks = (N + kBlock - 1) / kBlock;
  std::vector<BlockMoments> moments(static_cast<std::size_t>(blocks));
  // The counts of each thread, made on that thread.
  std::vector<std::unique_ptr<Counted>> counted(threads);

  SimulatedEndowment out;
  std::vector<std::size_t> rest;  // indices of the ranks the passes of RankSelect find
  if (options.buffer >= kMinWindowBuffer && window_select_takes(N, ranks, options.spread)) {
    const WindowSetup setup = window_setup(options, N, threads);
    // Each thread draws into scratch of its own, made on that thread; the moments of a
    // block are kept by its index.
    std::vector<std::unique_ptr<Trials::Scratch>> scratch(threads);
    const BlockKeys keys = [&](unsigned t, std::uint64_t i0, std::size_t n) {
      if (!scratch[t]) scratch[t] = std::make_unique<Trials::Scratch>();
      if (!counted[t]) counted[t] = std::make_unique<Counted>(counts);
      Trials::Scratch& s = *scratch[t];
      const FinishedBlock f = trials.block(i0, n, s);
      moments[static_cast<std::size_t>(i0 / kBlock)] = block_moments(f, s.U.data(), n);
      if (options.trials) options.trials(i0, std::span<const double>(s.U.data(), n));
      count_block(s.U.data(), s.key.data(), n, counts.above, f, *counted[t]);
      return static_cast<const std::uint64_t*>(s.key.data());
    };
    const WindowValues pass = window_select(setup, ranks, keys);
    if (options.stopped()) throw SimulationStopped();
    out.passes = 1;
    for (std::size_t j = 0; j < K.size(); ++j) {
      if (pass.found[j]) {
        X[j] = pass.value[j];
      } else {
        rest.push_back(j);
      }
    }
    if (!pass.whole) {
      out.passes = 0;  // the moments and the counts come from the passes below
      for (const std::unique_ptr<Counted>& c : counted) {
        if (c) c->clear();
      }
    }
  } else {
    for (std::size_t j = 0; j < K.size(); ++j) rest.push_back(j);
  }
  if (!rest.empty() || out.passes == 0) {
    std::vector<std::uint64_t> wanted(rest.size());
    for (std::size_t i = 0; i < rest.size(); ++i) wanted[i] = ranks[rest[i]];
    RankSelect select(N, wanted, options.buffer);
    Trials::Scratch s;
    const bool fresh = out.passes == 0;
    if (fresh && !counted[0]) counted[0] = std::make_unique<Counted>(counts);
    for (int pass = 0; !select.done() || (fresh && pass == 0); ++pass) {
      select.begin_pass();
      for (std::uint64_t b = 0; b < blocks; ++b) {
        if (options.stopped()) throw SimulationStopped();
        const std::uint64_t i0 = b * kBlock;
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, N - i0));
        const FinishedBlock f = trials.block(i0, n, s);
        if (fresh && pass == 0) {
          moments[b] = block_moments(f, s.U.data(), n);
          count_block(s.U.data(), s.key.data(), n, counts.above, f, *counted[0]);
          if (options.trials) options.trials(i0, std::span<const double>(s.U.data(), n));
        }
        select.take(std::span<const double>(s.U.data(), n));
      }
      select.end_pass();
    }
    out.passes += select.passes();
    for (std::size_t i = 0; i < rest.size(); ++i) X[rest[i]] = select.value(i);
  }

  // The counts of the threads added up, over the union of their runs of bins.
  std::vector<std::uint64_t> above(counts.above.size(), 0), bins;
  std::size_t bins_first = PositiveBins::kBins, bins_last = 0;
  for (const std::unique_ptr<Counted>& c : counted) {
    if (!c || c->bins.empty()) continue;
    bins_first = std::min(bins_first, c->first);
    bins_last = std::max(bins_last, c->first + c->run());
  }
  if (bins_first < bins_last) bins.assign(bins_last - bins_first, 0);
  for (const std::unique_ptr<Counted>& c : counted) {
    if (!c) continue;
    for (std::size_t i = 0; i < above.size(); ++i) above[i] += c->above[i];
    if (c->bins.empty()) continue;
    std::uint64_t* to = bins.data() + (c->first - bins_first);
    for (std::size_t b = 0; b < c->run(); ++b) {
      for (std::size_t lane = 0; lane < Counted::kLanes; ++lane) {
        to[b] += c->bins[b * Counted::kLanes + lane];
      }
    }
  }
  for (const std::uint64_t a : above) {
    out.ABOVE.push_back(static_cast<double>(a) / static_cast<double>(N));
  }
  if (counts.positive) {
    std::size_t first = 0, last = bins.size();
    while (first < last && bins[first] == 0) ++first;
    while (last > first && bins[last - 1] == 0) --last;
    out.POSITIVE.first = first == last ? PositiveBins::kBins : bins_first + first;
    out.POSITIVE.count.assign(bins.begin() + static_cast<std::ptrdiff_t>(first),
                              bins.begin() + static_cast<std::ptrdiff_t>(last));
  }

  // The moments of the blocks merged in block order (Chan, Golub and LeVeque).
  double mean = 0.0, m2 = 0.0, n = 0.0;
  for (std::uint64_t b = 0; b < blocks; ++b) {
    const double nb = static_cast<double>(std::min<std::uint64_t>(kBlock, N - b * kBlock));
    const double total = n + nb;
    const double d = moments[b].mean - mean;
    mean += d * (nb / total);
    m2 += moments[b].m2 + d * d * (n * nb / total);
    n = total;
  }
  out.MEAN = mean;
  out.VAR = N > 1 ? m2 / static_cast<double>(N - 1) : 0.0;
  std::uint64_t zero = 0, neg = 0;
  for (const BlockMoments& b : moments) {
    zero += b.zero;
    neg += b.neg;
  }
  out.ZERO = static_cast<double>(zero) / static_cast<double>(N);
  out.NEG = static_cast<double>(neg) / static_cast<double>(N);
  return out;
}

SimulatedEndowment SIMEND(const std::array<SIMFAC, 4>& factors, std::uint64_t N,
                          std::uint64_t SEED, std::span<const double> P, std::span<double> X,
                          const SimulationOptions& options) {
  if (X.size() != P.size()) throw std::invalid_argument("SIMEND: X and P differ in length");
  if (N < 1 || N > 0xFFFFFFFFu) throw std::invalid_argument("SIMEND: N out of range");
  std::vector<std::uint64_t> ranks(P.size());
  for (std::size_t j = 0; j < P.size(); ++j) ranks[j] = SIMRNK(N, P[j]);
  return SIMORD(factors, N, SEED, ranks, X, options);
}

bool SIMNEG(const std::array<SIMFAC, 4>& factors) {
  double SC = 1.0;
  for (const SIMFAC& f : factors) {
    if (FactorDraw(f).may_be_negative()) return true;
    SC *= f.SCALE;
  }
  return !(SC >= 0.0);
}

SimulatedEndowment SIMEND(const std::array<SIMFAC, 4>& factors, std::uint64_t N,
                          std::uint64_t SEED, std::span<const double> P, std::span<double> X,
                          std::size_t buffer) {
  SimulationOptions options;
  options.buffer = buffer;
  return SIMEND(factors, N, SEED, P, X, options);
}

RankInterval SIMCIR(std::uint64_t N, double P) {
  const double n = static_cast<double>(N);
  const double s = 1.96 * std::sqrt(n * P * (1.0 - P));
  const double lo = std::floor(n * P - s), hi = std::ceil(n * P + s);
  RankInterval r;
  r.low = lo >= 1.0 ? static_cast<std::uint64_t>(std::min(lo, n)) : 1;
  r.high = hi >= 1.0 ? static_cast<std::uint64_t>(std::min(hi, n)) : 1;
  return r;
}

namespace {

// PO as the decimal M / D of at most 6 places that the double reads as (its shortest
// round-trip digits), for 0 <= PO <= 1; none for another PO.
struct Decimal {
  std::uint64_t M = 0, D = 1;
};
std::optional<Decimal> decimal_of(double PO) {
  if (!(PO >= 0.0 && PO <= 1.0)) return std::nullopt;
  char text[32];
  const auto [end, error] = std::to_chars(text, text + sizeof text, PO, std::chars_format::fixed);
  if (error != std::errc{}) return std::nullopt;
  const std::string_view digits(text, static_cast<std::size_t>(end - text));
  Decimal d;
  bool point = false;
  int places = 0;
  for (const char c : digits) {
    if (c == '.') {
      point = true;
      continue;
    }
    if (point && ++places > 6) return std::nullopt;
    d.M = 10 * d.M + static_cast<std::uint64_t>(c - '0');
    if (point) d.D *= 10;
  }
  return d;
}

// ceil(a / b) for whole numbers a >= 0, b > 0, kept within 1 to N.
std::uint64_t rank_of(std::uint64_t N, std::uint64_t a, std::uint64_t b) {
  return std::clamp<std::uint64_t>((a + b - 1) / b, 1, N);
}

// ceil(x) kept within 1 to N, 1 for x not a number.
std::uint64_t rank_of(std::uint64_t N, double x) {
  if (!(x > 1.0)) return 1;
  if (x >= static_cast<double>(N)) return N;
  return static_cast<std::uint64_t>(std::ceil(x));
}

// Where the unconditional quantile at level j / 20 comes from: its ranks of U, each with
// the level SIMCIR takes for its interval.
struct Unconditional {
  bool zero = false;      // j / 20 <= 1 - PO
  bool positive = false;  // the rank of (q - (1 - PO)) / PO is asked for
  std::uint64_t k_positive = 1;
  double p_positive = 0;
  bool negative = false;  // the rank of q / PO is asked for
  std::uint64_t k_negative = 1;
  double p_negative = 0;
};

Unconditional unconditional(std::uint64_t N, int j, double PO, bool below_zero) {
  Unconditional u;
  const double t = 20.0 * PO;
  const auto J = static_cast<std::uint64_t>(j);
  if (const std::optional<Decimal> d = decimal_of(PO)) {
    const std::uint64_t D = d->D, M = d->M;
    u.zero = J * D + 20 * M <= 20 * D;
    if (!u.zero) {
      u.positive = true;
      u.k_positive = rank_of(N, N * (J * D + 20 * M - 20 * D), 20 * M);
    }
    u.negative = below_zero && M > 0 && J * D <= 20 * M;
    if (u.negative) u.k_negative = rank_of(N, N * J * D, 20 * M);
  } else {
    const double n = static_cast<double>(N);
    u.zero = !(static_cast<double>(j) + t > 20.0);
    if (!u.zero) {
      u.positive = true;
      u.k_positive = rank_of(N, n * (static_cast<double>(j) + t - 20.0) / t);
    }
    u.negative = below_zero && t > 0.0 && static_cast<double>(j) <= t;
    if (u.negative) u.k_negative = rank_of(N, n * static_cast<double>(j) / t);
  }
  u.p_positive = (static_cast<double>(j) + t - 20.0) / t;
  u.p_negative = static_cast<double>(j) / t;
  return u;
}

}  // namespace

SimulatedPercentiles SIMPCT(const std::array<SIMFAC, 4>& factors, double PO,
                            const Twentieths& J, std::uint64_t N, std::uint64_t SEED,
                            const SimulationOptions& options, bool intervals,
                            std::optional<MeanThresholds> means) {
  if (N < 1 || N > 0xFFFFFFFFu) throw std::invalid_argument("SIMPCT: N out of range");
  for (const int j : J) {
    if (j < 1 || j > 19) throw std::invalid_argument("SIMPCT: a level out of 1 to 19 twentieths");
  }
  const bool below_zero = SIMNEG(factors);
  // The ranks of the 19 quantiles of U, then those the unconditional quantiles need, each
  // with the level of its interval; then (with intervals) the two ranks that bound each.
  std::vector<std::uint64_t> ranks;
  std::vector<double> levels;
  const auto ask = [&](std::uint64_t k, double p) {
    ranks.push_back(k);
    levels.push_back(p);
    return static_cast<int>(ranks.size()) - 1;
  };
  for (const int j : J) {
    ask((N * static_cast<std::uint64_t>(j) + 19) / 20, static_cast<double>(j) / 20.0);
  }
  std::array<Unconditional, 19> from{};
  std::array<int, 19> positive{}, negative{};  // index in ranks, -1: none
  for (std::size_t i = 0; i < 19; ++i) {
    from[i] = unconditional(N, J[i], PO, below_zero);
    positive[i] = from[i].positive ? ask(from[i].k_positive, from[i].p_positive) : -1;
    negative[i] = from[i].negative ? ask(from[i].k_negative, from[i].p_negative) : -1;
  }
  const std::size_t quantiles = ranks.size();
  if (intervals) {
    for (std::size_t i = 0; i < quantiles; ++i) {
      const RankInterval r = SIMCIR(N, levels[i]);
      ranks.push_back(r.low);
      ranks.push_back(r.high);
    }
  }
  // Every rank in one pass: those of the intervals lie beside the quantile's own and
  // share its window.
  std::vector<double> thresholds;
  if (means) thresholds = {means->U, means->E};
  SimulationCounts counts;
  counts.above = thresholds;
  counts.positive = true;
  std::vector<double> values(ranks.size());
  SimulatedPercentiles out;
  out.sample = SIMORD(factors, N, SEED, ranks, values, options, counts);
  const auto low = [&](std::size_t i) { return values[quantiles + 2 * i]; };
  const auto high = [&](std::size_t i) { return values[quantiles + 2 * i + 1]; };
  for (std::size_t j = 0; j < 19; ++j) {
    out.XPCT[j] = values[j];
    if (intervals) {
      out.XLOW[j] = low(j);
      out.XHIGH[j] = high(j);
    }
    if (negative[j] >= 0 && values[static_cast<std::size_t>(negative[j])] < 0.0) {
      const auto k = static_cast<std::size_t>(negative[j]);
      out.EPCT[j] = values[k];
      if (intervals) {
        out.ELOW[j] = low(k);
        out.EHIGH[j] = high(k);
      }
    } else if (positive[j] >= 0) {
      const auto k = static_cast<std::size_t>(positive[j]);
      out.EPCT[j] = std::max(0.0, values[k]);
      if (intervals) {
        out.ELOW[j] = std::max(0.0, low(k));
        out.EHIGH[j] = std::max(0.0, high(k));
      }
    }
  }
  if (means) {
    out.means = means;
    out.ABOVE_U = out.sample.ABOVE[0];
    out.ABOVE_E = out.sample.ABOVE[1];
  }
  if (PO > 0.0 && PO <= 1.0) {
    Log10Density d = LOGDEN(out.sample.POSITIVE, N, PO);
    if (!d.density.empty()) out.log_density = std::move(d);
  }
  return out;
}

SimulatedPercentiles SIMPCT(const std::array<SIMFAC, 4>& factors, double PO,
                            const Twentieths& J, std::uint64_t N, std::uint64_t SEED,
                            std::size_t buffer) {
  SimulationOptions options;
  options.buffer = buffer;
  return SIMPCT(factors, PO, J, N, SEED, options);
}

namespace {

// log10 of the double whose bits are b << kShift: its exponent and first mantissa bits,
// (e - 1023 + log2(1 + m / 32)) log10(2) for a normal one, for m / 32 2^-1022 below.
double log10_edge(std::uint64_t b) {
  const std::uint64_t e = b >> 5, m = b & 31;
  if (e == 0) {
    return m == 0 ? std::log10(std::numeric_limits<double>::denorm_min())
                  : std::log10(static_cast<double>(m) / 32.0) - 1022.0 * std::log10(2.0);
  }
  return (static_cast<double>(e) - 1023.0) * std::log10(2.0) +
         std::log10(1.0 + static_cast<double>(m) / 32.0);
}

}  // namespace

Log10Density LOGDEN(const PositiveBins& bins, std::uint64_t N, double weight, std::size_t most) {
  Log10Density out;
  constexpr std::size_t kFinite = 2047 * 32;  // bins from here on hold +infinity
  std::size_t first = bins.first, last = bins.first + bins.count.size();  // [first, last)
  last = std::min(last, kFinite);
  while (first < last && bins.count[first - bins.first] == 0) ++first;
  while (last > first && bins.count[last - 1 - bins.first] == 0) --last;
  if (first >= last || N == 0 || most == 0) return out;
  const double lo = log10_edge(first), hi = log10_edge(last);
  // The least width of 1, 2 or 5 times a power of ten, at least 0.02, that covers
  // [lo, hi] in `most` bins from a multiple of itself.
  double width = 0.02;
  std::int64_t i0 = 0, i1 = 0;
  for (int k = -2;; ++k) {
    bool fits = false;
    for (const double c : {1.0, 2.0, 5.0}) {
      width = c * std::pow(10.0, k);
      if (width < 0.02) continue;
      i0 = static_cast<std::int64_t>(std::floor(lo / width));
      i1 = static_cast<std::int64_t>(std::ceil(hi / width));
      if (i1 <= i0) i1 = i0 + 1;
      if (static_cast<std::uint64_t>(i1 - i0) <= most) {
        fits = true;
        break;
      }
    }
    if (fits) break;
  }
  std::vector<double> mass(static_cast<std::size_t>(i1 - i0), 0.0);
  const double low = static_cast<double>(i0) * width;
  for (std::size_t b = first; b < last; ++b) {
    const std::uint64_t c = bins.count[b - bins.first];
    if (c == 0) continue;
    const double a = log10_edge(b), z = log10_edge(b + 1);
    // Spread evenly over [a, z): the share of each output bin it overlaps.
    auto i = static_cast<std::size_t>(std::clamp((a - low) / width, 0.0,
                                                 static_cast<double>(mass.size() - 1)));
    for (; i < mass.size(); ++i) {
      const double l = low + static_cast<double>(i) * width, r = l + width;
      const double overlap = std::min(z, r) - std::max(a, l);
      if (overlap > 0.0) mass[i] += static_cast<double>(c) * (overlap / (z - a));
      if (r >= z) break;
    }
  }
  std::size_t s = 0, e = mass.size();
  while (s < e && mass[s] == 0.0) ++s;
  while (e > s && mass[e - 1] == 0.0) --e;
  out.width = width;
  out.low = static_cast<double>(i0 + static_cast<std::int64_t>(s)) * width;
  for (std::size_t i = s; i < e; ++i) {
    out.density.push_back(weight * (mass[i] / static_cast<double>(N)) / width);
  }
  return out;
}

}  // namespace endow
