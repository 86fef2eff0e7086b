// Joint simulation of the total over regions through a Gaussian copula on the regions'
// simulated quantile functions; exact order statistics of the totals in one pass.
#include "correlation/joint.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "simulation/crew.h"
#include "simulation/normal.h"
#include "simulation/order.h"
#include "simulation/simend.h"
#include "simulation/splitmix.h"
#include "simulation/uniforms.h"
#include "simulation/window_select.h"

namespace endow {

namespace {

constexpr std::size_t kBlock = JointDraw::kBlock;
constexpr std::size_t kSub = 256;  // trials whose deviates are drawn together

bool equicorrelated(const Correlations& C, double& r) {
  r = C.n > 1 ? C.at(0, 1) : 1.0;
  for (std::size_t i = 0; i < C.n; ++i) {
    for (std::size_t j = 0; j < C.n; ++j) {
      if (i != j && C.at(i, j) != r) return false;
    }
  }
  return r >= 0.0;
}

// The piecewise linear function through (P, X) at u: the end values beyond the ends.
double through(const std::vector<double>& P, const std::vector<double>& X, double u) {
  if (!(u > P.front())) return X.front();
  if (!(u < P.back())) return X.back();
  const auto k = static_cast<std::size_t>(std::upper_bound(P.begin(), P.end(), u) - P.begin());
  const double w = (u - P[k - 1]) / (P[k] - P[k - 1]);
  return X[k - 1] + w * (X[k] - X[k - 1]);
}

double slope_through(const std::vector<double>& P, const std::vector<double>& X, double u) {
  if (!(u > P.front()) || !(u < P.back())) return 0.0;
  const auto k = static_cast<std::size_t>(std::upper_bound(P.begin(), P.end(), u) - P.begin());
  return (X[k] - X[k - 1]) / (P[k] - P[k - 1]);
}

// Sorts v ascending in the total order of order_key, on the crew: the values are dealt to
// 256 buckets between splitters taken from a regular sample, and the buckets are sorted
// each on its own. So that the sort needs no second array as long as v, the buckets are
// taken in groups of about a quarter of the values, from the top down: each chunk of the
// values not yet placed moves its keys of the group out, bucket by bucket, and closes its
// other values up towards its front; the chunks then close up towards the front of v, the
// group's buckets are sorted, and its values are written into the places left at the back.
void sort_values(std::vector<double>& v, CrewInUse& crew) {
  const std::size_t M = v.size();
  const auto by_key = [](double a, double b) { return order_key(a) < order_key(b); };
  if (M < (std::size_t{1} << 16)) {
    std::sort(v.begin(), v.end(), by_key);
    return;
  }
  constexpr std::size_t kBuckets = 256, kChunks = 64, kEvery = 64, kGroups = 4;
  std::vector<std::uint64_t> sample;
  for (std::size_t i = 0; i < M; i += kEvery) sample.push_back(order_key(v[i]));
  std::sort(sample.begin(), sample.end());
  std::vector<std::uint64_t> split(kBuckets - 1);
  for (std::size_t b = 0; b + 1 < kBuckets; ++b) split[b] = sample[(b + 1) * sample.size() / kBuckets];

  // Chunk c holds the values v[from[c], from[c] + size[c]) not yet placed.
  std::vector<std::size_t> from(kChunks), size(kChunks);
  for (std::size_t c = 0; c < kChunks; ++c) {
    from[c] = c * M / kChunks;
    size[c] = (c + 1) * M / kChunks - from[c];
  }
  std::vector<std::uint8_t> bucket(M);
  std::vector<std::uint64_t> count(kChunks * kBuckets, 0);  // of each chunk, by bucket
  crew.run(kChunks, [&](unsigned, std::uint64_t c) {
    std::uint64_t* n = &count[c * kBuckets];
    for (std::size_t i = from[c]; i < from[c] + size[c]; ++i) {
      const auto b = std::upper_bound(split.begin(), split.end(), order_key(v[i])) - split.begin();
      bucket[i] = static_cast<std::uint8_t>(b);
      ++n[b];
    }
  });
  std::vector<std::uint64_t> total(kBuckets, 0);
  for (std::size_t c = 0; c < kChunks; ++c) {
    for (std::size_t b = 0; b < kBuckets; ++b) total[b] += count[c * kBuckets + b];
  }
  std::vector<std::uint64_t> keys, start(kBuckets + 1, 0), next(kChunks * kBuckets, 0);
  std::vector<std::size_t> kept(kChunks);
  std::size_t front = M;  // v[0, front) holds the values not yet placed
  for (std::size_t top = kBuckets; top > 0;) {
    // The group: buckets [low, top), at least one, about M / kGroups values; where each
    // chunk's keys of each of its buckets go among the group's keys.
    std::size_t low = top - 1;
    std::uint64_t group = total[low];
    while (low > 0 && group + total[low - 1] <= M / kGroups) group += total[--low];
    std::uint64_t at = 0;
    for (std::size_t b = low; b < top; ++b) {
      start[b] = at;
      for (std::size_t c = 0; c < kChunks; ++c) {
        next[c * kBuckets + b] = at;
        at += count[c * kBuckets + b];
      }
    }
    start[top] = at;
    keys.resize(static_cast<std::size_t>(group));
    crew.run(kChunks, [&](unsigned, std::uint64_t c) {
      std::uint64_t* to = &next[c * kBuckets];
      std::size_t w = from[c];
      for (std::size_t i = from[c]; i < from[c] + size[c]; ++i) {
        const std::uint8_t b = bucket[i];
        if (b >= low) {
          keys[static_cast<std::size_t>(to[b]++)] = order_key(v[i]);
        } else {
          v[w] = v[i];
          bucket[w] = b;
          ++w;
        }
      }
      kept[c] = w - from[c];
    });
    // The chunks closed up, in order: each moves towards the front only.
    std::size_t end = 0;
    for (std::size_t c = 0; c < kChunks; ++c) {
      std::memmove(v.data() + end, v.data() + from[c], kept[c] * sizeof(double));
      std::memmove(bucket.data() + end, bucket.data() + from[c], kept[c]);
      from[c] = end;
      size[c] = kept[c];
      end += kept[c];
    }
    front = end;
    crew.run(top - low, [&](unsigned, std::uint64_t j) {
      const std::size_t b = low + static_cast<std::size_t>(j);
      std::sort(keys.begin() + static_cast<std::ptrdiff_t>(start[b]),
                keys.begin() + static_cast<std::ptrdiff_t>(start[b + 1]));
    });
    crew.run(kChunks, [&](unsigned, std::uint64_t c) {
      for (std::size_t i = c * keys.size() / kChunks; i < (c + 1) * keys.size() / kChunks; ++i) {
        v[front + i] = key_value(keys[i]);
      }
    });
    top = low;
  }
}

}  // namespace

std::uint64_t grid_trials(std::uint64_t N) {
  const std::uint64_t least = std::uint64_t{1} << 20, most = std::uint64_t{1} << 21;
  if (N >= most / 8) return most;
  return std::max(least, std::bit_ceil(8 * std::max<std::uint64_t>(N, 1)));
}

std::uint64_t grid_seed(std::uint64_t SEED, std::size_t i) {
  return SplitMix64::mix(SEED ^ (0x6A09E667F3BCC909u + (i + 1) * SplitMix64::kGamma));
}

double RegionQuantiles::u_quantile(double u) const {
  const double s = u * static_cast<double>(kCells);
  if (!(s >= kTailCells)) return through(low_p, low_x, u);
  if (s >= static_cast<double>(kCells - kTailCells)) return through(high_p, high_x, u);
  const auto k = static_cast<std::size_t>(s);
  const double w = s - static_cast<double>(k);
  return body[k] + w * (body[k + 1] - body[k]);
}

double RegionQuantiles::u_slope(double u) const {
  const double s = u * static_cast<double>(kCells);
  if (!(s >= kTailCells)) return slope_through(low_p, low_x, u);
  if (s >= static_cast<double>(kCells - kTailCells)) return slope_through(high_p, high_x, u);
  const auto k = static_cast<std::size_t>(s);
  return (body[k + 1] - body[k]) * static_cast<double>(kCells);
}

double RegionQuantiles::u_level(double q) const {
  if (!(PO > 0.0)) return -1.0;
  if (q <= PO * NEG) return q / PO;
  const double c = 1.0 - PO;
  if (q <= c + PO * (NEG + ZERO)) return -1.0;
  return (q - c) / PO;
}

double RegionQuantiles::inverse(double q) const {
  const double u = u_level(q);
  return u < 0.0 ? 0.0 : u_quantile(u);
}

RegionQuantiles region_quantiles(double PO, std::span<const double> x) {
  const std::size_t M = x.size();
  if (M < 2 * kCells || M % kCells != 0) throw std::invalid_argument("region_quantiles: M");
  const double m = static_cast<double>(M);
  // The r-th smallest (from 1) at the mid-level (r - 1/2) / M, linear in between.
  const auto at = [&](double p) {
    const double y = p * m + 0.5;
    if (!(y > 1.0)) return x.front();
    if (!(y < m)) return x.back();
    const auto r = static_cast<std::size_t>(y);
    const double w = y - static_cast<double>(r);
    return x[r - 1] + w * (x[r] - x[r - 1]);
  };
  RegionQuantiles q;
  q.PO = PO;
  q.M = M;
  q.NEG = static_cast<double>(std::lower_bound(x.begin(), x.end(), 0.0) - x.begin()) / m;
  q.ZERO = static_cast<double>(std::upper_bound(x.begin(), x.end(), 0.0) -
                               std::lower_bound(x.begin(), x.end(), 0.0)) / m;
  q.body.resize(kCells + 1);
  for (std::size_t k = 0; k <= kCells; ++k) {
    q.body[k] = at(static_cast<double>(k) / static_cast<double>(kCells));
  }
  // Eight levels an octave into each tail, from kTailCells / kCells down to one trial.
  std::vector<double> t;
  for (int j = 0;; ++j) {
    const double p = std::exp2(-static_cast<double>(j) / 8.0) * kTailCells / static_cast<double>(kCells);
    if (p * m < 1.0) break;
    t.push_back(p);
  }
  q.low_p.push_back(0.5 / m);
  for (auto it = t.rbegin(); it != t.rend(); ++it) q.low_p.push_back(*it);
  for (const double p : t) q.high_p.push_back(1.0 - p);
  q.high_p.push_back(1.0 - 0.5 / m);
  for (const double p : q.low_p) q.low_x.push_back(at(p));
  for (const double p : q.high_p) q.high_x.push_back(at(p));
  return q;
}

RegionQuantiles region_grid(const std::array<SIMFAC, 4>& factors, double PO, std::uint64_t M,
                            std::uint64_t SEED, const SimulationOptions& options) {
  std::vector<double> U(static_cast<std::size_t>(M));
  SimulationOptions o;
  o.threads = options.threads;
  o.buffer = options.buffer;
  o.crew = options.crew;
  o.spread = options.spread;
  o.trials = [&U](std::uint64_t i0, std::span<const double> block) {
    std::copy(block.begin(), block.end(), U.begin() + static_cast<std::ptrdiff_t>(i0));
  };
  const double half = 0.5;
  double median = 0.0;
  SIMEND(factors, M, SEED, std::span<const double>(&half, 1), std::span<double>(&median, 1), o);
  CrewInUse crew(options.crew, thread_count(options.threads));
  sort_values(U, crew);
  return region_quantiles(PO, U);
}

double FULLZ(const std::vector<RegionSample>& regions) {
  double lo = 0.0, hi = 1.0;
  for (const RegionSample& r : regions) {
    // E is negative below PO NEG, then 0 up to (1 - PO) + PO (NEG + ZERO).
    lo = std::max(lo, r.PO * r.NEG_U);
    hi = std::min(hi, (1.0 - r.PO) + r.PO * (r.NEG_U + r.ZERO_U));
  }
  return hi > lo ? hi - lo : 0.0;
}

JointDraw::JointDraw(const std::vector<RegionQuantiles>& regions, const Correlations& C)
    : regions_(regions) {
  if (C.n != regions.size()) throw std::invalid_argument("JOINTT: one row of correlations per region");
  double r = 1.0;
  common_ = equicorrelated(C, r);
  a_ = std::sqrt(r);
  b_ = std::sqrt(1.0 - r);
  if (!common_) L_ = correlation_factor(C);
}

void JointDraw::totals(std::uint64_t SEED, std::uint64_t first, std::size_t m, double* out,
                       double* z) const {
  const std::size_t n = regions_.size();
  std::vector<double> u(kSub), e((n + 1) * kSub), zi(kSub), total(kSub);
  for (std::size_t s0 = 0; s0 < m; s0 += kSub) {
    const std::size_t ms = std::min(kSub, m - s0);
    const std::uint64_t t0 = first + s0;
    for (std::size_t j = 0; j <= n; ++j) {
      uniforms_at(SEED, t0 * (n + 1) + j, n + 1, u.data(), ms);
      PPND16(u.data(), 0.0, 1.0, e.data() + j * kSub, ms);
    }
    std::fill(total.begin(), total.end(), 0.0);
    for (std::size_t i = 0; i < n; ++i) {
      if (common_) {
        const double* ei = e.data() + i * kSub;
        const double* en = e.data() + n * kSub;
        for (std::size_t s = 0; s < ms; ++s) zi[s] = a_ * en[s] + b_ * ei[s];
      } else {
        std::fill(zi.begin(), zi.end(), 0.0);
        for (std::size_t j = 0; j < n; ++j) {
          const double l = L_[i * n + j];
          const double* ej = e.data() + j * kSub;
          for (std::size_t s = 0; s < ms; ++s) zi[s] += l * ej[s];
        }
      }
      const RegionQuantiles& q = regions_[i];
      for (std::size_t s = 0; s < ms; ++s) total[s] += q.inverse(PHIERF(zi[s]));
      if (z != nullptr) std::copy(zi.begin(), zi.begin() + static_cast<std::ptrdiff_t>(ms), z + i * m + s0);
    }
    for (std::size_t s = 0; s < ms; ++s) out[s0 + s] = total[s] + 0.0;  // no negative zero
  }
}

namespace {

// The pilot behind the grids' error: trials of a stream of their own.
constexpr std::uint64_t kPilot = std::uint64_t{1} << 16;
constexpr double kWindow = 0.02;  // half-width in level of the trials taken as at a quantile
constexpr int kBins = 40;         // U's levels in bins of 1/4 in their normal deviate
constexpr double kBinLow = -5.0, kBinWidth = 0.25;

int bin_of(double u) {
  const double b = std::floor((PPND16(u) - kBinLow) / kBinWidth);
  if (!(b >= 0.0)) return 0;
  return b >= kBins - 1 ? kBins - 1 : static_cast<int>(b);
}

// The variance of the level of each of the 19 quantiles that the grids' error adds (see
// joint.h): from the pilot's trials within kWindow of the level, A_i(s) is the sum of Q_i'
// over those where region i occurs with U's level above s, divided by the pilot's size and
// the width of the window in tons; linear in s within a bin.
std::array<double, 19> grid_variance(const JointDraw& draw,
                                     const std::vector<RegionQuantiles>& regions,
                                     std::uint64_t SEED, CrewInUse& crew) {
  const std::size_t n = regions.size();
  const std::uint64_t seed = SplitMix64::mix(SEED ^ 0x243F6A8885A308D3u);
  constexpr std::uint64_t blocks = kPilot / kBlock;
  std::vector<double> T(kPilot);
  crew.run(blocks, [&](unsigned, std::uint64_t b) {
    draw.totals(seed, b * kBlock, kBlock, T.data() + b * kBlock);
  });
  std::vector<double> sorted = T;
  std::sort(sorted.begin(), sorted.end());
  std::array<double, 19> lo{}, hi{}, V{};
  std::array<bool, 19> active{};
  const double P = static_cast<double>(kPilot);
  for (int j = 1; j <= 19; ++j) {
    const double p = j / 20.0;
    const auto a = static_cast<std::size_t>(std::floor((p - kWindow) * P));
    const auto b = static_cast<std::size_t>(std::ceil((p + kWindow) * P)) - 1;
    lo[j - 1] = sorted[a];
    hi[j - 1] = sorted[b];
    active[j - 1] = hi[j - 1] > lo[j - 1] && std::isfinite(hi[j - 1] - lo[j - 1]);
  }
  // Block by block, added in block order.
  const std::size_t cells = 19 * n * kBins;
  std::vector<double> sum(blocks * cells, 0.0);
  crew.run(blocks, [&](unsigned, std::uint64_t b) {
    std::vector<double> t(kBlock), z(n * kBlock);
    draw.totals(seed, b * kBlock, kBlock, t.data(), z.data());
    double* S = &sum[b * cells];
    for (std::size_t s = 0; s < kBlock; ++s) {
      for (std::size_t j = 0; j < 19; ++j) {
        if (!active[j] || t[s] < lo[j] || t[s] > hi[j]) continue;
        for (std::size_t i = 0; i < n; ++i) {
          const double u = regions[i].u_level(PHIERF(z[i * kBlock + s]));
          if (u < 0.0) continue;
          S[(j * n + i) * kBins + static_cast<std::size_t>(bin_of(u))] += regions[i].u_slope(u);
        }
      }
    }
  });
  std::vector<double> S(cells, 0.0);
  for (std::uint64_t b = 0; b < blocks; ++b) {
    for (std::size_t c = 0; c < cells; ++c) S[c] += sum[b * cells + c];
  }
  std::array<double, kBins + 1> edge{};
  edge[0] = 0.0;
  for (int b = 1; b < kBins; ++b) edge[b] = PHIERF(kBinLow + kBinWidth * b);
  edge[kBins] = 1.0;
  for (std::size_t j = 0; j < 19; ++j) {
    if (!active[j]) continue;
    const double scale = 1.0 / (P * (hi[j] - lo[j]));
    double v = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      // A at the bins' edges from the top down; int A^2 and int A of a linear piece.
      double above = 0.0, I1 = 0.0, I2 = 0.0;
      for (int b = kBins - 1; b >= 0; --b) {
        const double top = above;
        above += S[(j * n + i) * kBins + static_cast<std::size_t>(b)] * scale;
        const double w = edge[b + 1] - edge[b];
        I1 += w * (above + top) / 2.0;
        I2 += w * (above * above + above * top + top * top) / 3.0;
      }
      v += std::max(0.0, I2 - I1 * I1) / static_cast<double>(regions[i].M);
    }
    V[j] = v;
  }
  return V;
}

// A block's sums, merged in block order (Chan, Golub and LeVeque).
struct BlockStats {
  double mean = 0, m2 = 0;
  std::uint64_t zero = 0, above = 0;
};

BlockStats block_stats(const double* x, std::size_t m, double given) {
  BlockStats s;
  double sum = 0.0;
  for (std::size_t i = 0; i < m; ++i) sum += x[i];
  s.mean = sum / static_cast<double>(m);
  for (std::size_t i = 0; i < m; ++i) {
    const double d = x[i] - s.mean;
    s.m2 += d * d;
    s.zero += x[i] == 0.0;
    s.above += x[i] > given;
  }
  return s;
}

JointTotal joint_total(const std::vector<RegionQuantiles>& regions, const Correlations& C,
                       std::uint64_t N, std::uint64_t SEED, double MEAN_GIVEN,
                       const SimulationOptions& options) {
  if (N < 1 || N > 0xFFFFFFFFu) throw std::invalid_argument("JOINTT: N out of range");
  const JointDraw draw(regions, C);
  CrewInUse crew(options.crew, thread_count(options.threads));
  const unsigned threads = crew.threads();
  JointTotal out;
  out.GRIDV = grid_variance(draw, regions, SEED, crew);

  // The 19 ranks, then the two bounds of each one's interval.
  std::array<std::uint64_t, 57> ranks{};
  const double n = static_cast<double>(N);
  for (int j = 1; j <= 19; ++j) {
    const std::size_t l = static_cast<std::size_t>(j - 1);
    ranks[l] = joint_rank(N, j);
    const double np = static_cast<double>(N * static_cast<std::uint64_t>(j)) / 20.0;
    const double p = j / 20.0;
    const double s = 1.96 * std::sqrt(np * (1.0 - p) + n * n * out.GRIDV[l]);
    const double a = std::floor(np - s), b = std::ceil(np + s);
    ranks[19 + 2 * l] = a >= 1.0 ? static_cast<std::uint64_t>(std::min(a, n)) : 1;
    ranks[20 + 2 * l] = b >= 1.0 ? static_cast<std::uint64_t>(std::min(b, n)) : 1;
  }

  const std::uint64_t blocks = (N + kBlock - 1) / kBlock;
  std::vector<BlockStats> stats(static_cast<std::size_t>(blocks));
  std::vector<std::vector<double>> values(threads);
  std::vector<std::vector<std::uint64_t>> keys(threads);
  const auto block = [&](unsigned t, std::uint64_t b, std::size_t m) {
    if (keys[t].empty()) {  // on its thread
      values[t].resize(kBlock);
      keys[t].resize(kBlock);
    }
    double* x = values[t].data();
    draw.totals(SEED, b * kBlock, m, x);
    stats[static_cast<std::size_t>(b)] = block_stats(x, m, MEAN_GIVEN);
    std::uint64_t* k = keys[t].data();
    for (std::size_t s = 0; s < m; ++s) k[s] = order_key(x[s]);
    return static_cast<const std::uint64_t*>(k);
  };
  const WindowSetup setup = window_setup(options, N, threads);
  const BlockKeys source = [&](unsigned t, std::uint64_t first, std::size_t m) {
    return block(t, first / kBlock, m);
  };
  const WindowValues sel = window_select(setup, ranks, source);
  if (options.stopped()) throw SimulationStopped();
  out.passes = sel.whole ? 1 : 0;
  std::vector<std::size_t> rest;  // ranks the one pass lost, found by replayed passes
  std::array<double, 57> value{};
  for (std::size_t r = 0; r < ranks.size(); ++r) {
    if (r < sel.found.size() && sel.found[r]) {
      value[r] = sel.value[r];
    } else {
      rest.push_back(r);
    }
  }
  if (!rest.empty()) {
    std::vector<std::uint64_t> wanted;
    for (const std::size_t r : rest) wanted.push_back(ranks[r]);
    RankSelect select(N, wanted, options.buffer);
    std::vector<double> x(kBlock);
    for (int pass = 0; !select.done(); ++pass) {
      select.begin_pass();
      for (std::uint64_t b = 0; b < blocks; ++b) {
        if (options.stopped()) throw SimulationStopped();
        const auto m = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, N - b * kBlock));
        draw.totals(SEED, b * kBlock, m, x.data());
        if (!sel.whole && pass == 0) stats[static_cast<std::size_t>(b)] = block_stats(x.data(), m, MEAN_GIVEN);
        select.take(std::span<const double>(x.data(), m));
      }
      select.end_pass();
    }
    out.passes += select.passes();
    for (std::size_t i = 0; i < rest.size(); ++i) value[rest[i]] = select.value(i);
  }
  for (std::size_t j = 0; j < 19; ++j) {
    out.XPCT[j] = value[j];
    out.LOW[j] = value[19 + 2 * j];
    out.HIGH[j] = value[20 + 2 * j];
  }
  double mean = 0.0, m2 = 0.0, count = 0.0;
  std::uint64_t zero = 0, above = 0;
  for (std::uint64_t b = 0; b < blocks; ++b) {
    const BlockStats& s = stats[static_cast<std::size_t>(b)];
    const double nb = static_cast<double>(std::min<std::uint64_t>(kBlock, N - b * kBlock));
    const double total = count + nb;
    const double d = s.mean - mean;
    mean += d * (nb / total);
    m2 += s.m2 + d * d * (count * nb / total);
    count = total;
    zero += s.zero;
    above += s.above;
  }
  out.MEAN = mean;
  out.SD = N > 1 ? std::sqrt(m2 / static_cast<double>(N - 1)) : 0.0;
  out.PZERO = static_cast<double>(zero) / n;
  out.ABOVE = static_cast<double>(above) / n;
  return out;
}

}  // namespace

JointTotal JOINTT(const std::vector<RegionQuantiles>& regions, const Correlations& C,
                  std::uint64_t N, std::uint64_t SEED, double MEAN_GIVEN,
                  const SimulationOptions& options) {
  SimulationOptions half = options;
  half.buffer = options.buffer / 2;
  return joint_total(regions, C, N, SEED, MEAN_GIVEN, half);
}

JointTotal JOINTT(const std::vector<RegionQuantiles>& regions, const Correlations& C,
                  std::uint64_t N, std::uint64_t SEED, double MEAN_GIVEN, unsigned threads,
                  std::size_t buffer) {
  SimulationOptions options;
  options.threads = threads;
  options.buffer = buffer;
  return joint_total(regions, C, N, SEED, MEAN_GIVEN, options);
}

}  // namespace endow
