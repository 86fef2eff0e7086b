// The trials of a region, drawn in fixed blocks on any number of threads, and their exact
// order statistics: in one pass over the trials by narrowing windows (window_select.h), or,
// for the ranks that pass does not find, by RankSelect's replayed passes (never for a
// smooth law in practice).
//
// Each trial forms U as the endowment moments do: the scaled factor values multiplied in
// the order A (times 0.01), F, T, G, then the product of the four scales applied once.
#include "simulation/simend.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "simulation/crew.h"
#include "simulation/splitmix.h"
#include "simulation/vector.h"
#include "simulation/window_select.h"

namespace endow {

namespace {

constexpr std::size_t kBlock = SimulationOptions::kBlock;
constexpr std::size_t kMinWindowBuffer = std::size_t{1} << 18;  // smaller: RankSelect alone

// u[j] = deviate first + 4 j of the stream of SEED.
ENDOW_VECTOR_CLONES
void uniforms(std::uint64_t SEED, std::uint64_t first, double* u, std::size_t n) {
  for (std::size_t j = 0; j < n; ++j) u[j] = SplitMix64::uniform_at(SEED, first + 4 * j);
}

ENDOW_VECTOR_CLONES
void first_factor(const double* x, double* R, std::size_t n) {
  for (std::size_t j = 0; j < n; ++j) R[j] = x[j] * 0.01;
}

ENDOW_VECTOR_CLONES
void next_factor(const double* x, double* R, std::size_t n) {
  for (std::size_t j = 0; j < n; ++j) R[j] = R[j] * x[j];
}

// U = R SC, + 0.0 turning a negative zero into zero, and its ordering key.
ENDOW_VECTOR_CLONES
void finish(double* R, double SC, std::uint64_t* key, std::size_t n) {
  for (std::size_t j = 0; j < n; ++j) {
    const double U = R[j] * SC + 0.0;
    R[j] = U;
    key[j] = order_key(U);
  }
}

// Mean and sum of squared deviations of one block, in eight interleaved partial sums (a
// fixed order of its own, the same on every machine).
struct BlockMoments {
  double mean = 0, m2 = 0;
  std::uint64_t zero = 0, neg = 0;  // values equal to 0 and below it
};
ENDOW_VECTOR_CLONES
BlockMoments block_moments(const double* R, std::size_t n) {
  double s[8] = {}, q[8] = {};
  std::size_t j = 0;
  for (; j + 8 <= n; j += 8) {
    for (std::size_t l = 0; l < 8; ++l) s[l] += R[j + l];
  }
  for (std::size_t l = 0; j + l < n; ++l) s[l] += R[j + l];
  BlockMoments m;
  m.mean = (((s[0] + s[1]) + (s[2] + s[3])) + ((s[4] + s[5]) + (s[6] + s[7]))) /
           static_cast<double>(n);
  for (j = 0; j + 8 <= n; j += 8) {
    for (std::size_t l = 0; l < 8; ++l) {
      const double d = R[j + l] - m.mean;
      q[l] += d * d;
    }
  }
  for (std::size_t l = 0; j + l < n; ++l) {
    const double d = R[j + l] - m.mean;
    q[l] += d * d;
  }
  m.m2 = ((q[0] + q[1]) + (q[2] + q[3])) + ((q[4] + q[5]) + (q[6] + q[7]));
  for (j = 0; j < n; ++j) {
    m.zero += R[j] == 0.0;
    m.neg += R[j] < 0.0;
  }
  return m;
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
  void block(std::uint64_t i0, std::size_t n, Scratch& s) const {
    for (std::size_t k = 0; k < 4; ++k) {
      // Deviate 4 (i0 + j) + k goes to factor k of trial i0 + j.
      uniforms(seed_, 4 * i0 + k, s.u.data(), n);
      draws_[k].draw(s.u.data(), s.x.data(), n);
      if (k == 0) {
        first_factor(s.x.data(), s.U.data(), n);
      } else {
        next_factor(s.x.data(), s.U.data(), n);
      }
    }
    finish(s.U.data(), SC_, s.key.data(), n);
  }

 private:
  FactorDraw draws_[4];
  double SC_;
  std::uint64_t seed_;
};

}  // namespace

std::uint64_t SIMRNK(std::uint64_t N, double P) {
  const double x = static_cast<double>(N) * P;
  if (!(x > 1.0)) return 1;
  if (x >= static_cast<double>(N)) return N;
  return static_cast<std::uint64_t>(std::ceil(x));
}

SimulatedEndowment SIMEND(const std::array<SIMFAC, 4>& factors, std::uint64_t N,
                          std::uint64_t SEED, std::span<const double> P, std::span<double> X,
                          const SimulationOptions& options) {
  if (X.size() != P.size()) throw std::invalid_argument("SIMEND: X and P differ in length");
  if (N < 1 || N > 0xFFFFFFFFu) throw std::invalid_argument("SIMEND: N out of range");
  const Trials trials(factors, SEED);
  const unsigned threads = thread_count(options.threads);
  std::vector<std::uint64_t> ranks(P.size());
  for (std::size_t j = 0; j < P.size(); ++j) ranks[j] = SIMRNK(N, P[j]);
  const std::uint64_t blocks = (N + kBlock - 1) / kBlock;
  std::vector<BlockMoments> moments(static_cast<std::size_t>(blocks));

  SimulatedEndowment out;
  std::vector<std::size_t> rest;  // indices of the ranks the passes of RankSelect find
  if (options.buffer >= kMinWindowBuffer && window_select_takes(N, ranks)) {
    WindowSetup setup;
    setup.N = N;
    setup.block = kBlock;
    setup.threads = threads;
    setup.buffer = options.buffer;
    setup.spread = options.spread;
    setup.progress = options.progress;
    setup.stop = options.stop;
    // Each thread draws into scratch of its own, made on that thread; the moments of a
    // block are kept by its index.
    std::vector<std::unique_ptr<Trials::Scratch>> scratch(threads);
    const BlockKeys keys = [&](unsigned t, std::uint64_t i0, std::size_t n) {
      if (!scratch[t]) scratch[t] = std::make_unique<Trials::Scratch>();
      Trials::Scratch& s = *scratch[t];
      trials.block(i0, n, s);
      moments[static_cast<std::size_t>(i0 / kBlock)] = block_moments(s.U.data(), n);
      if (options.trials) options.trials(i0, std::span<const double>(s.U.data(), n));
      return static_cast<const std::uint64_t*>(s.key.data());
    };
    const WindowValues pass = window_select(setup, ranks, keys);
    if (options.stopped()) throw SimulationStopped();
    out.passes = 1;
    for (std::size_t j = 0; j < P.size(); ++j) {
      if (pass.found[j]) {
        X[j] = pass.value[j];
      } else {
        rest.push_back(j);
      }
    }
    if (!pass.whole) out.passes = 0;  // the moments come from the passes below
  } else {
    for (std::size_t j = 0; j < P.size(); ++j) rest.push_back(j);
  }
  if (!rest.empty() || out.passes == 0) {
    std::vector<std::uint64_t> wanted(rest.size());
    for (std::size_t i = 0; i < rest.size(); ++i) wanted[i] = ranks[rest[i]];
    RankSelect select(N, wanted, options.buffer);
    Trials::Scratch s;
    const bool fresh = out.passes == 0;
    for (int pass = 0; !select.done() || (fresh && pass == 0); ++pass) {
      select.begin_pass();
      for (std::uint64_t b = 0; b < blocks; ++b) {
        if (options.stopped()) throw SimulationStopped();
        const std::uint64_t i0 = b * kBlock;
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, N - i0));
        trials.block(i0, n, s);
        if (fresh && pass == 0) moments[b] = block_moments(s.U.data(), n);
        if (fresh && pass == 0 && options.trials) options.trials(i0, std::span<const double>(s.U.data(), n));
        select.take(std::span<const double>(s.U.data(), n));
      }
      select.end_pass();
    }
    out.passes += select.passes();
    for (std::size_t i = 0; i < rest.size(); ++i) X[rest[i]] = select.value(i);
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

SimulatedPercentiles SIMPCT(const std::array<SIMFAC, 4>& factors, double PO,
                            const std::array<double, 19>& PLEV, std::uint64_t N,
                            std::uint64_t SEED, const SimulationOptions& options,
                            bool intervals) {
  // The 19 levels of U, then the levels of U that the unconditional quantiles need, then
  // (with intervals) the levels whose ranks bound each interval: a rank r is asked for as
  // the level (r - 1/2) / N, which SIMRNK turns back into r.
  std::vector<double> levels(PLEV.begin(), PLEV.end());
  std::array<int, 19> from{};  // index in levels of each unconditional quantile, -1: zero
  const double c = 1.0 - PO;
  for (std::size_t j = 0; j < 19; ++j) {
    const double p = PLEV[j] <= c ? 0.0 : (PLEV[j] - c) / PO;
    from[j] = p > 0.0 ? static_cast<int>(levels.size()) : -1;
    if (p > 0.0) levels.push_back(p);
  }
  const std::size_t quantiles = levels.size();
  if (intervals) {
    for (std::size_t i = 0; i < quantiles; ++i) {
      const RankInterval r = SIMCIR(N, levels[i]);
      levels.push_back((static_cast<double>(r.low) - 0.5) / static_cast<double>(N));
      levels.push_back((static_cast<double>(r.high) - 0.5) / static_cast<double>(N));
    }
  }
  // Every rank in one simulation: those of the intervals lie beside the quantile's own and
  // share its window.
  std::vector<double> values(levels.size());
  SimulatedPercentiles out;
  out.sample = SIMEND(factors, N, SEED, levels, values, options);
  const auto low = [&](std::size_t i) { return values[quantiles + 2 * i]; };
  const auto high = [&](std::size_t i) { return values[quantiles + 2 * i + 1]; };
  for (std::size_t j = 0; j < 19; ++j) {
    out.XPCT[j] = values[j];
    const bool zero = from[j] < 0;
    const auto k = static_cast<std::size_t>(zero ? 0 : from[j]);
    out.EPCT[j] = zero ? 0.0 : values[k];
    if (intervals) {
      out.XLOW[j] = low(j);
      out.XHIGH[j] = high(j);
      out.ELOW[j] = zero ? 0.0 : low(k);
      out.EHIGH[j] = zero ? 0.0 : high(k);
    }
  }
  return out;
}

SimulatedPercentiles SIMPCT(const std::array<SIMFAC, 4>& factors, double PO,
                            const std::array<double, 19>& PLEV, std::uint64_t N,
                            std::uint64_t SEED, std::size_t buffer) {
  SimulationOptions options;
  options.buffer = buffer;
  return SIMPCT(factors, PO, PLEV, N, SEED, options);
}

}  // namespace endow
