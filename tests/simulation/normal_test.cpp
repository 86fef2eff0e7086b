// The inverse normal AS 241 against the distribution function computed independently
// through std::erfc, and the generator against the published SplitMix64 outputs.
#include "simulation/normal.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "simulation/splitmix.h"
#include "simulation/uniforms.h"
#include "support/targets.h"

namespace endow {
namespace {

// Probabilities from 1e-300 up to 1 - 1e-15 through all three ranges of the algorithm. The
// round trip P -> z -> Phi(z) can keep P only to about (1 + z^2) times the relative accuracy
// of z (Phi'/Phi grows like |z| and z itself is known to a relative 1e-16); the way back,
// z -> P -> z, is well conditioned where P is the smaller tail.
TEST(Ppnd16, InvertsTheDistributionFunction) {
  for (double lg = -300.0; lg <= -0.31; lg += 0.037) {
    const double p = std::pow(10.0, lg);
    const double z = PPND16(p);
    EXPECT_NEAR(PHIERF(z) / p, 1.0, 2e-15 * (1.0 + z * z)) << "p = " << p;
    // The upper tail through 1 - p, where that is exact enough to compare.
    if (p > 1e-15) {
      const double q = 1.0 - p;
      EXPECT_NEAR(PHIERF(-PPND16(q)) / (1.0 - q), 1.0, 2e-15 * (1.0 + z * z)) << "q = " << q;
    }
  }
  for (double z = -37.0; z <= 0.5; z += 0.00625) {
    EXPECT_NEAR(PPND16(PHIERF(z)), z, 2e-15 * std::fmax(1.0, std::fabs(z))) << "z = " << z;
  }
}

TEST(Ppnd16, PublishedQuantilesAndEdges) {
  EXPECT_NEAR(PPND16(0.975), 1.959963984540054, 4e-16 * 2);
  EXPECT_NEAR(PPND16(0.05), -1.6448536269514722, 4e-16 * 2);
  EXPECT_EQ(PPND16(0.5), 0.0);
  EXPECT_EQ(PPND16(0.25), -PPND16(0.75));  // antisymmetric where 1 - p is exact
  EXPECT_EQ(PPND16(0.0), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(PPND16(1.0), std::numeric_limits<double>::infinity());
  EXPECT_EQ(PPND16(-0.5), -std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isnan(PPND16(std::numeric_limits<double>::quiet_NaN())));
  EXPECT_EQ(PHIERF(-std::numeric_limits<double>::infinity()), 0.0);
  EXPECT_EQ(PHIERF(std::numeric_limits<double>::infinity()), 1.0);
}

// Seed 1234567: the first outputs of the reference implementation (Vigna's splitmix64.c).
TEST(SplitMix64, ReferenceOutputs) {
  SplitMix64 g{1234567};
  const std::uint64_t expected[] = {6457827717110365317u, 3203168211198807973u,
                                    9817491932198370423u, 4593380528125082431u,
                                    16408922859458223821u};
  for (const std::uint64_t e : expected) EXPECT_EQ(g.next(), e);
}

// The block form, central range in vectors and tails by the scalar function, gives the bits
// of the scalar function for every deviate, in the middle of a block and at its end, with
// and without an interval, and at the edges of the ranges.
TEST(Ppnd16, BlockGivesTheBitsOfTheScalarFunction) {
  std::vector<double> u;
  SplitMix64 g{2026};
  for (int i = 0; i < 3000; ++i) u.push_back(g.uniform());
  for (const double x : {0x1p-54, 1e-300, 0.075, 0.0749999999999999, 0.925, 0.9250000000000001,
                         0.5, 1 - 0x1p-53, 1.0, 0.0}) {
    u.push_back(x);
  }
  struct Map {
    double p0, dp;
  };
  for (const Map m : {Map{0.0, 1.0}, Map{0.3, 0.5}, Map{0.999, -0.998}, Map{1e-12, 1e-9}}) {
    std::vector<double> z(u.size());
    PPND16(u.data(), m.p0, m.dp, z.data(), u.size());
    for (std::size_t i = 0; i < u.size(); ++i) {
      const double want = PPND16(m.p0 + u[i] * m.dp);
      EXPECT_EQ(std::bit_cast<std::uint64_t>(z[i]), std::bit_cast<std::uint64_t>(want))
          << "u " << u[i] << " p0 " << m.p0 << " dp " << m.dp;
    }
  }
}

TEST(SplitMix64, DeviatesStayInsideTheOpenInterval) {
  // The extreme bit patterns: all zeros and all ones in the top 53 bits.
  EXPECT_EQ(SplitMix64::to_uniform(0), 0x1p-54);
  EXPECT_LT(SplitMix64::to_uniform(~std::uint64_t{0}), 1.0);
  EXPECT_EQ(SplitMix64::to_uniform(~std::uint64_t{0}), 0x1.fffffffffffffp-1);
  EXPECT_TRUE(std::isfinite(PPND16(SplitMix64::to_uniform(~std::uint64_t{0}))));
  // One below: (2^53 - 2 + 1/2) 2^-53 is a double and stays as it is.
  EXPECT_EQ(SplitMix64::to_uniform(~std::uint64_t{0} << 12),
            (0x1p53 - 1.5) * 0x1p-53);
}

TEST(SplitMix64, DeviateAtAnIndexIsTheStreamsDeviate) {
  SplitMix64 g{0xFFFFFFFFFFFFFFF0u};  // the state wraps around
  for (std::uint64_t i = 0; i < 100; ++i) {
    EXPECT_EQ(SplitMix64::uniform_at(0xFFFFFFFFFFFFFFF0u, i), g.uniform()) << i;
  }
}

// The state whose mixed bits are z: the mixing function undone step by step (an odd
// multiplier has an inverse mod 2^64, found by Newton's iteration; a shift-and-xor is
// undone by repeating it).
std::uint64_t unmix(std::uint64_t z) {
  const auto unshift = [](std::uint64_t y, int s) {
    std::uint64_t x = y;
    for (int i = 0; i < 64 / s + 1; ++i) x = y ^ (x >> s);
    return x;
  };
  const auto inverse = [](std::uint64_t c) {
    std::uint64_t x = c;
    for (int i = 0; i < 6; ++i) x *= 2 - c * x;
    return x;
  };
  z = unshift(z, 31);
  z = unshift(z * inverse(0x94D049BB133111EBu), 27);
  return unshift(z * inverse(0xBF58476D1CE4E5B9u), 30);
}

// The block form gives the bits of one call for each index: strides of the simulation (4)
// and of the totals (regions + 1), lengths with and without a remainder of the vector
// loop, indices where the state wraps around, and at index 5 of a block each a deviate
// whose top 53 bits m are all ones (the one kept below 1), 0 (the least, 2^-54), 2^52 and
// 2^52 - 1 (either side of m's top bit).
TEST(SplitMix64, BlockOfDeviatesIsOneCallForEachIndex) {
  struct Case {
    std::uint64_t seed, first, stride;
    std::size_t n;
  };
  // The seed whose deviate 40 + 4 5 is that of the mixed state `mixed`.
  const auto seed_of = [](std::uint64_t mixed) {
    return unmix(mixed) - (40 + 4 * 5 + 1) * SplitMix64::kGamma;
  };
  const std::uint64_t top_seed = seed_of(~std::uint64_t{0});
  ASSERT_EQ(SplitMix64::uniform_at(top_seed, 40 + 4 * 5), 0x1.fffffffffffffp-1);
  ASSERT_EQ(SplitMix64::uniform_at(seed_of(0), 40 + 4 * 5), 0x1p-54);
  for (const Case c : {Case{1, 0, 4, 4096}, Case{17, 4 * 8191 + 3, 4, 4093},
                       Case{0xFFFFFFFFFFFFFFF0u, 2, 11, 257}, Case{5, ~std::uint64_t{0} - 40, 3, 31},
                       Case{9, 7, 1, 1}, Case{top_seed, 40, 4, 16}, Case{seed_of(0), 40, 4, 16},
                       Case{seed_of(std::uint64_t{1} << 63), 40, 4, 16},
                       Case{seed_of((std::uint64_t{1} << 63) - 1), 40, 4, 16}}) {
    // On every target the dispatcher can pick on this processor.
    testing::on_every_target([&](const char* target) {
      std::vector<double> u(c.n);
      uniforms_at(c.seed, c.first, c.stride, u.data(), c.n);
      for (std::size_t j = 0; j < c.n; ++j) {
        const double want = SplitMix64::uniform_at(c.seed, c.first + c.stride * j);
        ASSERT_EQ(std::bit_cast<std::uint64_t>(u[j]), std::bit_cast<std::uint64_t>(want))
            << target << ": seed " << c.seed << " first " << c.first << " stride " << c.stride
            << " j " << j;
      }
    });
  }
}

}  // namespace
}  // namespace endow
