// Order statistics of replayed streams against a full sort, whether the stream is held
// whole or narrowed down over several passes.
#include "simulation/order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <stdexcept>
#include <string>
#include <vector>

#include "simulation/splitmix.h"

namespace endow {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Outcome {
  std::vector<double> values;
  int passes;
};

// Feeds the stream in uneven pieces and in a different order on every pass.
Outcome select(const std::vector<double>& stream, const std::vector<std::uint64_t>& ranks,
               std::size_t buffer) {
  RankSelect s(stream.size(), ranks, buffer);
  for (int pass = 0; !s.done(); ++pass) {
    s.begin_pass();
    std::vector<double> v = stream;
    if (pass % 2 == 1) std::reverse(v.begin(), v.end());
    std::size_t i = 0, piece = 1;
    while (i < v.size()) {
      const std::size_t n = std::min(piece, v.size() - i);
      s.take(std::span<const double>(v.data() + i, n));
      i += n;
      piece = piece * 3 + 1;
    }
    s.end_pass();
  }
  Outcome o{{}, s.passes()};
  for (std::size_t j = 0; j < ranks.size(); ++j) o.values.push_back(s.value(j));
  return o;
}

// The order of the keys: NaNs with the sign bit below everything, the others above.
std::vector<double> sorted(std::vector<double> v) {
  auto key = [](double x) {
    const auto b = std::bit_cast<std::uint64_t>(x);
    return (b >> 63) != 0 ? ~b : b | (std::uint64_t{1} << 63);
  };
  std::sort(v.begin(), v.end(), [&](double a, double b) { return key(a) < key(b); });
  return v;
}

bool same(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

TEST(RankSelect, AgreesWithAFullSortForEveryBuffer) {
  SplitMix64 g{99};
  std::vector<std::vector<double>> streams;
  // A smooth law spread over many binades, with both signs.
  std::vector<double> smooth;
  for (int i = 0; i < 20000; ++i) {
    const double x = std::exp(8.0 * g.uniform() - 4.0);
    smooth.push_back(g.uniform() < 0.3 ? -x : x);
  }
  streams.push_back(smooth);
  // Heavy ties and special values: whole numbers 0..9, both zeros, infinities, NaNs.
  std::vector<double> ties;
  for (int i = 0; i < 5000; ++i) ties.push_back(std::floor(10.0 * g.uniform()));
  for (const double x : {0.0, -0.0, kInf, -kInf, kNaN, -kNaN, 5e-324, -5e-324}) ties.push_back(x);
  streams.push_back(ties);
  // One value only.
  streams.push_back(std::vector<double>(3000, 2.5));

  for (const auto& stream : streams) {
    const std::uint64_t n = stream.size();
    const std::vector<double> ref = sorted(stream);
    std::vector<std::uint64_t> ranks = {1, n, n / 2, n / 2, 2, n - 1};
    for (int j = 1; j <= 19; ++j) ranks.push_back(1 + (n - 1) * j / 20);
    for (const std::size_t buffer : {std::size_t{1}, std::size_t{7}, std::size_t{500}, n / 3, n}) {
      const Outcome o = select(stream, ranks, buffer);
      for (std::size_t j = 0; j < ranks.size(); ++j) {
        EXPECT_TRUE(same(o.values[j], ref[ranks[j] - 1]))
            << "n " << n << " buffer " << buffer << " rank " << ranks[j] << ": " << o.values[j]
            << " vs " << ref[ranks[j] - 1];
      }
      EXPECT_LE(o.passes, 5);
      if (buffer >= n) {
        EXPECT_EQ(o.passes, 1) << "a stream that fits is held whole";
      }
    }
  }
}

// A smooth law: the first pass's 2^20 bins leave some hundred values in each, which the
// second pass keeps when they fit; with a smaller buffer a third pass narrows them first.
TEST(RankSelect, SmoothStreamTakesTwoOrThreePasses) {
  SplitMix64 g{7};
  std::vector<double> v(200000);
  for (double& x : v) x = std::exp(3.0 * g.uniform());
  const std::vector<double> ref = sorted(v);
  for (const auto& [buffer, passes] : {std::pair<std::size_t, int>{4096, 2}, {16, 3}}) {
    const Outcome o = select(v, {1000, 100000, 199000}, buffer);
    EXPECT_EQ(o.passes, passes) << "buffer " << buffer;
    EXPECT_EQ(o.values[0], ref[999]);
    EXPECT_EQ(o.values[1], ref[99999]);
    EXPECT_EQ(o.values[2], ref[198999]);
  }
}

TEST(RankSelect, RejectsBadArgumentsAndUnequalPasses) {
  const std::vector<std::uint64_t> mid = {2};
  EXPECT_THROW(RankSelect(0, mid), std::invalid_argument);
  EXPECT_THROW(RankSelect(std::uint64_t{1} << 32, mid), std::invalid_argument);
  EXPECT_THROW(RankSelect(3, std::vector<std::uint64_t>{4}), std::invalid_argument);
  EXPECT_THROW(RankSelect(3, std::vector<std::uint64_t>{0}), std::invalid_argument);

  const std::vector<double> three = {1.0, 2.0, 3.0};
  RankSelect short_pass(4, mid);
  short_pass.begin_pass();
  short_pass.take(three);
  EXPECT_THROW(short_pass.end_pass(), std::logic_error);

  // A second pass that differs from the first in where its values fall.
  RankSelect changed(3, mid, 1);
  changed.begin_pass();
  changed.take(three);
  changed.end_pass();
  changed.begin_pass();
  const std::vector<double> other = {2.0, 2.0, 2.0};
  EXPECT_THROW({ changed.take(other); changed.end_pass(); }, std::logic_error);
}

}  // namespace
}  // namespace endow
