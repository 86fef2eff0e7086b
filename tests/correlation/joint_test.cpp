// The total under dependence against a direct simulation of the same regions: independent
// regions (correlation 0) drawn factor by factor and occurrence by occurrence, and fully
// dependent ones (correlation 1), whose total at each level is the sum of the regions'
// quantiles there.
#include "correlation/joint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "pearson/pearson.h"
#include "simulation/entered.h"
#include "simulation/simend.h"
#include "simulation/splitmix.h"

namespace endow {
namespace {

using testing::enter;
using testing::Entered;

struct Region {
  std::array<Entered, 4> f;
  double PO;
};

const Region kRegions[] = {
    {{enter(100, 250, 600, 1e20, true), enter(0.05, 0.1, 0.3, 1.0, true),
      enter(1e4, 5e4, 3e5, 1e20, true), enter(0.05, 0.12, 0.3, 100.0, true)}, 0.6},
    {{enter(50, 80, 150, 1e20, true), enter(0.1, 0.2, 0.3, 1.0, true),
      enter(2e4, 3e4, 6e4, 1e20, true), enter(0.1, 0.15, 0.25, 100.0, true)}, 0.3},
    {{enter(300, 400, 500, 1e20, true), enter(0.02, 0.05, 0.1, 1.0, true),
      enter(1e4, 2e4, 5e4, 1e20, true), enter(0.08, 0.1, 0.2, 100.0, true)}, 0.8},
};

std::array<SIMFAC, 4> factors(const Region& r) {
  return {r.f[0].f, r.f[1].f, r.f[2].f, r.f[3].f};
}

std::vector<RegionQuantiles> kept(std::uint64_t N) {
  std::vector<RegionQuantiles> out;
  const std::vector<std::uint64_t> ranks = QGRID(N);
  std::vector<double> P;
  for (const std::uint64_t r : ranks) P.push_back((static_cast<double>(r) - 0.5) / N);
  std::uint64_t seed = 11;
  for (const Region& r : kRegions) {
    std::vector<double> X(P.size());
    SIMEND(factors(r), N, seed++, P, X);
    out.push_back(region_quantiles(N, r.PO, X));
  }
  return out;
}

Correlations all_pairs(double r) {
  Correlations c{3, std::vector<double>(9, r)};
  for (std::size_t i = 0; i < 3; ++i) c.c[i * 3 + i] = 1.0;
  return c;
}

TEST(Qgrid, RanksCoverTheTailsAndTheEnds) {
  const std::vector<std::uint64_t> g = QGRID(1000000);
  EXPECT_EQ(g.front(), 1u);
  EXPECT_EQ(g.back(), 1000000u);
  EXPECT_TRUE(std::is_sorted(g.begin(), g.end()));
  // 2^-19 of a million trials is the rank 2; 2^-20 would hold less than one trial.
  EXPECT_NE(std::find(g.begin(), g.end(), 2u), g.end());
  EXPECT_NE(std::find(g.begin(), g.end(), 999999u), g.end());
  EXPECT_EQ(QGRID(1000).front(), 1u);
}

TEST(Jointt, IndependentRegionsMatchADirectSimulation) {
  constexpr std::uint64_t N = 400000;
  const std::vector<RegionQuantiles> q = kept(N);
  const JointTotal j = JOINTT(q, all_pairs(0.0), N, 5, pearson_levels());

  // Direct: every region from its own factors and its own occurrence, independently.
  std::vector<std::array<FactorDraw, 4>> draws;
  for (const Region& r : kRegions) {
    draws.push_back({FactorDraw(r.f[0].f), FactorDraw(r.f[1].f), FactorDraw(r.f[2].f),
                     FactorDraw(r.f[3].f)});
  }
  SplitMix64 gen{99};
  std::vector<double> total(N);
  double sum = 0, sum2 = 0;
  std::uint64_t zeros = 0;
  for (std::uint64_t t = 0; t < N; ++t) {
    double s = 0.0;
    for (std::size_t i = 0; i < 3; ++i) {
      double u = 0.01;
      for (std::size_t k = 0; k < 4; ++k) {
        u *= kRegions[i].f[k].f.SCALE * draws[i][k].draw(gen.uniform());
      }
      if (gen.uniform() < kRegions[i].PO) s += u;
    }
    total[t] = s;
    sum += s;
    sum2 += s * s;
    zeros += s == 0.0;
  }
  const double mean = sum / N, sd = std::sqrt(sum2 / N - mean * mean);
  const double p0 = (1 - 0.6) * (1 - 0.3) * (1 - 0.8);
  const double se0 = std::sqrt(p0 * (1 - p0) / N);
  EXPECT_NEAR(j.PZERO, p0, 3 * se0);
  EXPECT_NEAR(static_cast<double>(zeros) / N, p0, 3 * se0);
  EXPECT_NEAR(j.MEAN, mean, 3 * std::sqrt(2.0) * sd / std::sqrt(double(N)));

  // Each quantile of the joint total at its level of the direct sample's distribution.
  std::sort(total.begin(), total.end());
  const auto levels = pearson_levels();
  for (std::size_t l = 0; l < 19; ++l) {
    const double p = levels[l];
    const double below = static_cast<double>(std::upper_bound(total.begin(), total.end(), j.XPCT[l]) -
                                             total.begin()) / N;
    if (p <= p0) {
      EXPECT_EQ(j.XPCT[l], 0.0) << p;
      continue;
    }
    EXPECT_NEAR(below, p, 4 * std::sqrt(2 * p * (1 - p) / N)) << p;
  }
}

TEST(Jointt, TheSameTotalsOnAnyNumberOfThreads) {
  // More than one chunk of blocks and more than the selection holds at once, so that the
  // replayed passes and the order of the blocks both count.
  constexpr std::uint64_t N = 300000;
  const std::vector<RegionQuantiles> q = kept(20000);
  Correlations pairs = all_pairs(0.3);
  pairs.c[1] = pairs.c[3] = 0.8;
  const auto levels = pearson_levels();
  for (const Correlations& C : {all_pairs(0.3), pairs}) {
    const JointTotal one = JOINTT(q, C, N, 8, levels, 1, 65536);
    const JointTotal seven = JOINTT(q, C, N, 8, levels, 7, 65536);
    const JointTotal whole = JOINTT(q, C, N, 8, levels, 3);  // all held in one pass
    EXPECT_EQ(whole.XPCT, one.XPCT);
    EXPECT_EQ(one.XPCT, seven.XPCT);
    EXPECT_EQ(one.LOW, seven.LOW);
    EXPECT_EQ(one.HIGH, seven.HIGH);
    EXPECT_EQ(one.PZERO, seven.PZERO);
    EXPECT_EQ(one.MEAN, seven.MEAN);
    for (std::size_t l = 0; l < 19; ++l) {
      EXPECT_LE(one.LOW[l], one.XPCT[l]);
      EXPECT_GE(one.HIGH[l], one.XPCT[l]);
    }
  }
}

// The totals under dependence tell their progress as the region simulation does: from the
// calling thread only, growing, at a modest rate, over every pass, and 1 at the end; with it
// the totals are the same as without.
TEST(Jointt, ProgressFromTheCallingThreadOverAllPasses) {
  constexpr std::uint64_t N = 300000;
  const std::vector<RegionQuantiles> q = kept(20000);
  const auto levels = pearson_levels();
  Correlations pairs = all_pairs(0.3);
  pairs.c[1] = pairs.c[3] = 0.8;
  // 2^17 of the buffer: 2^16 totals held at once, fewer than N, so two passes; the whole
  // buffer holds all N in one.
  for (const std::size_t buffer : {std::size_t{1} << 17, RankSelect::kBuffer}) {
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<double> seen;
    bool other_thread = false;
    SimulationOptions o;
    o.threads = 1;  // chunks of 16 blocks of 4096 trials: 5 to a pass
    o.buffer = buffer;
    o.progress = [&](double f) {
      seen.push_back(f);
      other_thread |= std::this_thread::get_id() != caller;
    };
    const JointTotal with = JOINTT(q, pairs, N, 8, levels, o);
    const JointTotal without = JOINTT(q, pairs, N, 8, levels, 3, buffer / 2);
    EXPECT_EQ(with.XPCT, without.XPCT);
    EXPECT_EQ(with.MEAN, without.MEAN);
    ASSERT_FALSE(seen.empty());
    EXPECT_FALSE(other_thread);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << buffer;
    EXPECT_GT(seen.front(), 0.0);
    EXPECT_EQ(seen.back(), 1.0);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1.0), 1);
    EXPECT_LE(seen.size(), 201u) << "a modest rate";
    // Every chunk of every pass shows, the passes still to come reckoned in: the first pass
    // of several does not run up to the end.
    EXPECT_EQ(with.passes, buffer == RankSelect::kBuffer ? 1 : 2);
    EXPECT_GE(seen.size(), 4u * static_cast<std::size_t>(with.passes)) << buffer;
  }
}

// The options' overload is the same total on their threads, and a set stop flag ends it.
TEST(Jointt, TheOptionsGiveTheThreadsAndTheStop) {
  constexpr std::uint64_t N = 300000;
  const std::vector<RegionQuantiles> q = kept(20000);
  const auto levels = pearson_levels();
  std::atomic<int> stop{0};
  SimulationOptions o;
  o.threads = 3;
  o.stop = &stop;
  const JointTotal direct = JOINTT(q, all_pairs(0.3), N, 8, levels, 3);
  const JointTotal options = JOINTT(q, all_pairs(0.3), N, 8, levels, o);
  EXPECT_EQ(options.XPCT, direct.XPCT);
  EXPECT_EQ(options.MEAN, direct.MEAN);
  stop.store(SIGTERM);
  EXPECT_THROW(JOINTT(q, all_pairs(0.3), N, 8, levels, o), SimulationStopped);
}

TEST(Jointt, FullyDependentRegionsAddTheirQuantiles) {
  constexpr std::uint64_t N = 200000;
  const std::vector<RegionQuantiles> q = kept(N);
  const auto levels = pearson_levels();
  const JointTotal j = JOINTT(q, all_pairs(1.0), N, 5, levels);
  for (std::size_t l = 0; l < 19; ++l) {
    double sum = 0.0;
    for (const RegionQuantiles& r : q) sum += r.inverse(levels[l]);
    // The k-th smallest of the comonotone totals is the sum at the k-th smallest level
    // drawn, which lies within the binomial spread of the level.
    double lo = 0.0, hi = 0.0;
    const double w = 4 * std::sqrt(levels[l] * (1 - levels[l]) / N);
    for (const RegionQuantiles& r : q) {
      lo += r.inverse(levels[l] - w);
      hi += r.inverse(levels[l] + w);
    }
    EXPECT_GE(j.XPCT[l], lo) << levels[l] << " sum " << sum;
    EXPECT_LE(j.XPCT[l], hi) << levels[l] << " sum " << sum;
  }
  // Zero exactly when every region is: below the smallest 1 - PO.
  EXPECT_NEAR(j.PZERO, 0.2, 4 * std::sqrt(0.2 * 0.8 / N));
}

TEST(RegionQuantiles, TheGridResolvesTheQuantileFunction) {
  // The example region, a million trials: the quantile function interpolated on the grid
  // against the exact sample quantiles at levels off the grid.
  constexpr std::uint64_t N = 1000000;
  const auto r = testing::example(true);
  const std::array<SIMFAC, 4> f{r[0].f, r[1].f, r[2].f, r[3].f};
  std::vector<double> P;
  for (const std::uint64_t k : QGRID(N)) P.push_back((static_cast<double>(k) - 0.5) / N);
  std::vector<double> X(P.size());
  SIMEND(f, N, 1, P, X);
  const RegionQuantiles q = region_quantiles(N, 1.0, X);
  std::vector<double> L;
  for (int i = 1; i < 200; ++i) L.push_back(i / 200.0 + 0.0007);
  const std::vector<double> tails{1e-4, 3e-4, 1e-3, 0.999, 0.9997, 0.9999};
  L.insert(L.end(), tails.begin(), tails.end());
  std::vector<double> Y(L.size());
  SIMEND(f, N, 1, L, Y);
  for (std::size_t i = 0; i < L.size(); ++i) {
    const double bound = i + tails.size() < L.size() ? 0.003 : 0.012;
    EXPECT_NEAR(q.inverse(L[i]) / Y[i], 1.0, bound) << L[i];
  }
}

TEST(RegionQuantiles, InverseInterpolatesBetweenKeptLevels) {
  RegionQuantiles r;
  r.PO = 0.5;
  r.P = {0.1, 0.5, 0.9};
  r.X = {1.0, 2.0, 4.0};
  EXPECT_EQ(r.inverse(0.5), 0.0);        // no occurrence
  EXPECT_EQ(r.inverse(0.52), 1.0);       // below the first level: the smallest value
  EXPECT_DOUBLE_EQ(r.inverse(0.85), 3.0);  // level 0.7, half way from 2 to 4
  EXPECT_EQ(r.inverse(1.0), 4.0);
}

TEST(Fullz, ZeroWhereEveryRegionIsZero) {
  struct Case {
    std::string name;
    std::vector<RegionSample> regions;
    double p;
  };
  const Case cases[] = {
      {"the least likely to fail sets it", {{0.6, 5, 0, 0}, {0.3, 2, 0, 0}, {0.8, 1, 0, 0}}, 0.2},
      {"a region that always occurs", {{1.0, 5, 0, 0}, {0.3, 2, 0, 0}}, 0.0},
      // U = 0 in a tenth of the trials extends the zero levels to 0.4 + 0.06.
      {"U has an atom at 0", {{0.6, 5, 0.1, 0}, {0.2, 2, 0, 0}}, 0.46},
      // U below 0 in a fifth of the trials: 0 up to 0.4, negative to 0.52, then 0 to 0.58;
      // the other region is 0 up to 0.5.
      {"U can be negative", {{0.6, 5, 0.1, 0.2}, {0.5, 2, 0, 0}}, 0.4},
      {"no region", {}, 1.0},
  };
  for (const Case& c : cases) EXPECT_NEAR(FULLZ(c.regions), c.p, 1e-15) << c.name;
}

}  // namespace
}  // namespace endow
