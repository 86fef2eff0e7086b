// Joint simulation of the total over regions through a Gaussian copula on the regions'
// simulated quantile functions; exact order statistics of the totals in bounded memory.
#include "correlation/joint.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "simulation/crew.h"
#include "simulation/normal.h"
#include "simulation/order.h"
#include "simulation/simend.h"
#include "simulation/splitmix.h"

namespace endow {

namespace {

constexpr std::size_t kBlock = 4096;
constexpr int kBody = 2048;  // equally spaced levels of the quantile grid

bool equicorrelated(const Correlations& C, double& r) {
  r = C.n > 1 ? C.at(0, 1) : 1.0;
  for (std::size_t i = 0; i < C.n; ++i) {
    for (std::size_t j = 0; j < C.n; ++j) {
      if (i != j && C.at(i, j) != r) return false;
    }
  }
  return r >= 0.0;
}

}  // namespace

std::vector<std::uint64_t> QGRID(std::uint64_t N) {
  std::vector<std::uint64_t> r{1, N};
  const auto rank = [N](double p) {
    return static_cast<std::uint64_t>(std::ceil(static_cast<double>(N) * p));
  };
  for (int k = 1; k < kBody; ++k) r.push_back(std::max<std::uint64_t>(1, rank(k / double(kBody))));
  // Four levels an octave into each tail, from 1 / kBody down to one trial.
  for (int j = 1; j <= 4 * 30; ++j) {
    const double p = std::exp2(-static_cast<double>(j) / 4.0) / kBody;
    if (static_cast<double>(N) * p < 1.0) break;
    r.push_back(rank(p));
    r.push_back(N + 1 - rank(p));
  }
  std::sort(r.begin(), r.end());
  r.erase(std::unique(r.begin(), r.end()), r.end());
  return r;
}

RegionQuantiles region_quantiles(std::uint64_t N, double PO, const std::vector<double>& X) {
  const std::vector<std::uint64_t> ranks = QGRID(N);
  if (X.size() != ranks.size()) throw std::invalid_argument("region_quantiles: X and ranks differ");
  RegionQuantiles q;
  q.PO = PO;
  q.X = X;
  q.P.reserve(ranks.size());
  for (const std::uint64_t r : ranks) {
    q.P.push_back((static_cast<double>(r) - 0.5) / static_cast<double>(N));
  }
  return q;
}

double RegionQuantiles::inverse(double q) const {
  const double c = 1.0 - PO;
  if (!(q > c)) return 0.0;
  const double p = (q - c) / PO;
  if (p <= P.front()) return X.front();
  if (p >= P.back()) return X.back();
  const std::size_t k = static_cast<std::size_t>(std::upper_bound(P.begin(), P.end(), p) - P.begin());
  const double w = (p - P[k - 1]) / (P[k] - P[k - 1]);
  return X[k - 1] + w * (X[k] - X[k - 1]);
}

double FULLZ(const std::vector<RegionSample>& regions) {
  using Interval = std::pair<double, double>;
  std::vector<Interval> zero{{0.0, 1.0}};
  for (const RegionSample& r : regions) {
    const double c = 1.0 - r.PO;
    const Interval own[2] = {{0.0, c}, {c + r.PO * r.NEG_U, c + r.PO * (r.NEG_U + r.ZERO_U)}};
    std::vector<Interval> next;
    for (const Interval& z : zero) {
      for (const Interval& o : own) {
        const double lo = std::max(z.first, o.first), hi = std::min(z.second, o.second);
        if (hi > lo) next.emplace_back(lo, hi);
      }
    }
    zero = std::move(next);
  }
  double p = 0.0;
  for (const Interval& z : zero) p += z.second - z.first;
  return p;
}

namespace {

// JOINTT on options.threads, options.buffer bounding the totals the selection holds.
JointTotal joint_total(const std::vector<RegionQuantiles>& regions, const Correlations& C,
                       std::uint64_t N, std::uint64_t SEED, const std::array<double, 19>& PLEV,
                       const SimulationOptions& options) {
  const unsigned threads = options.threads;
  const std::size_t buffer = options.buffer;
  const std::atomic<int>* stop = options.stop;
  const std::size_t n = regions.size();
  if (C.n != n) throw std::invalid_argument("JOINTT: one row of correlations per region");
  double r = 1.0;
  const bool common = equicorrelated(C, r);
  const double a = std::sqrt(r), b = std::sqrt(1.0 - r);
  const std::vector<double> L = common ? std::vector<double>{} : correlation_factor(C);
  CrewInUse crew(options.crew, thread_count(threads));

  // The 19 ranks, then the two bounds of each one's interval.
  std::array<std::uint64_t, 57> ranks{};
  for (std::size_t j = 0; j < 19; ++j) {
    ranks[j] = SIMRNK(N, PLEV[j]);
    const RankInterval ri = SIMCIR(N, PLEV[j]);
    ranks[19 + 2 * j] = ri.low;
    ranks[20 + 2 * j] = ri.high;
  }
  RankSelect select(N, ranks, buffer);

  // Trial t's total, from its own deviates only.
  const auto trial = [&](std::uint64_t t, std::vector<double>& e, std::vector<double>& z) {
    for (std::size_t j = 0; j <= n; ++j) e[j] = PPND16(SplitMix64::uniform_at(SEED, t * (n + 1) + j));
    if (common) {
      for (std::size_t i = 0; i < n; ++i) z[i] = a * e[n] + b * e[i];
    } else {
      for (std::size_t i = 0; i < n; ++i) {
        double zi = 0.0;
        for (std::size_t j = 0; j < n; ++j) zi += L[i * n + j] * e[j];
        z[i] = zi;
      }
    }
    double total = 0.0;
    for (std::size_t i = 0; i < n; ++i) total += regions[i].inverse(PHIERF(z[i]));
    return total + 0.0;  // no negative zero
  };

  // Blocks of trials, drawn a chunk of blocks at a time on all threads and handed to the
  // selection in block order; the sums and zeros of the first pass are kept per block and
  // added in block order, so nothing depends on the threads.
  const std::uint64_t blocks = (N + kBlock - 1) / kBlock;
  const std::uint64_t chunk = 16 * static_cast<std::uint64_t>(crew.threads());
  std::vector<double> values(static_cast<std::size_t>(std::min(blocks, chunk) * kBlock));
  std::vector<double> block_sum(static_cast<std::size_t>(blocks));
  std::vector<std::uint64_t> block_zeros(static_cast<std::size_t>(blocks));
  double reported = 0.0;  // the fraction last handed to options.progress
  for (int pass = 0; !select.done() || pass == 0; ++pass) {
    select.begin_pass();
    const double passes = pass + (select.final_pass() ? 1.0 : 2.0);
    for (std::uint64_t b0 = 0; b0 < blocks; b0 += chunk) {
      const std::uint64_t nb = std::min(chunk, blocks - b0);
      crew.run(nb, [&](unsigned, std::uint64_t k) {
        std::vector<double> e(n + 1), z(n);
        const std::uint64_t first = (b0 + k) * kBlock;
        const std::uint64_t m = std::min<std::uint64_t>(kBlock, N - first);
        double* out = values.data() + k * kBlock;
        double sum = 0.0;
        std::uint64_t zeros = 0;
        for (std::uint64_t s = 0; s < m; ++s) {
          out[s] = trial(first + s, e, z);
          sum += out[s];
          zeros += out[s] == 0.0;
        }
        if (pass == 0) {
          block_sum[static_cast<std::size_t>(b0 + k)] = sum;
          block_zeros[static_cast<std::size_t>(b0 + k)] = zeros;
        }
      });
      if (stop != nullptr && stop->load(std::memory_order_relaxed) != 0) throw SimulationStopped();
      const std::uint64_t last = std::min(N, (b0 + nb) * kBlock);
      select.take(std::span<const double>(values.data(), static_cast<std::size_t>(last - b0 * kBlock)));
      const double f = (pass + static_cast<double>(last) / static_cast<double>(N)) / passes;
      if (options.progress && f < 1.0 && f >= reported + 0.005) {
        reported = f;
        options.progress(f);
      }
    }
    select.end_pass();
  }
  if (options.progress) options.progress(1.0);
  JointTotal out;
  for (std::size_t j = 0; j < 19; ++j) {
    out.XPCT[j] = select.value(j);
    out.LOW[j] = select.value(19 + 2 * j);
    out.HIGH[j] = select.value(20 + 2 * j);
  }
  double sum = 0.0;
  std::uint64_t zeros = 0;
  for (std::size_t k = 0; k < block_sum.size(); ++k) {
    sum += block_sum[k];
    zeros += block_zeros[k];
  }
  out.PZERO = static_cast<double>(zeros) / static_cast<double>(N);
  out.MEAN = sum / static_cast<double>(N);
  out.passes = select.passes();
  return out;
}

}  // namespace

JointTotal JOINTT(const std::vector<RegionQuantiles>& regions, const Correlations& C,
                  std::uint64_t N, std::uint64_t SEED, const std::array<double, 19>& PLEV,
                  unsigned threads, std::size_t buffer, const std::atomic<int>* stop) {
  SimulationOptions options;
  options.threads = threads;
  options.buffer = buffer;
  options.stop = stop;
  return joint_total(regions, C, N, SEED, PLEV, options);
}

JointTotal JOINTT(const std::vector<RegionQuantiles>& regions, const Correlations& C,
                  std::uint64_t N, std::uint64_t SEED, const std::array<double, 19>& PLEV,
                  const SimulationOptions& options) {
  SimulationOptions half = options;
  half.buffer = options.buffer / 2;
  return joint_total(regions, C, N, SEED, PLEV, half);
}

}  // namespace endow
