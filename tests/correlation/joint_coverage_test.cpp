// The 95 % intervals of the totals under dependence hold: over 200 seeds of 10^5 trials of
// a three-region total, each with grids of its own, the intervals pooled over the 19 levels
// hold the percentile of a reference total of 10^8 trials (on grids of 2^21 trials from
// other seeds) in 93 to 97 % of the cases, independent and at a correlation of 0.5.
// Labelled long: it takes a while on few threads.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "correlation/joint.h"
#include "simulation/entered.h"

namespace endow {
namespace {

using testing::enter;

struct Region {
  std::array<SIMFAC, 4> f;
  double PO;
};

std::vector<Region> regions() {
  return {
      {{enter(100, 250, 600, 1e20, true).f, enter(0.05, 0.1, 0.3, 1.0, true).f,
        enter(1e4, 5e4, 3e5, 1e20, true).f, enter(0.05, 0.12, 0.3, 100.0, true).f}, 0.6},
      {{enter(50, 80, 150, 1e20, true).f, enter(0.1, 0.2, 0.3, 1.0, true).f,
        enter(2e4, 3e4, 6e4, 1e20, true).f, enter(0.1, 0.15, 0.25, 100.0, true).f}, 0.3},
      {{enter(300, 400, 500, 1e20, true).f, enter(0.02, 0.05, 0.1, 1.0, true).f,
        enter(1e4, 2e4, 5e4, 1e20, true).f, enter(0.08, 0.1, 0.2, 100.0, true).f}, 0.8},
  };
}

std::vector<RegionQuantiles> grids(std::uint64_t M, std::uint64_t seed) {
  SimulationOptions o;
  o.threads = 0;
  std::vector<RegionQuantiles> q;
  const std::vector<Region> r = regions();
  for (std::size_t i = 0; i < r.size(); ++i) q.push_back(region_grid(r[i].f, r[i].PO, M, grid_seed(seed, i), o));
  return q;
}

Correlations all_pairs(double r) {
  Correlations c{3, std::vector<double>(9, r)};
  for (std::size_t i = 0; i < 3; ++i) c.c[i * 3 + i] = 1.0;
  return c;
}

TEST(JointCoverage, IntervalsHoldTheReferencePercentiles) {
  constexpr std::uint64_t N = 100000, kReference = 100000000;
  constexpr int kSeeds = 200;
  for (const double R : {0.0, 0.5}) {
    const Correlations C = all_pairs(R);
    const JointTotal ref = JOINTT(grids(std::uint64_t{1} << 21, 777777), C, kReference, 424242, 0.0, 0);
    int held = 0, cases = 0, held_positive = 0, positive = 0;
    std::array<int, 19> by_level{};
    for (int seed = 1; seed <= kSeeds; ++seed) {
      const JointTotal t = JOINTT(grids(grid_trials(N), seed), C, N, seed, 0.0, 0);
      for (std::size_t j = 0; j < 19; ++j) {
        const bool in = t.LOW[j] <= ref.XPCT[j] && ref.XPCT[j] <= t.HIGH[j];
        held += in;
        by_level[j] += in;
        ++cases;
        if (ref.XPCT[j] != 0.0) {
          held_positive += in;
          ++positive;
        }
      }
    }
    const double coverage = static_cast<double>(held) / cases;
    std::printf("correlation %.1f: %d of %d intervals hold the reference (%.2f %%); %d of %d "
                "where it is not 0 (%.2f %%)\n  by level:",
                R, held, cases, 100.0 * coverage, held_positive, positive,
                100.0 * held_positive / positive);
    for (const int h : by_level) std::printf(" %d", h);
    std::printf("\n");
    EXPECT_GE(coverage, 0.93) << R;
    EXPECT_LE(coverage, 0.97) << R;
  }
}

}  // namespace
}  // namespace endow
