// Benchmarks of the standard normal functions, the three-point fit, the 99.5 % point of a
// fitted law and the truncated moments of a lognormal law.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstddef>

#include "cases.h"
#include "laws/cdf.h"
#include "laws/fit.h"
#include "laws/law.h"
#include "laws/law_moments.h"
#include "laws/normal.h"

namespace endow::bench {

namespace {

// Deviates as the program forms them at start-up from the levels 5 and 95.
double lower_deviate() { return ZNORM(5.0 * 0.01); }
double upper_deviate() { return ZNORM(95.0 * 0.01); }

// Arguments cycled through so that neither the branch predictor nor the compiler sees one
// fixed input: probabilities on both sides of 0.5 and deviates of both signs.
constexpr std::size_t kArgs = 64;
std::array<double, kArgs> probabilities() {
  std::array<double, kArgs> p{};
  for (std::size_t i = 0; i < kArgs; ++i) p[i] = (static_cast<double>(i) + 0.5) / kArgs;
  return p;
}
std::array<double, kArgs> deviates() {
  std::array<double, kArgs> z{};
  for (std::size_t i = 0; i < kArgs; ++i) z[i] = (static_cast<double>(i) - 31.5) / 8.0;
  return z;
}

void BM_ZNORM(benchmark::State& state) {
  const auto args = probabilities();
  std::size_t i = 0;
  for (auto _ : state) {
    double p = args[i++ % kArgs];
    opaque(p);
    use(ZNORM(p));
  }
}

void BM_CNORM(benchmark::State& state) {
  const auto args = deviates();
  std::size_t i = 0;
  for (auto _ : state) {
    double z = args[i++ % kArgs];
    opaque(z);
    use(CNORM(z));
  }
}

void BM_FITLAW(benchmark::State& state, Points points, int32_t expected_type) {
  const double C1 = lower_deviate();
  const double C2 = upper_deviate();
  if (FITLAW(points.X1, points.MODE, points.X2, C1, C2).LTYPE != expected_type) {
    state.SkipWithError("the case does not give the law it is named after");
    return;
  }
  for (auto _ : state) {
    Points in = points;
    double c1 = C1, c2 = C2;
    opaque(in);
    opaque(c1);
    opaque(c2);
    LAW law = FITLAW(in.X1, in.MODE, in.X2, c1, c2);
    use(law);
  }
}

// The law of the lognormal case, fitted as the factor entry fits it.
LAW lognormal_law() {
  return FITLAW(kLognormalPoints.X1, kLognormalPoints.MODE, kLognormalPoints.X2,
                lower_deviate(), upper_deviate());
}

void BM_LAWQNT(benchmark::State& state) {
  const LAW law = lognormal_law();
  for (auto _ : state) {
    LAW in = law;
    double p = 0.995;
    opaque(in);
    opaque(p);
    double q = LAWQNT(in, p);
    use(q);
  }
}

// The lognormal case truncated to the interval the factor entry forms for an area: from
// the threshold (or 0) to the larger of the 99.5 % point and the upper point.
void BM_TRNMOM(benchmark::State& state) {
  const LAW law = lognormal_law();
  const Interval interval = truncation_interval(law, kLognormalPoints.X2, 1.0e20 / 600.0);
  for (auto _ : state) {
    LAW in = law;
    double lo = interval.XLO, hi = interval.XHI;
    opaque(in);
    opaque(lo);
    opaque(hi);
    Truncated t = TRNMOM(in, lo, hi);
    use(t);
  }
}

const bool registered = [] {
  benchmark::RegisterBenchmark("ZNORM", BM_ZNORM);
  benchmark::RegisterBenchmark("CNORM", BM_CNORM);
  benchmark::RegisterBenchmark("FITLAW/normal", BM_FITLAW, kNormalPoints, 0);
  benchmark::RegisterBenchmark("FITLAW/lognormal", BM_FITLAW, kLognormalPoints, 1);
  benchmark::RegisterBenchmark("FITLAW/mirrored", BM_FITLAW, kMirroredPoints, -1);
  benchmark::RegisterBenchmark("LAWQNT", BM_LAWQNT);
  benchmark::RegisterBenchmark("TRNMOM", BM_TRNMOM);
  return true;
}();

}  // namespace

}  // namespace endow::bench
