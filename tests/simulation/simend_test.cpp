// Statistical checks of the simulated endowment with fixed seeds: sample moments against
// the exact moments of the same model, sample quantiles against the exact quantiles of a
// single random factor within their binomial bounds, and the unconditional mapping.
#include "simulation/simend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <csignal>
#include <cmath>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "entered.h"
#include "exact_law.h"
#include "laws/cdf.h"
#include "laws/fit.h"
#include "laws/law_moments.h"
#include "laws/normal.h"
#include "moments/endowment.h"
#include "support/levels.h"

namespace endow {
namespace {

using testing::binomial_bound;
using testing::constant;
using testing::Entered;
using testing::enter;
using testing::example;
using testing::binomial_center;
using testing::factor_cdf;

TEST(Simend, SampleMomentsMatchTheExactMoments) {
  constexpr std::uint64_t N = 1000000;
  const std::array<double, 1> p{0.5};
  std::array<double, 1> x{};
  double mean_on = 0, mean_off = 0, se_mean = 0;
  for (const bool truncate : {false, true}) {
    const auto r = example(truncate);
    const EndowmentMoments m =
        ENDMOM({r[0].NMOM, r[1].NMOM, r[2].NMOM, r[3].NMOM},
               {r[0].f.SCALE, r[1].f.SCALE, r[2].f.SCALE, r[3].f.SCALE}, 1.0);
    const SimulatedEndowment s = SIMEND({r[0].f, r[1].f, r[2].f, r[3].f}, N, 20261222, p, x);
    // Standard errors of the sample mean and variance from the exact moments.
    const double se_m = std::sqrt(m.UMOM.VAR / N);
    const double se_v = std::sqrt((m.UMOM.MU4 - m.UMOM.VAR * m.UMOM.VAR) / N);
    const std::string label = truncate ? "truncated" : "untruncated";
    EXPECT_NEAR(s.MEAN, m.UMOM.MEAN, 5 * se_m) << label;
    EXPECT_NEAR(s.VAR, m.UMOM.VAR, 5 * se_v) << label;
    (truncate ? mean_on : mean_off) = m.UMOM.MEAN;
    se_mean = std::fmax(se_mean, se_m);
  }
  // The check tells the two models apart.
  EXPECT_GT(std::fabs(mean_on - mean_off), 20 * se_mean);
}

TEST(Simend, OneRandomFactorGivesItsExactQuantiles) {
  constexpr std::uint64_t N = 200000;
  struct Case {
    std::string name;
    int slot;  // which of A, F, T, G is random
    Entered random;
  };
  const Case cases[] = {
      {"lognormal area", 0, enter(100, 250, 600, 1e20, false)},
      {"truncated lognormal tonnage", 2, enter(1e4, 5e4, 3e5, 1e20, true)},
      {"reflected fraction cut at 1", 1, enter(0.2, 0.9, 1.0, 1.0, true)},
      {"reflected fraction", 1, enter(0.2, 0.9, 1.0, 1.0, false)},
      {"normal grade", 3, enter(0.1, 0.2, 0.3, 100.0, true)},
  };
  const std::array<double, 4> constants = {250.0, 0.1, 5e4, 0.12};
  const std::array<double, 19> P = testing::table_levels();
  for (const Case& c : cases) {
    ASSERT_EQ(c.random.f.law.LTYPE, c.name.find("reflected") != std::string::npos ? -1
                                    : c.name.find("normal grade") != std::string::npos ? 0 : 1);
    std::array<SIMFAC, 4> fs;
    double others = 0.01;
    for (int k = 0; k < 4; ++k) {
      fs[k] = k == c.slot ? c.random.f : constant(constants[k]);
      if (k != c.slot) others *= constants[k];
    }
    std::array<double, 19> x{};
    SIMEND(fs, N, 7, P, x);
    for (std::size_t j = 0; j < 19; ++j) {
      const double y = x[j] / (others * c.random.f.SCALE);
      EXPECT_NEAR(factor_cdf(c.random.f, y), binomial_center(P[j], N), binomial_bound(P[j], N))
          << c.name << " at level " << P[j];
      if (j > 0) {
        EXPECT_LE(x[j - 1], x[j]) << c.name;
      }
    }
  }
}

TEST(Simpct, UnconditionalQuantilesFollowTheMixture) {
  constexpr std::uint64_t N = 200000;
  const Entered area = enter(100, 250, 600, 1e20, true);
  const std::array<SIMFAC, 4> fs = {area.f, constant(0.1), constant(5e4), constant(0.12)};
  const double others = 0.01 * 0.1 * 5e4 * 0.12;

  // The levels j / 20 at or below 1 - PO: j <= 8 for PO = 0.6, j <= 15 for PO = 0.25.
  for (const auto& [PO, zero_up_to] : {std::pair{0.6, 8}, std::pair{0.25, 15}}) {
    const SimulatedPercentiles s = SIMPCT(fs, PO, kTwentieths, N, 11);
    for (std::size_t j = 0; j < 19; ++j) {
      const double q = static_cast<double>(j + 1) / 20.0;
      if (static_cast<int>(j) + 1 <= zero_up_to) {
        EXPECT_EQ(s.EPCT[j], 0.0) << "PO " << PO << " level " << q;
        continue;
      }
      EXPECT_GT(s.EPCT[j], 0.0) << "PO " << PO << " level " << q;
      // E <= x with probability (1 - PO) + PO F(x) for x >= 0.
      const double y = s.EPCT[j] / (others * area.f.SCALE);
      const double below = (1.0 - PO) + PO * factor_cdf(area.f, y);
      const double pu = (q - (1.0 - PO)) / PO;
      EXPECT_NEAR(below, (1.0 - PO) + PO * binomial_center(pu, N), PO * binomial_bound(pu, N))
          << "PO " << PO << " level " << q;
    }
  }
  // PO = 1: the unconditional quantiles are the conditional ones; PO = 0: all zero.
  const SimulatedPercentiles one = SIMPCT(fs, 1.0, kTwentieths, 20000, 3);
  const SimulatedPercentiles none = SIMPCT(fs, 0.0, kTwentieths, 20000, 3);
  for (std::size_t j = 0; j < 19; ++j) {
    EXPECT_EQ(one.EPCT[j], one.XPCT[j]);
    EXPECT_EQ(none.EPCT[j], 0.0);
    EXPECT_EQ(none.XPCT[j], one.XPCT[j]);
  }
}

// The quantiles do not depend on how many passes over the trials they took, and a seed
// always gives the same trials.
TEST(Simend, SameTrialsWhateverTheBuffer) {
  const auto r = example(true);
  const std::array<SIMFAC, 4> fs = {r[0].f, r[1].f, r[2].f, r[3].f};
  const std::array<double, 19> P = testing::table_levels();
  std::array<double, 19> whole{}, passes{}, again{}, other{};
  const SimulatedEndowment a = SIMEND(fs, 60000, 5, P, whole);
  const SimulatedEndowment b = SIMEND(fs, 60000, 5, P, passes, 1000);
  SIMEND(fs, 60000, 5, P, again);
  SIMEND(fs, 60000, 6, P, other);
  EXPECT_EQ(a.passes, 1);
  EXPECT_GT(b.passes, 1);
  EXPECT_EQ(a.MEAN, b.MEAN);
  int differ = 0;
  for (std::size_t j = 0; j < 19; ++j) {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(whole[j]), std::bit_cast<std::uint64_t>(passes[j]));
    EXPECT_EQ(whole[j], again[j]);
    differ += whole[j] != other[j];
  }
  EXPECT_EQ(differ, 19) << "another seed draws other trials";
}

std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

// The same values for any number of threads, for the one pass through windows (N spans
// several rounds and ends in a part block) and for the replayed passes that find the ranks
// whose windows are too narrow to hold them or too many to keep.
TEST(Simend, SameValuesForAnyThreadsAndAnyWayOfFindingThem) {
  const auto r = example(true);
  const std::array<SIMFAC, 4> fs = {r[0].f, r[1].f, r[2].f, r[3].f};
  const std::array<double, 19> P = testing::table_levels();
  constexpr std::uint64_t N = 300007;
  struct Way {
    std::string name;
    unsigned threads;
    double spread;
    std::size_t buffer;
    bool replayed;  // whether some rank needs the passes of RankSelect
  };
  const Way ways[] = {
      {"one thread", 1, 5.0, RankSelect::kBuffer, false},
      {"three threads", 3, 5.0, RankSelect::kBuffer, false},
      {"eight threads", 8, 5.0, RankSelect::kBuffer, false},
      {"windows too narrow", 8, 0.0, RankSelect::kBuffer, true},
      {"windows too many to keep", 4, 400.0, std::size_t{1} << 18, true},
      {"buffer below the windows", 2, 5.0, 5000, true},
  };
  std::array<double, 19> first{};
  SimulatedEndowment m0;
  for (const Way& w : ways) {
    SimulationOptions o;
    o.threads = w.threads;
    o.spread = w.spread;
    o.buffer = w.buffer;
    std::array<double, 19> x{};
    const SimulatedEndowment m = SIMEND(fs, N, 9, P, x, o);
    EXPECT_EQ(m.passes > 1, w.replayed) << w.name << ": " << m.passes << " passes";
    if (&w == &ways[0]) {
      first = x;
      m0 = m;
      continue;
    }
    EXPECT_EQ(bits(m.MEAN), bits(m0.MEAN)) << w.name;
    EXPECT_EQ(bits(m.VAR), bits(m0.VAR)) << w.name;
    for (std::size_t j = 0; j < 19; ++j) EXPECT_EQ(bits(x[j]), bits(first[j])) << w.name << " " << j;
  }
}

// A stop flag changes nothing while it is clear; once set, the simulation ends within a few
// blocks by SimulationStopped, in the one pass on any number of threads and in the
// replayed passes alike.
TEST(Simend, AStopFlagEndsTheSimulationEarly) {
  const auto r = example(true);
  const std::array<SIMFAC, 4> fs = {r[0].f, r[1].f, r[2].f, r[3].f};
  const std::array<double, 19> P = testing::table_levels();
  constexpr std::uint64_t N = 2000000;
  std::array<double, 19> plain{}, x{};
  SIMEND(fs, N, 3, P, plain, SimulationOptions{});
  struct Way {
    std::string name;
    unsigned threads;
    std::size_t buffer;
  };
  for (const Way& w : {Way{"one thread", 1, RankSelect::kBuffer}, Way{"four threads", 4, RankSelect::kBuffer},
                       Way{"replayed passes", 1, 5000}}) {
    std::atomic<int> stop{0};
    SimulationOptions o;
    o.threads = w.threads;
    o.buffer = w.buffer;
    o.stop = &stop;
    SIMEND(fs, N, 3, P, x, o);
    for (std::size_t j = 0; j < 19; ++j) EXPECT_EQ(bits(x[j]), bits(plain[j])) << w.name;

    double last = 0.0;  // the progress reported before the stop took effect
    o.progress = [&](double f) {
      last = f;
      if (f >= 0.3) stop.store(SIGINT);
    };
    if (w.buffer < RankSelect::kBuffer) stop.store(SIGINT);  // the passes report no progress
    EXPECT_THROW(SIMEND(fs, N, 3, P, x, o), SimulationStopped) << w.name;
    EXPECT_LT(last, 0.6) << w.name << ": it stopped soon after the flag was set";
  }
}

// Constant factors: every trial value is the same, each window a single value that is
// counted rather than kept.
TEST(Simend, ConstantFactorsGiveTheirProduct) {
  const std::array<SIMFAC, 4> fs = {constant(250.0), constant(0.1), constant(5e4), constant(0.12)};
  const std::array<double, 19> P = testing::table_levels();
  std::array<double, 19> x{};
  SimulationOptions o;
  o.threads = 4;
  o.buffer = std::size_t{1} << 18;  // fewer than the trials: keeping them all would not fit
  const SimulatedEndowment m = SIMEND(fs, 1000000, 1, P, x, o);
  EXPECT_EQ(m.passes, 1);
  const double U = 0.12 * (5e4 * (0.1 * 250.0)) * (0.01 * 1.0 * 1.0 * 1.0 * 1.0);
  for (const double v : x) EXPECT_EQ(v, U);
}

TEST(Simend, ProgressFromTheCallingThreadUpToAllTrials) {
  const auto r = example(true);
  const std::array<SIMFAC, 4> fs = {r[0].f, r[1].f, r[2].f, r[3].f};
  const std::array<double, 1> P{0.5};
  std::array<double, 1> x{};
  std::vector<double> seen;
  const auto caller = std::this_thread::get_id();
  bool other_thread = false;
  SimulationOptions o;
  o.threads = 4;
  o.progress = [&](double f) {
    seen.push_back(f);
    other_thread |= std::this_thread::get_id() != caller;
  };
  SIMEND(fs, 400000, 3, P, x, o);
  ASSERT_FALSE(seen.empty());
  EXPECT_FALSE(other_thread);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_GT(seen.front(), 0.0);
  EXPECT_EQ(seen.back(), 1.0);
  EXPECT_LE(seen.size(), 201u) << "a modest rate";
}

TEST(Simrnk, RankOfTheSampleQuantile) {
  struct Case {
    std::uint64_t N;
    double p;
    std::uint64_t k;
  };
  const double nan = std::nan("");
  const Case cases[] = {
      {1000000, static_cast<double>(0.05f), 50001},  // 0.05f lies just above 0.05
      {1000, 0.05, 50},  // 1000 * 0.05 rounds to 50 exactly
      {1000, 0.0501, 51}, {1000, 1e-9, 1}, {1000, 0.0, 1}, {1000, -1.0, 1}, {1000, nan, 1},
      {1000, 0.999, 999}, {1000, 1.0, 1000}, {1000, 2.0, 1000}, {1, 0.5, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(SIMRNK(c.N, c.p), c.k) << c.N << " " << c.p;
}

}  // namespace
}  // namespace endow
