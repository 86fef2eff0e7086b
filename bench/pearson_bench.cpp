// Benchmarks of PEARPC and of its floor.
//
// The floor is the arithmetic that PEARPC cannot avoid as long as it tabulates the curve
// the way it does, on the same 151-point grid: 150 two-point Gauss-Legendre steps outward
// from the mode, each with three inner steps, i.e. the node abscissae, 900 evaluations of
// the Pearson ratio EN/ED (one division each), 450 exponentials, the products that carry
// the density along and the outer sums for the cumulative probability; all of it in the
// cheapest order (every exponent first, then every exponential, then the chain). The grid
// and the curve are laid out before timing. What the floor leaves out is what PEARPC /
// floor measures: the classification and coefficients of the curve, the grid itself, the
// normalisation, the 19 inverse interpolations and any overhead of the code.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "cases.h"
#include "pearson/glstep.h"
#include "pearson/pearcf.h"
#include "pearson/pearson.h"
#include "pearson/zgrid.h"

namespace endow::bench {

namespace {

constexpr int32_t kGrid = 151;
constexpr double kNode = 0.57735;                     // two-point node as tabulated
constexpr double kDensityStart = 0.4000000059604645;  // 0.4f
constexpr double kProbabilityStart = 0.5;

std::string trimmed(std::string_view name) {
  std::string s(name);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

void BM_PEARPC(benchmark::State& state, Moments4 m) {
  PearsonPercentiles out;
  PEARPC(m.XM, m.XV, m.X3, m.X4, out);
  if (out.IERR != 0) {
    state.SkipWithError("no Pearson curve for these moments");
    return;
  }
  state.SetLabel(trimmed(out.TYPNAM));
  for (auto _ : state) {
    Moments4 in = m;
    opaque(in);
    PEARPC(in.XM, in.XV, in.X3, in.X4, out);
    use(out);
    benchmark::ClobberMemory();
  }
}

// The grid and the sweeps of PEARPC for one set of moments, and the tabulation GLSTEP
// gives on them (for the check of the floor).
struct Sweeps {
  PearsonCurve curve;
  std::array<double, kGrid> ZG{};
  int32_t KM = 0;           // start index (0-based)
  std::vector<double> DG;   // density and cumulative probability at the end of each step,
  std::vector<double> PG;   // upward steps first, then downward
};

bool make_sweeps(const Moments4& m, Sweeps& s) {
  const PearsonFit fit = PEARCF(m.XV, m.X3, m.X4);
  if (fit.ITYPE <= 0 || !fit.CURVE) return false;
  s.curve = *fit.CURVE;
  int32_t NPT = kGrid;
  const double ZMODE = -fit.B1;
  ZGRID(fit.ZLO, ZMODE, fit.ZHI, s.ZG, NPT, fit.BETA1);
  if (NPT != kGrid) return false;
  int32_t KM = (NPT + 1) / 2;  // 1-based, as in PEARPC
  if (ZMODE <= fit.ZLO) KM = 1;
  if (ZMODE >= fit.ZHI) KM = NPT;
  s.KM = KM - 1;
  for (const int32_t dir : {1, -1}) {
    double D = kDensityStart, P = kProbabilityStart;
    for (int32_t i = s.KM + dir; i >= 0 && i < NPT; i += dir) {
      double DB = 0, PB = 0;
      GLSTEP(s.curve, s.ZG[i - dir], D, P, s.ZG[i], DB, PB, 2);
      s.DG.push_back(DB);
      s.PG.push_back(PB);
      D = DB;
      P = PB;
    }
  }
  return true;
}

inline double pearson_ratio(const PearsonCurve& c, double y) {
  return (y * c.CN1 + c.CN0) / ((y * c.CD2 + c.CD1) * y + c.CD0);
}

// Exponent of the inner step from u to v: -(two-point integral of EN/ED over [u, v]).
inline double exponent(const PearsonCurve& c, double u, double v) {
  const double hh = (v - u) * 0.5;
  const double mm = (v + u) * 0.5;
  return -((pearson_ratio(c, -kNode * hh + mm) + pearson_ratio(c, kNode * hh + mm)) * hh);
}

// The tabulation in its cheapest order: the three exponents of every step (the two outer
// nodes of the step, then the inner nodes of each of its three sub-intervals), all
// independent of one another; then the 450 exponentials, also independent; then the chain
// of densities and the outer sums, one sweep after the other from the start values.
// E holds 3 entries per step, H one.
void floor_tabulate(const std::array<double, kGrid>& ZG, int32_t KM, const PearsonCurve& c,
                    double* E, double* H, double* DG, double* PG) {
  std::size_t k = 0;
  for (const int32_t dir : {1, -1}) {
    for (int32_t i = KM + dir; i >= 0 && i < kGrid; i += dir, ++k) {
      const double ZA = ZG[i - dir];
      const double ZB = ZG[i];
      const double h = (ZB - ZA) * 0.5;
      const double m = (ZB + ZA) * 0.5;
      const double t1 = -kNode * h + m;
      const double t2 = kNode * h + m;
      H[k] = h;
      E[3 * k] = exponent(c, ZA, t1);
      E[3 * k + 1] = exponent(c, t1, t2);
      E[3 * k + 2] = exponent(c, t2, ZB);
    }
  }
  const std::size_t steps = k;
  for (std::size_t j = 0; j < 3 * steps; ++j) E[j] = std::exp(E[j]);
  k = 0;
  for (const std::size_t n : {static_cast<std::size_t>(kGrid - 1 - KM),
                              static_cast<std::size_t>(KM)}) {
    double d = kDensityStart;
    double p = kProbabilityStart;
    for (const std::size_t end = k + n; k < end; ++k) {
      const double d1 = E[3 * k] * d;
      const double d2 = E[3 * k + 1] * d1;
      p = (d2 + d1) * H[k] + p;
      d = E[3 * k + 2] * d2;
      DG[k] = d;
      PG[k] = p;
    }
  }
}

void BM_floor(benchmark::State& state, Moments4 m) {
  Sweeps s;
  if (!make_sweeps(m, s)) {
    state.SkipWithError("no Pearson curve for these moments");
    return;
  }
  const std::size_t steps = s.DG.size();
  std::vector<double> E(3 * steps), H(steps), DG(steps), PG(steps);
  // The floor must do the very arithmetic of the tabulation: its densities and
  // probabilities are those of GLSTEP, bit for bit.
  floor_tabulate(s.ZG, s.KM, s.curve, E.data(), H.data(), DG.data(), PG.data());
  if (steps != kGrid - 1 || DG != s.DG || PG != s.PG) {
    state.SkipWithError("the floor does not reproduce the tabulation of PEARPC");
    return;
  }
  state.SetLabel(std::to_string(6 * steps) + " ratios, " + std::to_string(3 * steps) +
                 " exponentials");
  for (auto _ : state) {
    PearsonCurve c = s.curve;
    opaque(c);
    benchmark::ClobberMemory();  // the grid counts as read afresh
    floor_tabulate(s.ZG, s.KM, c, E.data(), H.data(), DG.data(), PG.data());
    benchmark::ClobberMemory();  // and the results as used
  }
}

const bool registered = [] {
  benchmark::RegisterBenchmark("PEARPC/normal", BM_PEARPC, kNormalMoments);
  benchmark::RegisterBenchmark("PEARPC/type_VI", BM_PEARPC, kTypeVIMoments);
  benchmark::RegisterBenchmark("PEARPC/type_I", BM_PEARPC, kTypeIMoments);
  benchmark::RegisterBenchmark("floor/normal", BM_floor, kNormalMoments);
  benchmark::RegisterBenchmark("floor/type_VI", BM_floor, kTypeVIMoments);
  benchmark::RegisterBenchmark("floor/type_I", BM_floor, kTypeIMoments);
  return true;
}();

}  // namespace

}  // namespace endow::bench
