// Inputs shared by the benchmarks and the names under which their times are looked up for
// the ratios printed at the end of a run.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "laws/fit.h"
#include "laws/law_moments.h"
#include "laws/normal.h"
#include "simulation/draw.h"

namespace endow::bench {

// An input the optimiser must treat as read at run time: its address escapes into an asm
// statement that clobbers memory, so x is stored before it and read back after it.
// (DoNotOptimize(x) on a modifiable value of at most 8 bytes is not used for this: with
// GCC 12 its "+m,r" constraint may drop the store of x, and the kernel then runs on
// whatever the stack held.)
template <class T>
inline void opaque(T& x) {
  benchmark::DoNotOptimize(&x);
}

// A result the optimiser must compute.
template <class T>
inline void use(const T& x) {
  benchmark::DoNotOptimize(x);
}

// Two runs taken in turn within every iteration, each first in every other one, so that
// both times come from the same state of a machine shared with other work: run(second)
// runs the first (false) or the second (true) and says whether it ended as it should;
// `before`, when given, runs before each of them, outside the time. The seconds of each are
// added up into `seconds`, and `each`, when given, has the two of every iteration; false
// when a run failed (the benchmark is then skipped with `failure`).
inline bool side_by_side(benchmark::State& state, bool& second_first, double (&seconds)[2],
                  const std::function<bool(bool)>& run, const char* failure,
                  const std::function<void()>& before = {},
                  const std::function<void(const double (&)[2])>& each = {}) {
  for (auto _ : state) {
    double pair[2] = {0.0, 0.0};
    for (const bool second : {second_first, !second_first}) {
      if (before) before();  // untimed
      const auto start = std::chrono::steady_clock::now();
      const bool ok = run(second);
      pair[second ? 1 : 0] =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      seconds[second ? 1 : 0] += pair[second ? 1 : 0];
      if (!ok) {
        state.SkipWithError(failure);
        return false;
      }
    }
    if (each) each(pair);
    second_first = !second_first;
  }
  return true;
}

// The median of some values (the mean of the middle two of an even count); 0 for none.
inline double median_of(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const std::size_t h = v.size() / 2;
  return v.size() % 2 != 0 ? v[h] : (v[h - 1] + v[h]) / 2.0;
}

// Three points of a factor, divided by their largest magnitude as the factor entry does.
// The lognormal case has the shape of every factor of the scripted region (100, 250, 600);
// the mirrored case is its mirror image (the mode near the upper point).
struct Points {
  double X1, MODE, X2;
};
inline constexpr Points kNormalPoints{100.0 / 600.0, 350.0 / 600.0, 600.0 / 600.0};
inline constexpr Points kLognormalPoints{100.0 / 600.0, 250.0 / 600.0, 600.0 / 600.0};
inline constexpr Points kMirroredPoints{100.0 / 600.0, 450.0 / 600.0, 600.0 / 600.0};

// Mean and second to fourth central moments handed to PEARPC.
struct Moments4 {
  double XM, XV, X3, X4;
};
// Normal law with mean 100 and SD 5.
inline constexpr Moments4 kNormalMoments{100.0, 25.0, 0.0, 1875.0};
// Lognormal law with mean 1 and coefficient of variation 2 (V = 4): skewness 14,
// kurtosis 947; a type VI curve whose mode lies below its support.
inline constexpr Moments4 kTypeVIMoments{1.0, 4.0, 112.0, 15152.0};
// Beta(2, 3): mean 0.4, variance 0.04, skewness 2/7, kurtosis 33/14; a type I curve.
inline constexpr Moments4 kTypeIMoments{0.4, 0.04, 0.04 * 0.2 * (2.0 / 7.0),
                                        0.04 * 0.04 * (33.0 / 14.0)};

// Region `index` (from 1) of the scripted session; bench/session.py writes the same lines.
// A name (task R) unless `named` is false, the five factors with a tonnage without size
// classes, the tonnage again from three size classes (three class fits and the refit of
// their sum), and the report. From region to region every factor is scaled by its own
// cycle of multipliers: the values and the report change, the shape of each factor (and so
// the work of its fit) stays that of the lognormal case above.
inline std::string region_lines(int index, bool named = true) {
  const auto n = [](int m) { return std::to_string(m); };
  const int i = index - 1;
  const int a = 10 + i % 41, f = 10 + i % 37, t = 10 + i % 31;
  const int c = 10 + i % 29, g = 10 + i % 23, p = 8 + i % 9;
  std::string s = named ? "R\nREGION " + n(index) + "\n" : "";
  s += "A\n" + n(100 * a) + " " + n(250 * a) + " " + n(600 * a) + "\n";
  s += "F\n" + n(2 * f) + "E-3 " + n(5 * f) + "E-3 " + n(12 * f) + "E-3\n";
  s += "T\n0\n" + n(100 * t) + " " + n(250 * t) + " " + n(600 * t) + "\n";
  s += "G\n" + n(50 * g) + "E-4 " + n(125 * g) + "E-4 " + n(300 * g) + "E-4\n";
  s += "P\n" + n(10 * p) + "E-3 " + n(25 * p) + "E-3 " + n(60 * p) + "E-3\n";
  s += "T\n3\n";
  for (const auto& [lo, hi] : {std::pair{1, 4}, std::pair{4, 9}, std::pair{9, 16}}) {
    s += n(lo) + " " + n(hi) + "\n" + n(10 * c) + " " + n(25 * c) + " " + n(60 * c) + "\n";
  }
  return s + "U\n";
}

// A factor as factor entry leaves it: the points divided by their largest magnitude, the
// law fitted to them, a lognormal law truncated from 0 (or its threshold) to the larger of
// its 99.5 % point and the upper point, at most the ceiling.
inline SIMFAC entered(double x1, double mode, double x2, double ceiling) {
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

}  // namespace endow::bench
