// The loops over a block's keys written in vector operations: the one that finishes a
// block of trials (U, its ordering key and what the block's moments and counts take of
// it), the density's places and the keys' range, the same on every target as one value
// at a time.
#include "simulation/loops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "simulation/order.h"
#include "simulation/splitmix.h"
#include "support/targets.h"

namespace endow {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

// The block one value at a time, as the definitions read: U = R SC + 0.0, element j into
// partial sum j mod 8, the partial sums added in pairs.
struct Reference {
  std::vector<double> U;
  std::vector<std::uint64_t> key;
  loops::FinishedBlock f;
};
Reference reference(const std::vector<double>& R, double SC) {
  Reference r;
  double s[8] = {};
  for (std::size_t j = 0; j < R.size(); ++j) {
    const double U = R[j] * SC + 0.0;
    r.U.push_back(U);
    r.key.push_back(order_key(U));
    s[j % 8] += U;
    r.f.zero += U == 0.0;
    r.f.neg += U < 0.0;
    const std::uint64_t x = r.key.back() - loops::kPositiveBase;
    r.f.positive_least = std::min(r.f.positive_least, x);
    r.f.positive_most = std::max(r.f.positive_most, x - loops::kInfinityBits);
  }
  r.f.mean = (((s[0] + s[1]) + (s[2] + s[3])) + ((s[4] + s[5]) + (s[6] + s[7]))) /
             static_cast<double>(R.size());
  return r;
}

// Every length from 0 to 17 (each remainder of a group of 8 and of every vector) and whole
// blocks, of values of both signs over many octaves, with -0, +-infinity and not a number
// among them (and a block without the last two, whose mean is a number); and a block of
// positive values alone (no positive U once SC < 0).
TEST(Loops, FinishIsOneValueAtATimeOnEveryTarget) {
  SplitMix64 g{3};
  // Values over `octaves` octaves, a third of them negative unless `positive`; with edges,
  // the eight values above in the first places. Over few octaves the partial sums round
  // differently in another order.
  const auto values = [&](std::size_t n, int octaves, bool positive, bool edges) {
    std::vector<double> R(n);
    for (double& v : R) {
      v = std::ldexp(g.uniform(), static_cast<int>(g.next() % static_cast<std::uint64_t>(octaves)));
      if (!positive && g.uniform() < 0.3) v = -v;
    }
    if (edges) {
      const double special[] = {-0.0, 0.0, kInf, -kInf, kNaN, 5e-324, -5e-324, 1.7e308};
      for (std::size_t i = 0; i < n && i < 8; ++i) R[(i * 7) % n] = special[i];
    }
    return R;
  };
  struct Case {
    std::vector<double> R;
    double SC;
  };
  std::vector<Case> cases;
  for (std::size_t n = 0; n <= 17; ++n) {
    cases.push_back({values(n, 80, false, true), 1.0});
    cases.push_back({values(n, 3, false, false), 0.1});
  }
  cases.push_back({values(4093, 80, false, true), 2.5e-3});
  cases.push_back({values(4093, 3, false, false), -3.0});
  cases.push_back({values(4096, 40, true, false), 1e6});
  cases.push_back({values(4096, 40, true, false), -1.0});
  for (const Case& c : cases) {
    const Reference want = reference(c.R, c.SC);
    testing::on_every_target([&](const char* target) {
      std::vector<double> U = c.R;
      std::vector<std::uint64_t> key(U.size());
      const loops::FinishedBlock f = loops::finish(U.data(), c.SC, key.data(), U.size());
      const std::size_t n = U.size();
      for (std::size_t j = 0; j < n; ++j) {
        ASSERT_EQ(bits(U[j]), bits(want.U[j])) << target << ", n " << n << ", j " << j;
        ASSERT_EQ(key[j], want.key[j]) << target << ", n " << n << ", j " << j;
      }
      if (std::isnan(want.f.mean)) {
        EXPECT_TRUE(std::isnan(f.mean)) << target << ", n " << n;
      } else {
        EXPECT_EQ(bits(f.mean), bits(want.f.mean)) << target << ", n " << n;
      }
      EXPECT_EQ(f.zero, want.f.zero) << target << ", n " << n;
      EXPECT_EQ(f.neg, want.f.neg) << target << ", n " << n;
      EXPECT_EQ(f.positive_least, want.f.positive_least) << target << ", n " << n;
      EXPECT_EQ(f.positive_most, want.f.positive_most) << target << ", n " << n;
    });
  }
}

// The density's places of a block's trials: a positive U at its bin, four counts to a bin,
// every other U (below 0, 0, not a number) at the dummy bin, on every target.
TEST(Loops, PositiveSlotsOnEveryTarget) {
  SplitMix64 g{5};
  const double special[] = {-0.0, 0.0, kInf, -kInf, kNaN, -kNaN, 5e-324, -5e-324, 1.7e308};
  for (const std::size_t n : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 13u, 4096u}) {
    std::vector<std::uint64_t> key(n);
    for (std::size_t j = 0; j < n; ++j) {
      double U = std::ldexp(g.uniform(), static_cast<int>(g.next() % 60) - 30);
      if (g.uniform() < 0.3) U = -U;
      if (j % 5 == 2) U = special[(j / 5) % 9];
      key[j] = order_key(U + 0.0);
    }
    // A run from the bin of 2^-31 on, the dummy past it (a positive U below the run wraps
    // around, in the unsigned arithmetic of both).
    const std::uint64_t first = std::bit_cast<std::uint64_t>(0x1p-31) >> 47;
    const std::uint64_t base = first + (std::uint64_t{1} << 16), dummy = 4 * 4096;
    std::vector<std::uint64_t> want(n);
    for (std::size_t j = 0; j < n; ++j) {
      const double U = key_value(key[j]);
      want[j] = (U > 0.0 ? ((std::bit_cast<std::uint64_t>(U) >> 47) - first) * 4 : dummy) + j % 4;
    }
    testing::on_every_target([&](const char* target) {
      std::vector<std::uint64_t> at(n, 0);
      loops::positive_slots(key.data(), n, base, dummy, at.data());
      for (std::size_t j = 0; j < n; ++j) {
        ASSERT_EQ(at[j], want[j]) << target << ", n " << n << ", j " << j;
      }
    });
  }
}

// The least and the largest of a block's keys and of the two given, on every target: every
// length up to a few vectors of four pairs, and keys of both halves of the range (the
// unsigned order, which a signed compare would break), each extreme at every place.
TEST(Loops, KeyRangeOnEveryTarget) {
  SplitMix64 g{7};
  std::vector<std::uint64_t> key(4096);
  for (std::uint64_t& k : key) k = g.next();
  for (const std::size_t n : {0u, 1u, 3u, 4u, 15u, 16u, 17u, 31u, 33u, 63u, 64u, 65u, 4096u}) {
    for (std::size_t at = 0; at < std::min<std::size_t>(n, 70); ++at) {
      std::vector<std::uint64_t> k(key.begin(), key.begin() + static_cast<std::ptrdiff_t>(n));
      k[at] = 1;                     // the least
      k[n - 1 - at] = ~std::uint64_t{1};  // the largest (k[at] again when at = n - 1 - at)
      const std::uint64_t lo = *std::min_element(k.begin(), k.end());
      const std::uint64_t hi = *std::max_element(k.begin(), k.end());
      testing::on_every_target([&](const char* target) {
        std::uint64_t least = ~std::uint64_t{0}, most = 0;
        loops::key_range(k.data(), n, least, most);
        ASSERT_EQ(least, lo) << target << ", n " << n << ", at " << at;
        ASSERT_EQ(most, hi) << target << ", n " << n << ", at " << at;
        // Running values beyond the block's keys stay.
        least = 0;
        most = ~std::uint64_t{0};
        loops::key_range(k.data(), n, least, most);
        ASSERT_EQ(least, 0u) << target;
        ASSERT_EQ(most, ~std::uint64_t{0}) << target;
      });
    }
  }
  std::uint64_t least = 5, most = 9;  // no keys: as given
  loops::key_range(key.data(), 0, least, most);
  EXPECT_EQ(least, 5u);
  EXPECT_EQ(most, 9u);
}

}  // namespace
}  // namespace endow
