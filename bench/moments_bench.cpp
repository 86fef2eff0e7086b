// Benchmark of the endowment moments of a region from its factor moments.
#include <benchmark/benchmark.h>

#include <array>

#include "cases.h"
#include "laws/fit.h"
#include "laws/law_moments.h"
#include "laws/normal.h"
#include "moments/endowment.h"

namespace endow::bench {

namespace {

// The factors of the scripted region: each with the moments of the lognormal case (scaled
// to its largest point) and that point as its scale.
void BM_ENDMOM(benchmark::State& state) {
  const LAW law = FITLAW(kLognormalPoints.X1, kLognormalPoints.MODE, kLognormalPoints.X2,
                         ZNORM(0.05), ZNORM(0.95));
  const MOMENTS m = LAWMOM(law);
  const std::array<MOMENTS, 4> NMOM{m, m, m, m};
  const std::array<double, 4> SCALE{600.0, 0.12, 6000.0, 0.3};
  const double PO = 0.31;
  for (auto _ : state) {
    std::array<MOMENTS, 4> nmom = NMOM;
    std::array<double, 4> scale = SCALE;
    double po = PO;
    opaque(nmom);
    opaque(scale);
    opaque(po);
    EndowmentMoments e = ENDMOM(nmom, scale, po);
    use(e);
  }
}

const bool registered = [] {
  benchmark::RegisterBenchmark("ENDMOM", BM_ENDMOM);
  return true;
}();

}  // namespace

}  // namespace endow::bench
