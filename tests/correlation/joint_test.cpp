// The total under dependence against a direct simulation of the same regions: independent
// regions (correlation 0) drawn factor by factor and occurrence by occurrence, fully
// dependent ones (correlation 1), whose total at each level is the sum of the regions'
// quantiles there, and the order statistics of the totals drawn one by one.
#include "correlation/joint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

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

// The regions' grids as the dialogue makes them for a total of N trials.
std::vector<RegionQuantiles> kept(std::uint64_t N, unsigned threads = 4) {
  std::vector<RegionQuantiles> out;
  SimulationOptions o;
  o.threads = threads;
  for (std::size_t i = 0; i < 3; ++i) {
    out.push_back(region_grid(factors(kRegions[i]), kRegions[i].PO, grid_trials(N),
                              grid_seed(11, i), o));
  }
  return out;
}

Correlations all_pairs(double r, std::size_t n = 3) {
  Correlations c{n, std::vector<double>(n * n, r)};
  for (std::size_t i = 0; i < n; ++i) c.c[i * n + i] = 1.0;
  return c;
}

Correlations by_pairs() {
  Correlations pairs = all_pairs(0.3);
  pairs.c[1] = pairs.c[3] = 0.8;
  pairs.c[5] = pairs.c[7] = -0.2;
  return pairs;
}

double decimal(int j) { return j / 20.0; }

TEST(GridTrials, EightTimesTheTotalWithinItsBounds) {
  EXPECT_EQ(grid_trials(1), std::uint64_t{1} << 20);
  EXPECT_EQ(grid_trials(100000), std::uint64_t{1} << 20);
  EXPECT_EQ(grid_trials(200000), std::uint64_t{1} << 21);
  EXPECT_EQ(grid_trials(4000000000u), std::uint64_t{1} << 21);
  EXPECT_NE(grid_seed(5, 0), grid_seed(5, 1));
  EXPECT_NE(grid_seed(5, 0), grid_seed(6, 0));
}

TEST(Jointt, IndependentRegionsMatchADirectSimulation) {
  constexpr std::uint64_t N = 400000;
  const std::vector<RegionQuantiles> q = kept(N);
  const JointTotal j = JOINTT(q, all_pairs(0.0), N, 5, 0.0, 4);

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
  EXPECT_NEAR(j.SD / sd, 1.0, 0.03);

  // Each quantile of the joint total at its level of the direct sample's distribution.
  std::sort(total.begin(), total.end());
  for (int l = 1; l <= 19; ++l) {
    const double p = decimal(l);
    const double x = j.XPCT[static_cast<std::size_t>(l - 1)];
    const double below = static_cast<double>(std::upper_bound(total.begin(), total.end(), x) -
                                             total.begin()) / N;
    if (p <= p0) {
      EXPECT_EQ(x, 0.0) << p;
      continue;
    }
    EXPECT_NEAR(below, p, 4 * std::sqrt(2 * p * (1 - p) / N)) << p;
  }
}

// Every figure of JOINTT against the totals of the same trials drawn one block at a time,
// sorted: the quantiles at the ranks ceil(N j / 20) in integers, 0 wherever the zeros reach
// the rank, the intervals' ranks from the grids' error, and the fractions counted.
TEST(Jointt, TheOrderStatisticsOfTheTotalsAtIntegerRanks) {
  const std::vector<RegionQuantiles> q = kept(20000);
  for (const std::uint64_t N : {std::uint64_t{20000}, std::uint64_t{70001}}) {
    for (const Correlations& C : {all_pairs(0.5), by_pairs()}) {
      const double given = 9000.0;
      const JointTotal j = JOINTT(q, C, N, 8, given, 3);
      const JointDraw draw(q, C);
      std::vector<double> t(N);
      for (std::uint64_t b = 0; b < N; b += JointDraw::kBlock) {
        draw.totals(8, b, static_cast<std::size_t>(std::min<std::uint64_t>(JointDraw::kBlock, N - b)),
                    t.data() + b);
      }
      const auto zeros = static_cast<std::uint64_t>(std::count(t.begin(), t.end(), 0.0));
      const auto above = std::count_if(t.begin(), t.end(), [&](double x) { return x > given; });
      double sum = 0.0;
      for (const double x : t) sum += x;
      double ss = 0.0;
      for (const double x : t) ss += (x - sum / N) * (x - sum / N);
      std::sort(t.begin(), t.end());
      EXPECT_EQ(j.PZERO, static_cast<double>(zeros) / N);
      EXPECT_EQ(j.ABOVE, static_cast<double>(above) / N);
      EXPECT_NEAR(j.MEAN, sum / N, 1e-9 * std::fabs(sum / N));
      EXPECT_NEAR(j.SD, std::sqrt(ss / (N - 1)), 1e-9 * j.SD);
      EXPECT_EQ(j.passes, 1);
      for (int l = 1; l <= 19; ++l) {
        const auto i = static_cast<std::size_t>(l - 1);
        const std::uint64_t k = (N * l + 19) / 20;
        EXPECT_GE(static_cast<double>(k), N * decimal(l));
        EXPECT_LT(static_cast<double>(k) - 1, N * decimal(l));
        EXPECT_EQ(j.XPCT[i], t[k - 1]) << N << " level " << l;
        if (zeros >= k) {
          EXPECT_EQ(j.XPCT[i], 0.0);
        }
        // The interval: 1.96 standard deviations of the level, the trials' and the grids'.
        const double s = 1.96 * std::sqrt(N * decimal(l) * (1 - decimal(l)) + double(N) * N * j.GRIDV[i]);
        const auto lo = static_cast<std::uint64_t>(std::max(1.0, std::floor(N * decimal(l) - s)));
        const auto hi = static_cast<std::uint64_t>(std::min(double(N), std::ceil(N * decimal(l) + s)));
        EXPECT_EQ(j.LOW[i], t[lo - 1]) << l;
        EXPECT_EQ(j.HIGH[i], t[hi - 1]) << l;
        EXPECT_GE(j.GRIDV[i], 0.0);
      }
    }
  }
}

// A rank of 1 / 20 of the trials with exactly as many zeros: the quantile there is 0.
TEST(Jointt, ZeroWhereTheZerosReachTheLevel) {
  EXPECT_EQ(joint_rank(20, 1), 1u);
  EXPECT_EQ(joint_rank(100000, 1), 5000u);
  EXPECT_EQ(joint_rank(100001, 1), 5001u);
  EXPECT_EQ(joint_rank(100000, 19), 95000u);
  EXPECT_EQ(joint_rank(4294967295u, 19), 4080218931u);
  EXPECT_EQ(joint_rank(4294967295u, 20), 4294967295u);
}

TEST(Jointt, TheSameTotalsOnAnyNumberOfThreads) {
  // More trials than one round of the one pass, and a buffer too small for it, so that the
  // replayed passes and the order of the blocks both count.
  constexpr std::uint64_t N = 300000;
  const std::vector<RegionQuantiles> q = kept(20000);
  for (const Correlations& C : {all_pairs(0.3), by_pairs()}) {
    const JointTotal one = JOINTT(q, C, N, 8, 1e4, 1);
    EXPECT_EQ(one.passes, 1);
    for (const unsigned threads : {3u, 8u}) {
      for (const std::size_t buffer : {RankSelect::kBuffer / 2, std::size_t{65536}}) {
        const JointTotal other = JOINTT(q, C, N, 8, 1e4, threads, buffer);
        EXPECT_EQ(one.XPCT, other.XPCT);
        EXPECT_EQ(one.LOW, other.LOW);
        EXPECT_EQ(one.HIGH, other.HIGH);
        EXPECT_EQ(one.GRIDV, other.GRIDV);
        EXPECT_EQ(one.PZERO, other.PZERO);
        EXPECT_EQ(one.MEAN, other.MEAN);
        EXPECT_EQ(one.SD, other.SD);
        EXPECT_EQ(one.ABOVE, other.ABOVE);
      }
    }
    for (std::size_t l = 0; l < 19; ++l) {
      EXPECT_LE(one.LOW[l], one.XPCT[l]);
      EXPECT_GE(one.HIGH[l], one.XPCT[l]);
    }
  }
  // The grids too.
  const std::vector<RegionQuantiles> a = kept(20000, 1), b = kept(20000, 8);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(a[i].body, b[i].body);
    EXPECT_EQ(a[i].high_x, b[i].high_x);
  }
}

// One pass over the trials, whatever their number: the one pass keeps its windows within
// half the buffer.
TEST(Jointt, OnePassAtAnyNumberOfTrials) {
  const std::vector<RegionQuantiles> q = kept(20000);
  for (const std::uint64_t N : {std::uint64_t{1000}, std::uint64_t{65536}, std::uint64_t{3000000}}) {
    SimulationOptions o;
    o.threads = 8;
    EXPECT_EQ(JOINTT(q, by_pairs(), N, 2, 0.0, o).passes, 1) << N;
  }
}

// The totals under dependence tell their progress as the region simulation does: from the
// calling thread only, growing, at a modest rate, and 1 at the end; with it the totals are
// the same as without.
TEST(Jointt, ProgressFromTheCallingThread) {
  constexpr std::uint64_t N = 300000;
  const std::vector<RegionQuantiles> q = kept(20000);
  const std::thread::id caller = std::this_thread::get_id();
  std::vector<double> seen;
  bool other_thread = false;
  SimulationOptions o;
  o.threads = 3;
  o.progress = [&](double f) {
    seen.push_back(f);
    other_thread |= std::this_thread::get_id() != caller;
  };
  const JointTotal with = JOINTT(q, by_pairs(), N, 8, 0.0, o);
  const JointTotal without = JOINTT(q, by_pairs(), N, 8, 0.0, 1);
  EXPECT_EQ(with.XPCT, without.XPCT);
  EXPECT_EQ(with.MEAN, without.MEAN);
  ASSERT_FALSE(seen.empty());
  EXPECT_FALSE(other_thread);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_GT(seen.front(), 0.0);
  EXPECT_EQ(seen.back(), 1.0);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 1.0), 1);
  EXPECT_LE(seen.size(), 201u) << "a modest rate";
  EXPECT_GE(seen.size(), 10u);
}

// The options' overload is the same total on their threads, and a set stop flag ends it.
TEST(Jointt, TheOptionsGiveTheThreadsAndTheStop) {
  constexpr std::uint64_t N = 300000;
  const std::vector<RegionQuantiles> q = kept(20000);
  std::atomic<int> stop{0};
  SimulationOptions o;
  o.threads = 3;
  o.stop = &stop;
  const JointTotal direct = JOINTT(q, all_pairs(0.3), N, 8, 0.0, 3);
  const JointTotal options = JOINTT(q, all_pairs(0.3), N, 8, 0.0, o);
  EXPECT_EQ(options.XPCT, direct.XPCT);
  EXPECT_EQ(options.MEAN, direct.MEAN);
  stop.store(SIGTERM);
  EXPECT_THROW(JOINTT(q, all_pairs(0.3), N, 8, 0.0, o), SimulationStopped);
}

TEST(Jointt, FullyDependentRegionsAddTheirQuantiles) {
  constexpr std::uint64_t N = 200000;
  const std::vector<RegionQuantiles> q = kept(N);
  const JointTotal j = JOINTT(q, all_pairs(1.0), N, 5, 0.0, 4);
  for (int l = 1; l <= 19; ++l) {
    const double p = decimal(l);
    const double x = j.XPCT[static_cast<std::size_t>(l - 1)];
    // The k-th smallest of the comonotone totals is the sum at the k-th smallest level
    // drawn, which lies within the binomial spread of the level.
    double lo = 0.0, hi = 0.0;
    const double w = 4 * std::sqrt(p * (1 - p) / N);
    for (const RegionQuantiles& r : q) {
      lo += r.inverse(p - w);
      hi += r.inverse(p + w);
    }
    EXPECT_GE(x, lo) << p;
    EXPECT_LE(x, hi) << p;
    // The grids' error: region i moves its level of E by PO_i B_i(u_i) / sqrt(M_i), and the
    // comonotone total's level moves by those weighted by the regions' slopes there.
    // (At 0.70 the region of PO 0.3 begins: the pilot's window straddles the kink.)
    if (l < 9 || l == 14) continue;
    double slopes = 0.0, v = 0.0;
    std::vector<double> slope;
    for (const RegionQuantiles& r : q) {
      const double u = r.u_level(p);
      slope.push_back(u < 0.0 ? 0.0 : (r.u_quantile(u + 0.01) - r.u_quantile(u - 0.01)) / 0.02 / r.PO);
      slopes += slope.back();
    }
    for (std::size_t i = 0; i < q.size(); ++i) {
      const double u = q[i].u_level(p);
      if (u < 0.0) continue;
      const double w = slope[i] / slopes * q[i].PO;
      v += w * w * u * (1 - u) / static_cast<double>(q[i].M);
    }
    EXPECT_NEAR(j.GRIDV[static_cast<std::size_t>(l - 1)] / v, 1.0, 0.25) << p;
  }
  // Zero exactly when every region is: below the smallest 1 - PO.
  EXPECT_NEAR(j.PZERO, 0.2, 4 * std::sqrt(0.2 * 0.8 / N));
}

// The grids' error of one region alone, fully dependent on itself: U's level moves by a
// Brownian bridge over M, p (1 - p) / M where it occurs.
TEST(Jointt, TheGridsErrorOfOneRegion) {
  const std::vector<RegionQuantiles> q = kept(20000);
  std::vector<RegionQuantiles> one{q[2]};  // PO 0.8
  const JointTotal j = JOINTT(one, all_pairs(1.0, 1), 20000, 5, 0.0, 4);
  const double M = static_cast<double>(one[0].M);
  for (int l = 6; l <= 18; ++l) {
    // E's level q is U's (q - 0.2) / 0.8; U's level error in E's levels is 0.8 times it.
    const double u = (decimal(l) - 0.2) / 0.8;
    const double want = 0.64 * u * (1 - u) / M;
    EXPECT_NEAR(j.GRIDV[static_cast<std::size_t>(l - 1)] / want, 1.0, 0.2) << l;
  }
  for (int l = 1; l <= 3; ++l) EXPECT_EQ(j.GRIDV[static_cast<std::size_t>(l - 1)], 0.0) << l;
}

TEST(RegionQuantiles, TheGridResolvesTheQuantileFunction) {
  // The example region, 2^20 trials: the quantile function on the grid against the exact
  // sample quantiles of the same trials at levels off the grid.
  constexpr std::uint64_t M = std::uint64_t{1} << 20;
  const auto r = testing::example(true);
  const std::array<SIMFAC, 4> f{r[0].f, r[1].f, r[2].f, r[3].f};
  SimulationOptions o;
  o.threads = 4;
  const RegionQuantiles q = region_grid(f, 1.0, M, 1, o);
  std::vector<double> L;
  for (int i = 1; i < 200; ++i) L.push_back(i / 200.0 + 0.0007);
  const std::vector<double> tails{1e-4, 3e-4, 1e-3, 0.999, 0.9997, 0.9999};
  L.insert(L.end(), tails.begin(), tails.end());
  std::vector<double> Y(L.size());
  SIMEND(f, M, 1, L, Y);
  for (std::size_t i = 0; i < L.size(); ++i) {
    const double bound = i + tails.size() < L.size() ? 0.003 : 0.012;
    EXPECT_NEAR(q.inverse(L[i]) / Y[i], 1.0, bound) << L[i];
  }
  EXPECT_EQ(q.u_quantile(0.0), q.low_x.front());
  EXPECT_EQ(q.u_quantile(1.0), q.high_x.back());
}

// E's quantile function against its definition: F_E(x) = PO F_U(x) below 0 and
// (1 - PO) + PO F_U(x) from 0 on, F_U the grid's sample; at every level q the quantile x
// has F_E(x-) <= q <= F_E(x) within a trial. U below 0 in a fraction a of the trials, 0 in
// z of them.
TEST(RegionQuantiles, TheUnconditionalQuantileWithUBelowZero) {
  struct Case {
    const char* name;
    double PO, a, z;
  };
  const Case cases[] = {
      {"U positive, deposit certain", 1.0, 0.0, 0.0},
      {"U positive", 0.3, 0.0, 0.0},
      {"an atom at 0", 0.6, 0.0, 0.1},
      {"a negative tail", 0.3, 0.2, 0.0},
      {"a negative tail, certain", 1.0, 0.2, 0.0},
      {"both", 0.5, 0.25, 0.1},
      {"no deposit", 0.0, 0.2, 0.0},
  };
  constexpr std::size_t M = 4 * kCells;
  for (const Case& c : cases) {
    // U: a share a evenly from -100 to -1, z at 0, the rest from 1 to 1000.
    std::vector<double> U(M);
    const auto neg = static_cast<std::size_t>(c.a * M), zero = static_cast<std::size_t>(c.z * M);
    for (std::size_t i = 0; i < M; ++i) {
      if (i < neg) U[i] = -100.0 + 99.0 * static_cast<double>(i) / static_cast<double>(neg);
      else if (i < neg + zero) U[i] = 0.0;
      else U[i] = 1.0 + 999.0 * static_cast<double>(i - neg - zero) / static_cast<double>(M - neg - zero);
    }
    const RegionQuantiles q = region_quantiles(c.PO, U);
    EXPECT_EQ(q.NEG, static_cast<double>(neg) / M) << c.name;
    const auto FE = [&](double x, bool strict) {
      const auto k = strict ? std::lower_bound(U.begin(), U.end(), x) : std::upper_bound(U.begin(), U.end(), x);
      const double FU = static_cast<double>(k - U.begin()) / M;
      return (x > 0.0 || (x == 0.0 && !strict) ? 1.0 - c.PO : 0.0) + c.PO * FU;
    };
    for (int l = 1; l < 100; ++l) {
      const double p = l / 100.0;
      const double x = q.inverse(p);
      EXPECT_LE(FE(x, true), p + 1.0 / M) << c.name << " at " << p << ": " << x;
      EXPECT_GE(FE(x, false), p - 1.0 / M) << c.name << " at " << p << ": " << x;
    }
  }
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
      // U below 0 in a fifth of the trials: negative up to 0.12, then 0 up to 0.4 + 0.18;
      // the other region is 0 up to 0.5.
      {"U can be negative", {{0.6, 5, 0.1, 0.2}, {0.5, 2, 0, 0}}, 0.38},
      {"U can be negative, alone", {{0.6, 5, 0.1, 0.2}}, 0.46},
      {"a negative region that always occurs", {{1.0, 5, 0, 0.3}, {0.3, 2, 0, 0}}, 0.0},
      {"no region", {}, 1.0},
  };
  for (const Case& c : cases) EXPECT_NEAR(FULLZ(c.regions), c.p, 1e-15) << c.name;
}

}  // namespace
}  // namespace endow
