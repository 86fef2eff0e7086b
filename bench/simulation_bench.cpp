// The simulation check: one region's trials drawn, multiplied and narrowed down to the
// sample quantiles at the 38 levels a report needs (the 19 conditional levels and the
// levels of U behind the unconditional ones), with the density of log tons, at 10^6, 10^7
// and 10^8 trials on one thread and on all, and the floor of a trial of the same region.
// The kinds of region users have, from the region of the README's example (A = 100/250/600,
// F = 0.05/0.1/0.3, T = 1e4/5e4/3e5, G = 0.05/0.12/0.3):
//   0  PO = 0.737, every lognormal law truncated as factor entry truncates it;
//   1  PO = 0.6, the laws untruncated (their thresholds below 0: U can be negative);
//   2  PO = 0.8, the tonnage kept as the sum of three size classes, each truncated;
//   3  PO = 0.8, the tonnage the law refitted to the sum of those classes, truncated;
//   4  PO = 0.7, a normal tonnage (-10/10/30) with a fifth of its weight below 0.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>
#include <algorithm>

#include "cases.h"
#include "laws/fit.h"
#include "laws/law_moments.h"
#include "laws/normal.h"
#include "moments/moments.h"
#include "pearson/pearson.h"
#include "simulation/crew.h"
#include "simulation/loops.h"
#include "simulation/simend.h"
#include "simulation/splitmix.h"
#include "simulation/uniforms.h"

namespace endow::bench {

namespace {

SIMFAC untruncated(double x1, double mode, double x2) {
  SIMFAC f = entered(x1, mode, x2, 1e20);
  f.XLO = f.XHI = 0;
  f.ITRC = 0;
  return f;
}

std::array<SIMFAC, 4> example() {
  return {entered(100, 250, 600, 1e20), entered(0.05, 0.1, 0.3, 1.0),
          entered(1e4, 5e4, 3e5, 1e20), entered(0.05, 0.12, 0.3, 100.0)};
}

constexpr int kKinds = 5;

struct Kind {
  std::array<SIMFAC, 4> factors;
  double PO;
};

Kind kind(int k) {
  std::array<SIMFAC, 4> f = example();
  // The size classes of tonnage 1e4 c / 2.5e4 c / 6e4 c for c = 1, 2.5, 6.
  constexpr double kClasses[3] = {1.0, 2.5, 6.0};
  switch (k) {
    case 0:
      return {f, 0.737};
    case 1:
      return {{untruncated(100, 250, 600), untruncated(0.05, 0.1, 0.3),
               untruncated(1e4, 5e4, 3e5), untruncated(0.05, 0.12, 0.3)}, 0.6};
    case 2: {
      SIMFAC sum;
      sum.SCALE = 3e5;
      for (const double c : kClasses) sum.PARTS.push_back(entered(1e4 * c, 2.5e4 * c, 6e4 * c, 1e20));
      f[2] = sum;
      return {f, 0.8};
    }
    case 3: {
      // The classes' moments summed and the law refitted through the Pearson 5 % point,
      // mode and 95 % point of the sum, as factor entry refits it.
      MOMENTS m{0, 0, 0, 0};
      for (const double c : kClasses) {
        const SIMFAC part = entered(1e4 * c, 2.5e4 * c, 6e4 * c, 1e20);
        const MOMENTS t = TRNMOM(part.law, part.XLO, part.XHI).M;
        const double s = part.SCALE, s2 = s * s;
        m = SUMMO(m, MOMENTS{t.MEAN * s, t.VAR * s2, t.MU3 * s2 * s, t.MU4 * s2 * s2});
      }
      PearsonPercentiles p;
      PEARPC(m.MEAN, m.VAR, m.MU3, m.MU4, p);
      f[2] = entered(p.XPCT[0], p.XMODE, p.XPCT[18], 1e20);
      return {f, 0.8};
    }
    default:
      f[2] = entered(-10, 10, 30, 1e20);
      return {f, 0.7};
  }
}

// SIMPCT of a kind of region (first argument), N trials (second) on the given number of
// threads (third), lent as a crew started once.
void BM_SIMPCT(benchmark::State& state) {
  const Kind region = kind(static_cast<int>(state.range(0)));
  double PO = region.PO;
  const auto N = static_cast<std::uint64_t>(state.range(1));
  // One crew for every iteration, as the program keeps one for its session.
  Crew crew(static_cast<unsigned>(state.range(2)));
  SimulationOptions options;
  options.crew = &crew;
  int passes = 0;
  for (auto _ : state) {
    opaque(PO);
    const SimulatedPercentiles s = SIMPCT(region.factors, PO, kTwentieths, N, 1, options);
    passes = s.sample.passes;
    use(s.XPCT);
  }
  state.counters["passes"] = passes;
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * N));
}

void simpct_cases(benchmark::internal::Benchmark* b) {
  const auto all = static_cast<std::int64_t>(std::max(1u, std::thread::hardware_concurrency()));
  for (int k = 0; k < kKinds; ++k) {
    for (const std::int64_t N : {1000000, 10000000, 100000000}) {
      b->Args({k, N, 1});
      if (all > 1) b->Args({k, N, all});
    }
  }
}

// The floor of a trial of a kind of region (the argument): the draws of its four factors'
// laws (the inverse normals and exponentials, in the same vector loops) and their product,
// from uniform deviates made beforehand; no generator, no order statistics, one thread.
// Trials are taken block by block, from kFloorBlocks blocks of deviates taken in turn (the
// same deviates in every block would let the branch predictor learn which are in the
// tails). With `generate`, each block's deviates come from the program's generator instead,
// as SIMPCT draws them: the floor with the generator, to tell what of SIMPCT's time beyond
// the floor is the generator and what the order statistics.
class FloorTrials {
 public:
  explicit FloorTrials(int k)
      : factors_(kind(k).factors),
        draws_{FactorDraw(factors_[0]), FactorDraw(factors_[1]), FactorDraw(factors_[2]),
               FactorDraw(factors_[3])},
        u_(kFloorBlocks * 4 * B),
        g_(B),
        x_(B),
        R_(B) {
    SplitMix64 g{1};
    for (double& v : u_) v = g.uniform();
  }
  // n trials, a multiple of the block.
  void run(std::size_t n, bool generate = false) {
    double SC = factors_[0].SCALE * factors_[1].SCALE * factors_[2].SCALE * factors_[3].SCALE;
    opaque(SC);
    for (std::size_t i = 0; i < n; i += B) {
      const double* ub = &u_[(i / B) % kFloorBlocks * 4 * B];
      for (std::size_t k = 0; k < 4; ++k) {
        const double* u = ub + k * B;
        if (generate) {
          uniforms_at(1, 4 * i + k, 4, g_.data(), B);
          u = g_.data();
        }
        draws_[k].draw(u, x_.data(), B);
        // The product in the program's own vector loops, as SIMPCT takes it.
        if (k == 0) {
          loops::first_factor(x_.data(), R_.data(), B);
        } else {
          loops::next_factor(x_.data(), R_.data(), B);
        }
      }
      // SC held in a register (the copy is not the one whose address escaped), so that
      // the loop runs in vectors too.
      double* const R = R_.data();
      const double sc = SC;
      for (std::size_t j = 0; j < B; ++j) R[j] = R[j] * sc;
      use(R_.data()[i % B]);
      benchmark::ClobberMemory();
    }
  }

 private:
  static constexpr std::size_t B = SimulationOptions::kBlock;
  static constexpr std::size_t kFloorBlocks = 16;
  std::array<SIMFAC, 4> factors_;
  FactorDraw draws_[4];
  std::vector<double> u_, g_, x_, R_;
};

// Per iteration kFloorTrials trials.
constexpr std::size_t kFloorTrials = std::size_t{1} << 20;  // as bench/main.cpp divides by

void BM_floor_trial(benchmark::State& state) {
  FloorTrials floor(static_cast<int>(state.range(0)));
  for (auto _ : state) floor.run(kFloorTrials);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kFloorTrials));
}

// SIMPCT of a kind of region on one thread and the floor of as many trials of its kind, in
// turn within every iteration (each first in every other one), so that both times come
// from the same state of a machine shared with other work. The counters are the
// nanoseconds a trial of each, and the nanoseconds of a trial of the floor with the
// generator, taken just before the floor; and the ratios of SIMPCT to each floor, as the
// median of the iterations' ratios, with the least and the largest of them: on a machine
// whose speed drifts within a second by a tenth and more, the ratio of one pair taken side
// by side is the sound measure, and the median keeps a pair that a drift split from
// moving it.
constexpr std::uint64_t kBesideTrials = 10000000 / SimulationOptions::kBlock * SimulationOptions::kBlock;
constexpr int kBesideIterations = 8;

void BM_simpct_beside_floor(benchmark::State& state) {
  const Kind region = kind(static_cast<int>(state.range(0)));
  FloorTrials floor(static_cast<int>(state.range(0)));
  Crew crew(1);
  SimulationOptions options;
  options.crew = &crew;
  double PO = region.PO;
  double seconds[2] = {0.0, 0.0};  // SIMPCT, the floor
  bool floor_first = false;
  double generated = 0.0, last_generated = 0.0;  // seconds of the floor with the generator
  std::vector<double> ratios, ratios_generated;  // of each iteration
  const auto run = [&](bool is_floor) {
    if (is_floor) {
      const auto start = std::chrono::steady_clock::now();
      floor.run(kBesideTrials, true);
      last_generated = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      generated += last_generated;
      floor.run(kBesideTrials);
    } else {
      opaque(PO);
      const SimulatedPercentiles s = SIMPCT(region.factors, PO, kTwentieths, kBesideTrials, 1, options);
      use(s.XPCT);
    }
    return true;
  };
  // The floor's time includes that with the generator, taken first.
  const auto each = [&](const double (&pair)[2]) {
    ratios.push_back(pair[0] / (pair[1] - last_generated));
    ratios_generated.push_back(pair[0] / last_generated);
  };
  if (!side_by_side(state, floor_first, seconds, run, "", {}, each)) return;
  const double trials = static_cast<double>(state.iterations() * kBesideTrials);
  state.counters["simpct_ns"] = seconds[0] / trials * 1e9;
  state.counters["floor_ns"] = (seconds[1] - generated) / trials * 1e9;
  state.counters["ratio"] = median_of(ratios);
  state.counters["ratio_least"] = *std::min_element(ratios.begin(), ratios.end());
  state.counters["ratio_most"] = *std::max_element(ratios.begin(), ratios.end());
  state.counters["generated_ns"] = generated / trials * 1e9;
  state.counters["ratio_generated"] = median_of(ratios_generated);
}

}  // namespace

BENCHMARK(BM_SIMPCT)
    ->Name("SIMPCT")
    ->ArgNames({"kind", "N", "threads"})
    ->Apply(simpct_cases)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_floor_trial)
    ->Name("floor/trial")
    ->ArgName("kind")
    ->DenseRange(0, kKinds - 1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_simpct_beside_floor)
    ->Name("SIMPCT_beside_floor")
    ->ArgName("kind")
    ->DenseRange(0, kKinds - 1)
    ->Iterations(kBesideIterations)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace endow::bench
