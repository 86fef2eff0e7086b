// The totals under dependence: JOINTT of 3 and of 10 regions under a correlation of 0.5 (the
// common factor) and under a matrix by pairs (the product by the factor L), at 10^6, 10^7 and
// 10^8 trials on all threads and at 10^6 on one; the floor of one of its trials (K normal
// deviates, the product by L, K normal probabilities, K lookups and the sum, from uniform
// deviates made beforehand, one thread), alone and in turn with JOINTT at 10^6 on one
// thread; and a region's grid on all threads.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <thread>
#include <vector>

#include "cases.h"
#include "correlation/joint.h"
#include "correlation/nearest.h"
#include "laws/fit.h"
#include "laws/law_moments.h"
#include "laws/normal.h"
#include "simulation/normal.h"
#include "simulation/splitmix.h"

namespace endow::bench {

namespace {

// Region i: the example region with its area scaled by a cycle of multipliers.
std::array<SIMFAC, 4> region(int i) {
  const double a = 1.0 + 0.25 * (i % 7);
  return {entered(100 * a, 250 * a, 600 * a, 1e20), entered(0.05, 0.1, 0.3, 1.0),
          entered(1e4, 5e4, 3e5, 1e20), entered(0.05, 0.12, 0.3, 100.0)};
}

const std::vector<RegionQuantiles>& grids(std::size_t n) {
  static std::vector<RegionQuantiles> all;
  if (all.size() < n) {
    SimulationOptions o;
    o.threads = 0;
    for (std::size_t i = all.size(); i < n; ++i) {
      all.push_back(region_grid(region(static_cast<int>(i)), 0.5 + 0.04 * (i % 10),
                                std::uint64_t{1} << 21, grid_seed(1, i), o));
    }
  }
  return all;
}

// 0.5 for every pair, or by pairs: 0.5 but 0.8 and -0.2 along the first rows.
Correlations correlations(std::size_t n, bool pairs) {
  Correlations C{n, std::vector<double>(n * n, 0.5)};
  for (std::size_t i = 0; i < n; ++i) C.c[i * n + i] = 1.0;
  if (pairs) {
    for (std::size_t j = 1; j < n; ++j) C.c[j] = C.c[j * n] = j % 2 ? 0.8 : 0.2;
  }
  return NEARCR(C).C;
}

std::vector<RegionQuantiles> first(std::size_t n) {
  const auto& g = grids(n);
  return {g.begin(), g.begin() + static_cast<std::ptrdiff_t>(n)};
}

// JOINTT: regions, pairs (0/1), N, threads.
void BM_JOINTT(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const std::vector<RegionQuantiles> q = first(n);
  const Correlations C = correlations(n, state.range(1) != 0);
  const auto N = static_cast<std::uint64_t>(state.range(2));
  SimulationOptions o;
  o.threads = static_cast<unsigned>(state.range(3));
  int passes = 0;
  for (auto _ : state) {
    const JointTotal t = JOINTT(q, C, N, 7, 0.0, o);
    passes = t.passes;
    use(t.XPCT);
  }
  state.counters["passes"] = passes;
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * N));
}

void jointt_cases(benchmark::internal::Benchmark* b) {
  const auto all = static_cast<std::int64_t>(std::max(1u, std::thread::hardware_concurrency()));
  for (const std::int64_t n : {3, 10}) {
    for (const std::int64_t pairs : {0, 1}) {
      b->Args({n, pairs, 1000000, 1});
      for (const std::int64_t N : {1000000, 10000000, 100000000}) b->Args({n, pairs, N, all});
    }
  }
}

// The floor of trials of K regions, under 0.5 for every pair or by pairs: K + 1 normal
// deviates, the product by L (or the common factor), K normal probabilities, K lookups and
// the sum, from uniform deviates made beforehand, in blocks of B trials.
class JointFloor {
 public:
  JointFloor(std::size_t n, bool pairs)
      : n_(n), pairs_(pairs), q_(first(n)), L_(correlation_factor(correlations(n, pairs))),
        u_((n + 1) * B * kFloorBlocks), e_((n + 1) * B), z_(B), total_(B) {
    SplitMix64 g{3};
    for (double& v : u_) v = g.uniform();
  }
  // n trials, a multiple of B.
  void run(std::size_t trials) {
    double a = std::sqrt(0.5), b = std::sqrt(0.5);
    opaque(a);
    const std::size_t n = n_;
    for (std::size_t t = 0; t < trials; t += B) {
      const double* ub = &u_[(t / B) % kFloorBlocks * (n + 1) * B];
      for (std::size_t j = 0; j <= n; ++j) PPND16(ub + j * B, 0.0, 1.0, e_.data() + j * B, B);
      std::fill(total_.begin(), total_.end(), 0.0);
      for (std::size_t i = 0; i < n; ++i) {
        if (pairs_) {
          std::fill(z_.begin(), z_.end(), 0.0);
          for (std::size_t j = 0; j < n; ++j) {
            for (std::size_t s = 0; s < B; ++s) z_[s] += L_[i * n + j] * e_[j * B + s];
          }
        } else {
          for (std::size_t s = 0; s < B; ++s) z_[s] = a * e_[n * B + s] + b * e_[i * B + s];
        }
        for (std::size_t s = 0; s < B; ++s) total_[s] += q_[i].inverse(PHIERF(z_[s]));
      }
      use(total_.data()[t % B]);
      benchmark::ClobberMemory();
    }
  }
  static constexpr std::size_t B = 256;

 private:
  // Deviates for 2^16 different trials, taken in turn: fewer, taken again and again, would
  // let the branch predictor learn which trials fall in the tails of the normal inverse, of
  // the normal probability and of the grids, and the floor would be below what any run of
  // fresh trials can reach.
  static constexpr std::size_t kFloorBlocks = 256;
  std::size_t n_;
  bool pairs_;
  std::vector<RegionQuantiles> q_;
  std::vector<double> L_, u_, e_, z_, total_;
};

// The floor of one trial of K regions (first argument), pairs (second): kFloorTrials trials.
constexpr std::size_t kFloorTrials = std::size_t{1} << 18;

void BM_joint_floor(benchmark::State& state) {
  JointFloor floor(static_cast<std::size_t>(state.range(0)), state.range(1) != 0);
  for (auto _ : state) floor.run(kFloorTrials);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kFloorTrials));
}

// JOINTT of K regions (first argument), pairs (second) at 10^6 trials on one thread and the
// floor of as many trials, in turn within every iteration (each first in every other one),
// as a region's trials are taken beside their floor. The counters are the nanoseconds a
// trial of each and their ratio.
constexpr std::size_t kBesideTrials = 1000000 / JointFloor::B * JointFloor::B;

void BM_jointt_beside_floor(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const bool pairs = state.range(1) != 0;
  const std::vector<RegionQuantiles> q = first(n);
  const Correlations C = correlations(n, pairs);
  JointFloor floor(n, pairs);
  SimulationOptions o;
  o.threads = 1;
  double seconds[2] = {0.0, 0.0};  // JOINTT, the floor
  bool floor_first = false;
  const auto run = [&](bool is_floor) {
    if (is_floor) {
      floor.run(kBesideTrials);
    } else {
      const JointTotal t = JOINTT(q, C, kBesideTrials, 7, 0.0, o);
      use(t.XPCT);
    }
    return true;
  };
  if (!side_by_side(state, floor_first, seconds, run, "")) return;
  const double trials = static_cast<double>(state.iterations() * kBesideTrials);
  state.counters["jointt_ns"] = seconds[0] / trials * 1e9;
  state.counters["floor_ns"] = seconds[1] / trials * 1e9;
  state.counters["ratio"] = seconds[0] / seconds[1];
}

// A region's grid of 2^21 trials on all threads.
void BM_region_grid(benchmark::State& state) {
  SimulationOptions o;
  o.threads = 0;
  for (auto _ : state) {
    const RegionQuantiles q = region_grid(region(0), 0.7, std::uint64_t{1} << 21, 5, o);
    use(q.body[100]);
  }
}

}  // namespace

BENCHMARK(BM_JOINTT)
    ->Name("JOINTT")
    ->ArgNames({"regions", "pairs", "N", "threads"})
    ->Apply(jointt_cases)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_joint_floor)
    ->Name("floor/joint")
    ->ArgNames({"regions", "pairs"})
    ->ArgsProduct({{3, 10}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_jointt_beside_floor)
    ->Name("JOINTT_beside_floor")
    ->ArgNames({"regions", "pairs"})
    ->ArgsProduct({{3, 10}, {0, 1}})
    ->Iterations(2)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_region_grid)->Name("region_grid")->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace endow::bench
