// The simulated percentiles of a region with their 95 % intervals: every rank found in one
// pass over the trials for every kind of region, the values the order statistics of a full
// sort of the same trials (the unconditional ones those of the trials with the atom of no
// deposit added), and the same bits on any number of threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "entered.h"
#include "pearson/pearson.h"
#include "simulation/crew.h"
#include "simulation/simend.h"
#include "simulation/splitmix.h"

namespace endow {
namespace {

using testing::constant;
using testing::Entered;
using testing::enter;

struct Region {
  std::string name;
  std::array<SIMFAC, 4> factors;
  double PO;
  std::uint64_t PO_thousandths;  // PO as the decimal typed, in thousandths
};

std::array<SIMFAC, 4> example(bool truncate) {
  const auto r = testing::example(truncate);
  return {r[0].f, r[1].f, r[2].f, r[3].f};
}

// The kinds of region. With PO = 0.9, 0.95, 0.6 and 0.3 a level j / 20 equals 1 - PO (j = 2,
// 1, 8, 14), where the unconditional quantile is exactly 0; the level above it asks for
// U's level 1 / (20 PO). With PO = 0.05 the ranks of U at 0.95 and 1. Regions whose U can be
// below 0 also ask for the ranks of q / PO, beside the others when PO is a multiple of
// 0.05, else apart (PO = 0.737, 0.35).
std::vector<Region> regions() {
  std::vector<Region> out;
  for (const std::uint64_t m : {600u, 900u, 950u, 300u, 50u}) {
    const double PO = static_cast<double>(m) / 1000.0;
    out.push_back({"PO " + std::to_string(PO), example(false), PO, m});
  }
  out.push_back({"truncated lognormal factors", example(true), 0.737, 737});
  // A tonnage kept as the sum of three size classes, each its own truncated lognormal.
  SIMFAC classes = constant(1.0);
  classes.SCALE = 3e5;
  for (const double c : {1.0, 2.5, 6.0}) {
    SIMFAC part = enter(1e4 * c, 2.5e4 * c, 6e4 * c, 1e20, true).f;
    classes.PARTS.push_back(part);
  }
  std::array<SIMFAC, 4> sum = example(true);
  sum[2] = classes;
  out.push_back({"size classes kept as a sum", sum, 0.8, 800});
  // The same classes' moments summed and the tonnage refitted through the Pearson 5 %
  // point, mode and 95 % point of the sum, as factor entry refits it.
  MOMENTS summed{0, 0, 0, 0};
  for (const double c : {1.0, 2.5, 6.0}) {
    const Entered part = enter(1e4 * c, 2.5e4 * c, 6e4 * c, 1e20, true);
    const double s = part.f.SCALE, s2 = s * s;
    summed = SUMMO(summed, MOMENTS{part.NMOM.MEAN * s, part.NMOM.VAR * s2,
                                   part.NMOM.MU3 * s2 * s, part.NMOM.MU4 * s2 * s2});
  }
  PearsonPercentiles curve;
  PEARPC(summed.MEAN, summed.VAR, summed.MU3, summed.MU4, curve);
  std::array<SIMFAC, 4> refitted = example(true);
  refitted[2] = enter(curve.XPCT[0], curve.XMODE, curve.XPCT[18], 1e20, true).f;
  out.push_back({"size classes refitted", refitted, 0.8, 800});
  // A normal tonnage whose law puts a fifth of its weight below 0: U < 0 in a fifth of
  // the trials.
  std::array<SIMFAC, 4> normal = example(true);
  normal[2] = enter(-10, 10, 30, 1e20, true).f;
  out.push_back({"normal tonnage with a negative tail", normal, 0.7, 700});
  // A normal area from the points -50 100 250: a quarter of the trials below 0.
  std::array<SIMFAC, 4> area = example(true);
  area[0] = enter(-50, 100, 250, 1e20, true).f;
  out.push_back({"normal area with a negative tail, PO 0.737", area, 0.737, 737});
  out.push_back({"normal area with a negative tail, PO 0.35", area, 0.35, 350});
  return out;
}

TEST(Simpct, EveryRankInOnePassWithTheIntervals) {
  for (const Region& r : regions()) {
    ASSERT_EQ(r.factors[2].law.LTYPE == 0 || r.factors[0].law.LTYPE == 0,
              r.name.starts_with("normal")) << r.name;
    // The example's lognormal laws have thresholds below 0: untruncated, U can be negative.
    ASSERT_EQ(SIMNEG(r.factors), r.name.starts_with("normal") || r.name.starts_with("PO "))
        << r.name;
    for (const std::uint64_t N : {1000000u, 10000000u}) {
      std::vector<double> seen;
      SimulationOptions o;
      o.threads = 0;
      o.progress = [&](double f) { seen.push_back(f); };
      const SimulatedPercentiles s = SIMPCT(r.factors, r.PO, kTwentieths, N, 17, o, true);
      EXPECT_EQ(s.sample.passes, 1) << r.name << ", " << N << " trials";
      // One pass over the trials: the fraction drawn grows to 1 once.
      ASSERT_FALSE(seen.empty());
      EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << r.name << ", " << N;
      EXPECT_EQ(std::count(seen.begin(), seen.end(), 1.0), 1) << r.name << ", " << N;
      for (std::size_t j = 0; j < 19; ++j) {
        EXPECT_LE(s.XLOW[j], s.XPCT[j]) << r.name;
        EXPECT_LE(s.XPCT[j], s.XHIGH[j]) << r.name;
        EXPECT_LE(s.ELOW[j], s.EPCT[j]) << r.name;
        EXPECT_LE(s.EPCT[j], s.EHIGH[j]) << r.name;
      }
    }
  }
}

// The trials as simend.h defines them: trial i takes the deviates 4i to 4i+3 of the stream
// of SEED for A, F, T and G, and U is the product of the factors' values (A times 0.01
// first), times the product of their scales. The factors are drawn a block at a time
// with the vector loops the simulation uses.
std::vector<double> sorted_trials(const std::array<SIMFAC, 4>& f, std::uint64_t N,
                                  std::uint64_t SEED) {
  const FactorDraw draws[4] = {FactorDraw(f[0]), FactorDraw(f[1]), FactorDraw(f[2]),
                               FactorDraw(f[3])};
  const double SC = f[3].SCALE * (f[2].SCALE * (f[1].SCALE * f[0].SCALE));
  std::vector<double> U(N), u(4096), x(4096);
  for (std::uint64_t i0 = 0; i0 < N; i0 += 4096) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(4096, N - i0));
    for (std::size_t k = 0; k < 4; ++k) {
      for (std::size_t j = 0; j < n; ++j) u[j] = SplitMix64::uniform_at(SEED, 4 * (i0 + j) + k);
      draws[k].draw(u.data(), x.data(), n);
      for (std::size_t j = 0; j < n; ++j) {
        U[i0 + j] = k == 0 ? x[j] * 0.01 : U[i0 + j] * x[j];
      }
    }
    for (std::size_t j = 0; j < n; ++j) U[i0 + j] = U[i0 + j] * SC + 0.0;
  }
  std::sort(U.begin(), U.end());
  return U;
}

std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

// E's sample quantiles by hand: the N sorted trials, each of weight PO / N, and the atom of
// no deposit at 0 of weight 1 - PO; with PO = m / 1000, in whole units of 1 / (1000 N), the
// quantile at level j / 20 is the first value at which 20 times the weight so far reaches
// j 1000 N.
std::array<double, 19> mixture_quantiles(const std::vector<double>& U, std::uint64_t m) {
  const std::uint64_t N = U.size();
  std::array<double, 19> E{};
  std::uint64_t weight = 0;  // so far
  std::size_t i = 0, j = 1;
  bool atom = false;
  while (j <= 19) {
    double x;
    if (!atom && (i == N || U[i] >= 0.0)) {
      atom = true;
      x = 0.0;
      weight += (1000 - m) * N;
    } else {
      x = U[i++];
      weight += m;
    }
    for (; j <= 19 && 20 * weight >= j * 1000 * N; ++j) E[j - 1] = x;
  }
  return E;
}

// Each quantile and each bound of U is the order statistic of its rank in the sorted trials
// (ceil(N j / 20), SIMCIR); each unconditional quantile that of the trials with the atom
// added; an unconditional bound that of the quantile of U it is, at least 0 above the atom,
// 0 at it. The same bits on 1, 3 and 8 threads. 300007 trials: three rounds and a part
// block; 320000: the levels j / 20 at whole ranks.
TEST(Simpct, IntervalsAreTheOrderStatisticsOfTheTrials) {
  for (const std::uint64_t N : {300007u, 320000u}) {
    for (const Region& r : regions()) {
      const std::vector<double> U = sorted_trials(r.factors, N, 29);
      const auto at = [&](std::uint64_t k) { return U[k - 1]; };
      const std::array<double, 19> E = mixture_quantiles(U, r.PO_thousandths);
      std::array<double, 19> X{}, XL{}, XH{}, EL{}, EH{};
      const double t = 20.0 * r.PO;
      for (std::size_t j = 0; j < 19; ++j) {
        const double q = static_cast<double>(j + 1) / 20.0;
        std::uint64_t k = 1;
        while (20 * k < N * (j + 1)) ++k;  // the least k with k / N >= q
        X[j] = at(k);
        const RankInterval i = SIMCIR(N, q);
        XL[j] = at(i.low);
        XH[j] = at(i.high);
        const bool none = (j + 1) * 1000 + 20 * r.PO_thousandths <= 20 * 1000;
        if (E[j] < 0.0) {
          const RankInterval e = SIMCIR(N, static_cast<double>(j + 1) / t);
          EL[j] = at(e.low);
          EH[j] = at(e.high);
        } else if (!none) {
          const RankInterval e = SIMCIR(N, (static_cast<double>(j + 1) + t - 20.0) / t);
          EL[j] = std::max(0.0, at(e.low));
          EH[j] = std::max(0.0, at(e.high));
        }
      }
      for (const unsigned threads : {1u, 3u, 8u}) {
        if (N != 300007 && threads != 3) continue;
        SimulationOptions o;
        o.threads = threads;
        const SimulatedPercentiles s = SIMPCT(r.factors, r.PO, kTwentieths, N, 29, o, true);
        const std::string label =
            r.name + ", " + std::to_string(N) + " trials, " + std::to_string(threads) + " threads";
        EXPECT_EQ(s.sample.passes, 1) << label;
        for (std::size_t j = 0; j < 19; ++j) {
          EXPECT_EQ(bits(s.XPCT[j]), bits(X[j])) << label << ", level " << j + 1;
          EXPECT_EQ(bits(s.XLOW[j]), bits(XL[j])) << label << ", level " << j + 1;
          EXPECT_EQ(bits(s.XHIGH[j]), bits(XH[j])) << label << ", level " << j + 1;
          EXPECT_EQ(bits(s.EPCT[j]), bits(E[j])) << label << ", level " << j + 1;
          EXPECT_EQ(bits(s.ELOW[j]), bits(EL[j])) << label << ", level " << j + 1;
          EXPECT_EQ(bits(s.EHIGH[j]), bits(EH[j])) << label << ", level " << j + 1;
        }
        if (threads != 3) continue;
        // Without the intervals the same quantiles.
        const SimulatedPercentiles q = SIMPCT(r.factors, r.PO, kTwentieths, N, 29, o, false);
        EXPECT_EQ(q.XPCT, s.XPCT) << label;
        EXPECT_EQ(q.EPCT, s.EPCT) << label;
      }
      if (N != 300007) continue;
      // The smallest and the largest trial, kept as running values of the pass.
      const std::array<double, 2> ends{0.0, 1.0};
      std::array<double, 2> x{};
      const SimulatedEndowment m = SIMEND(r.factors, N, 29, ends, x);
      EXPECT_EQ(m.passes, 1) << r.name;
      EXPECT_EQ(bits(x[0]), bits(U.front())) << r.name;
      EXPECT_EQ(bits(x[1]), bits(U.back())) << r.name;
    }
  }
}

// The windows of a region whose trials lie on both sides of 0 narrow as those of a positive
// one do: at 10^6 trials its quantiles take one pass holding at most half of the trials at
// once, with a negative tail as without one.
TEST(Simpct, WindowsAcrossZeroNarrowAsOnOneSideOfIt) {
  constexpr std::uint64_t N = 1000000;
  for (const Region& r : regions()) {
    SimulationOptions o;
    o.threads = 3;
    o.buffer = N / 2;
    const SimulatedPercentiles s = SIMPCT(r.factors, r.PO, kTwentieths, N, 17, o);
    EXPECT_EQ(s.sample.passes, 1) << r.name;
  }
}

// What the page needs from the same pass: the trials above the two means, and the positive
// trials by their leading bits, against a count over the sorted trials; the density of
// log10 E from those bins, whose mass is PO times the fraction of positive trials. The same
// on 1, 3 and 8 threads and on a crew lent for several simulations.
TEST(Simpct, CountsAboveTheMeansAndTheDensityOfLogTons) {
  constexpr std::uint64_t N = 300007;
  Crew crew(3);
  for (const Region& r : regions()) {
    const std::vector<double> U = sorted_trials(r.factors, N, 31);
    const double mU = U[N / 2], mE = r.name.starts_with("normal") ? -U[N / 3] : U[N / 4];
    const auto above = [&](double m) {
      return static_cast<double>(U.end() - std::upper_bound(U.begin(), U.end(), m)) /
             static_cast<double>(N);
    };
    std::vector<std::uint64_t> bins(PositiveBins::kBins, 0);
    std::uint64_t positive = 0;
    for (const double u : U) {
      if (u > 0.0) {
        ++bins[std::bit_cast<std::uint64_t>(u) >> PositiveBins::kShift];
        ++positive;
      }
    }
    std::vector<SimulatedPercentiles> runs;
    for (const unsigned threads : {1u, 3u, 8u, 0u}) {
      SimulationOptions o;
      o.threads = threads;
      if (threads == 0) o.crew = &crew;
      runs.push_back(SIMPCT(r.factors, r.PO, kTwentieths, N, 31, o, true, MeanThresholds{mU, mE}));
    }
    const SimulatedPercentiles& s = runs.front();
    EXPECT_EQ(s.ABOVE_U, above(mU)) << r.name;
    EXPECT_EQ(s.ABOVE_E, above(mE)) << r.name;
    const PositiveBins& b = s.sample.POSITIVE;
    ASSERT_FALSE(b.count.empty()) << r.name;
    EXPECT_GT(b.count.front(), 0u) << r.name;
    EXPECT_GT(b.count.back(), 0u) << r.name;
    for (std::size_t i = 0; i < PositiveBins::kBins; ++i) {
      const bool inside = i >= b.first && i < b.first + b.count.size();
      ASSERT_EQ(inside ? b.count[i - b.first] : 0u, bins[i]) << r.name << ", bin " << i;
    }
    ASSERT_TRUE(s.log_density) << r.name;
    const Log10Density& d = *s.log_density;
    EXPECT_LE(d.density.size(), 100u) << r.name;
    EXPECT_GT(d.density.front(), 0.0) << r.name;
    EXPECT_GT(d.density.back(), 0.0) << r.name;
    const double i0 = d.low / d.width;
    EXPECT_NEAR(i0, std::round(i0), 1e-9) << r.name << ": low a multiple of the width";
    double mass = 0.0;
    for (const double x : d.density) mass += x * d.width;
    EXPECT_NEAR(mass, r.PO * static_cast<double>(positive) / static_cast<double>(N), 1e-12)
        << r.name;
    // log10 of the least and the largest positive trial lie in the first and the last bin.
    const double least = *std::upper_bound(U.begin(), U.end(), 0.0);
    EXPECT_LE(d.low, std::log10(least)) << r.name;
    EXPECT_GE(d.low + d.width, std::log10(least) - 0.02) << r.name;
    EXPECT_GE(d.low + static_cast<double>(d.density.size()) * d.width, std::log10(U.back()))
        << r.name;
    for (const SimulatedPercentiles& t : runs) {
      EXPECT_EQ(t.ABOVE_U, s.ABOVE_U) << r.name;
      EXPECT_EQ(t.ABOVE_E, s.ABOVE_E) << r.name;
      EXPECT_EQ(t.sample.POSITIVE.count, b.count) << r.name;
      EXPECT_EQ(t.log_density->density, d.density) << r.name;
      EXPECT_EQ(t.EPCT, s.EPCT) << r.name;
      EXPECT_EQ(t.EHIGH, s.EHIGH) << r.name;
    }
  }
}

// The density's counts take the positive trials alone, also in blocks that hold trials of 0
// or not a number among them, and none below 0. A lognormal law of SIGMA 300 underflows to
// 0 below z = -2.48 and overflows above 2.37: U = 0 and +infinity in about 1 % of the
// trials each. Parts y - y + y3 of one such law (the same deviate) are y3 > 0 where y is
// finite and not a number where it is infinite: blocks with U not a number and none 0.
TEST(Simpct, DensityCountsOnlyPositiveTrialsBesideZerosAndNaNs) {
  const SIMFAC wide{LAW{1, 0.0, 300.0, 0.0}, 0, 0.0, 0.0, 1.0, {}, {}, {}};
  SIMFAC minus = wide;
  minus.SCALE = -1.0;
  SIMFAC parts = constant(1.0);
  parts.PARTS = {wide, minus, SIMFAC{LAW{1, 0.0, 0.1, 0.0}, 0, 0.0, 0.0, 1.0, {}, {}, {}}};
  struct Case {
    const char* name;
    SIMFAC A;
    bool zeros, nans;
  };
  for (const Case& c : {Case{"zeros and infinities", wide, true, false},
                        Case{"not a number, no zero", parts, false, true}}) {
    const std::array<SIMFAC, 4> f{c.A, constant(1.0), constant(1.0), constant(1.0)};
    constexpr std::uint64_t N = 100003;
    std::vector<std::uint64_t> bins(PositiveBins::kBins, 0);
    std::uint64_t zeros = 0, nans = 0;
    SimulationOptions o;
    o.trials = [&](std::uint64_t, std::span<const double> U) {
      for (const double u : U) {
        if (u > 0.0) ++bins[std::bit_cast<std::uint64_t>(u) >> PositiveBins::kShift];
        zeros += u == 0.0;
        nans += std::isnan(u);
      }
    };
    SimulationCounts counts;
    counts.positive = true;
    const std::uint64_t K[1] = {N / 2};
    double X[1];
    const SimulatedEndowment e = SIMORD(f, N, 7, K, X, o, counts);
    EXPECT_EQ(zeros > 100, c.zeros) << c.name << ": " << zeros;
    EXPECT_EQ(nans > 100, c.nans) << c.name << ": " << nans;
    ASSERT_FALSE(e.POSITIVE.count.empty()) << c.name;
    for (std::size_t i = 0; i < PositiveBins::kBins; ++i) {
      const bool inside = i >= e.POSITIVE.first && i < e.POSITIVE.first + e.POSITIVE.count.size();
      ASSERT_EQ(inside ? e.POSITIVE.count[i - e.POSITIVE.first] : 0u, bins[i])
          << c.name << ", bin " << i;
    }
  }
}

// A region with no positive trial has no density; nor has one that never occurs.
TEST(Simpct, NoDensityWithoutPositiveTrials) {
  const std::array<SIMFAC, 4> zero{constant(0.0), constant(1.0), constant(1.0), constant(1.0)};
  EXPECT_FALSE(SIMPCT(zero, 0.5, kTwentieths, 5000, 1).log_density);
  EXPECT_FALSE(SIMPCT(example(true), 0.0, kTwentieths, 5000, 1).log_density);
  const SimulatedPercentiles one = SIMPCT(example(true), 1.0, kTwentieths, 5000, 1);
  ASSERT_TRUE(one.log_density);
  EXPECT_FALSE(one.means);
}

}  // namespace
}  // namespace endow
