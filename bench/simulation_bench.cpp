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
#include "simulation/simend.h"
#include "simulation/splitmix.h"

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
// laws (the inverse normals and exponentials, in the same vector loops) and their product, from uniform deviates made
// beforehand; no generator, no order statistics, one thread. Per iteration kFloorTrials
// trials, block by block, from kFloorBlocks blocks of deviates taken in turn (the same
// deviates in every block would let the branch predictor learn which are in the tails).
constexpr std::size_t kFloorTrials = std::size_t{1} << 20;  // as bench/main.cpp divides by

void BM_floor_trial(benchmark::State& state) {
  const std::array<SIMFAC, 4> factors = kind(static_cast<int>(state.range(0))).factors;
  const FactorDraw draws[4] = {FactorDraw(factors[0]), FactorDraw(factors[1]),
                               FactorDraw(factors[2]), FactorDraw(factors[3])};
  constexpr std::size_t B = SimulationOptions::kBlock;
  constexpr std::size_t kFloorBlocks = 16;
  std::vector<double> u(kFloorBlocks * 4 * B), x(B), R(B);
  SplitMix64 g{1};
  for (double& v : u) v = g.uniform();
  double SC = factors[0].SCALE * factors[1].SCALE * factors[2].SCALE * factors[3].SCALE;
  for (auto _ : state) {
    opaque(SC);
    for (std::size_t i = 0; i < kFloorTrials; i += B) {
      const double* ub = &u[(i / B) % kFloorBlocks * 4 * B];
      for (std::size_t k = 0; k < 4; ++k) {
        draws[k].draw(ub + k * B, x.data(), B);
        if (k == 0) {
          for (std::size_t j = 0; j < B; ++j) R[j] = x[j] * 0.01;
        } else {
          for (std::size_t j = 0; j < B; ++j) R[j] = R[j] * x[j];
        }
      }
      for (std::size_t j = 0; j < B; ++j) R[j] = R[j] * SC;
      use(R.data()[i % B]);
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kFloorTrials));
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

}  // namespace endow::bench
