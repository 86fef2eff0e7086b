// The simulation check: one region's trials drawn, multiplied and narrowed down to the
// sample quantiles at the 38 levels a report needs (the 19 conditional levels and the
// levels of U behind the unconditional ones), for the region of the README's example
// (A = 100/250/600, F = 0.05/0.1/0.3, T = 1e4/5e4/3e5, G = 0.05/0.12/0.3, PO = 0.737,
// every lognormal law truncated as factor entry truncates it).
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>

#include "cases.h"
#include "laws/fit.h"
#include "laws/law_moments.h"
#include "laws/normal.h"
#include "simulation/simend.h"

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

std::array<double, 19> levels() {
  std::array<double, 19> p{};
  double v = 0.0;
  for (double& x : p) x = v = v + static_cast<double>(0.05f);  // as the report forms them
  return p;
}

void BM_SIMPCT(benchmark::State& state) {
  const std::array<SIMFAC, 4> factors = {entered(100, 250, 600, 1e20),
                                         entered(0.05, 0.1, 0.3, 1.0),
                                         entered(1e4, 5e4, 3e5, 1e20),
                                         entered(0.05, 0.12, 0.3, 100.0)};
  const std::array<double, 19> PLEV = levels();
  double PO = 0.737;
  const auto N = static_cast<std::uint64_t>(state.range(0));
  for (auto _ : state) {
    opaque(PO);
    const SimulatedPercentiles s = SIMPCT(factors, PO, PLEV, N, 1);
    use(s.XPCT);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * N));
}

}  // namespace

BENCHMARK(BM_SIMPCT)->Name("SIMPCT")->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace endow::bench
