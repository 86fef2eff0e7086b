// The simulation check: one region's trials drawn, multiplied and narrowed down to the
// sample quantiles at the 38 levels a report needs (the 19 conditional levels and the
// levels of U behind the unconditional ones), for the region of the README's example
// (A = 100/250/600, F = 0.05/0.1/0.3, T = 1e4/5e4/3e5, G = 0.05/0.12/0.3, PO = 0.737,
// every lognormal law truncated as factor entry truncates it), at 10^6, 10^7 and 10^8 trials
// on one thread and on all, and the floor of a trial.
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
#include "simulation/simend.h"
#include "simulation/splitmix.h"

namespace endow::bench {

namespace {

// A factor as factor entry leaves it: the points divided by their largest magnitude, the
// law fitted to them, a lognormal law truncated from 0 (or its threshold) to the larger of
// its 99.5 % point and the upper point, at most the ceiling.
SIMFAC entered(double x1, double mode, double x2, double ceiling) {
  SIMFAC f;
  const double s = std::fmax(std::fabs(x1), std::fmax(std::fabs(mode), std::fabs(x2)));
  f.law = FITLAW(x1 / s, mode / s, x2 / s, ZNORM(0.05), ZNORM(0.95));
  f.SCALE = s;
  if (f.law.LTYPE != 0 && f.law.LTYPE != 2) {
    const Interval in = truncation_interval(f.law, x2 / s, ceiling / s);
    f.XLO = in.XLO;
    f.XHI = in.XHI;
    f.ITRC = 1;
  }
  return f;
}

std::array<SIMFAC, 4> example() {
  return {entered(100, 250, 600, 1e20), entered(0.05, 0.1, 0.3, 1.0),
          entered(1e4, 5e4, 3e5, 1e20), entered(0.05, 0.12, 0.3, 100.0)};
}

// SIMPCT of N trials (first argument) on the given number of threads (second argument).
void BM_SIMPCT(benchmark::State& state) {
  const std::array<SIMFAC, 4> factors = example();
  double PO = 0.737;
  const auto N = static_cast<std::uint64_t>(state.range(0));
  SimulationOptions options;
  options.threads = static_cast<unsigned>(state.range(1));
  for (auto _ : state) {
    opaque(PO);
    const SimulatedPercentiles s = SIMPCT(factors, PO, kTwentieths, N, 1, options);
    use(s.XPCT);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * N));
}

void simpct_cases(benchmark::internal::Benchmark* b) {
  const auto all = static_cast<std::int64_t>(std::max(1u, std::thread::hardware_concurrency()));
  for (const std::int64_t N : {1000000, 10000000, 100000000}) {
    b->Args({N, 1});
    if (all > 1) b->Args({N, all});
  }
}

// The floor of a trial: the draws of the four factors (four inverse normals and four
// exponentials, in the same vector loops) and their product, from uniform deviates made
// beforehand; no generator, no order statistics, one thread. Per iteration kFloorTrials
// trials, block by block, from kFloorBlocks blocks of deviates taken in turn (the same
// deviates in every block would let the branch predictor learn which are in the tails).
constexpr std::size_t kFloorTrials = std::size_t{1} << 20;  // as bench/main.cpp divides by

void BM_floor_trial(benchmark::State& state) {
  const std::array<SIMFAC, 4> factors = example();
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
    ->ArgNames({"N", "threads"})
    ->Apply(simpct_cases)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_floor_trial)->Name("floor/trial")->Unit(benchmark::kMillisecond);

}  // namespace endow::bench
