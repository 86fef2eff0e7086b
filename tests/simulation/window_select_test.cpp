// The selection by narrowing windows on streams whose order statistics are known without a
// sort: value i of a stream of N = 2^m values is h(i) - N / 2 for a bijection h of the
// integers below N, so that the k-th smallest value is k - 1 - N / 2 whatever h does. The
// values below 0 check the keys of negative numbers.
#include "simulation/window_select.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "simulation/order.h"

namespace endow {
namespace {

// A bijection of the integers below 2^bits: odd multipliers and right xorshifts, each
// invertible modulo 2^bits. It scatters consecutive indices over the whole range.
std::uint64_t scatter(std::uint64_t i, int bits) {
  const std::uint64_t mask = (std::uint64_t{1} << bits) - 1;
  std::uint64_t x = (i * 0x9E3779B97F4A7C15u) & mask;
  x ^= x >> (bits / 2);
  x = (x * 0xBF58476D1CE4E5B9u) & mask;
  x ^= x >> (bits / 3);
  return x;
}

struct Selected {
  WindowValues out;
  std::uint64_t taken = 0;  // values the callback drew
};

// Values h(i) in [lo, hi) made exactly 0: an atom of hi - lo values (lo <= 2^(bits-1) < hi);
// and the value of stream index `lone`, when it falls in the atom, made the least positive
// double instead, so that one value lies beside the atom in its bin.
struct Atom {
  std::uint64_t lo = 0, hi = 0;
  std::uint64_t lone = ~std::uint64_t{0};
};

// window_select over the scattered stream of 2^bits values, or over its first N values
// when N is given (their order statistics are then those of a sort), with an atom if given.
Selected select(int bits, const std::vector<std::uint64_t>& ranks, unsigned threads,
           std::size_t buffer = std::size_t{1} << 22, double spread = 5.0,
           std::uint64_t N = 0, Atom atom = {}) {
  WindowSetup setup;
  setup.N = N != 0 ? N : std::uint64_t{1} << bits;
  setup.block = 4096;
  setup.threads = threads;
  setup.buffer = buffer;
  setup.spread = spread;
  const double half = static_cast<double>(std::uint64_t{1} << (bits - 1));
  std::vector<std::unique_ptr<std::vector<std::uint64_t>>> scratch(threads);
  std::atomic<std::uint64_t> taken{0};
  const BlockKeys keys = [&](unsigned t, std::uint64_t first, std::size_t n) {
    if (!scratch[t]) scratch[t] = std::make_unique<std::vector<std::uint64_t>>(setup.block);
    std::vector<std::uint64_t>& k = *scratch[t];
    for (std::size_t j = 0; j < n; ++j) {
      const std::uint64_t x = scatter(first + j, bits);
      const double in_atom = first + j == atom.lone ? std::numeric_limits<double>::denorm_min() : 0.0;
      k[j] = order_key(x >= atom.lo && x < atom.hi ? in_atom : static_cast<double>(x) - half);
    }
    taken += n;
    return static_cast<const std::uint64_t*>(k.data());
  };
  Selected r;
  r.out = window_select(setup, ranks, keys);
  r.taken = taken;
  return r;
}

double kth(std::uint64_t k, int bits) {
  return static_cast<double>(k - 1) - static_cast<double>(std::uint64_t{1} << (bits - 1));
}

// Ranks from 1 to N in a table of cases, on 1, 3 and 8 threads: every one found in the
// pass, each the k-th smallest, and every value drawn once.
TEST(WindowSelect, FindsEveryRankInOnePass) {
  // 2^23 values take six rounds; 127 windows spread over them would hold more keys than
  // the buffer, over 2^20 values they do not.
  constexpr std::uint64_t N = std::uint64_t{1} << 23, M = std::uint64_t{1} << 20;
  std::vector<std::uint64_t> many{1, M};
  for (std::uint64_t i = 0; i < kWindowRanks; ++i) many.push_back(2 + i * (M - 4) / (kWindowRanks - 1));
  many.push_back(many[5]);  // asked twice: one window
  many.push_back(1);
  struct Case {
    std::string name;
    int bits;
    std::vector<std::uint64_t> ranks;
  };
  const Case cases[] = {
      // The values of later rounds beyond the least and the largest seen so far fall into
      // the windows at the ends, which stay open there.
      {"the ends and a few positions from them", 23,
       {1, 2, 3, 7, 40, N - 39, N - 6, N - 2, N - 1, N}},
      {"the ends alone, as running values", 23, {N, 1}},
      {"the quantiles and interval bounds of a report", 23,
       {N / 20, N / 20 - 837, N / 20 + 838, N / 2, N / 2 - 1, N / 2 + 2, N - N / 20}},
      {"as many ranks as there are windows, and the ends", 20, many},
  };
  for (const Case& c : cases) {
    const std::uint64_t n = std::uint64_t{1} << c.bits;
    ASSERT_TRUE(window_select_takes(n, c.ranks)) << c.name;
    for (const unsigned threads : {1u, 3u, 8u}) {
      const Selected r = select(c.bits, c.ranks, threads);
      ASSERT_TRUE(r.out.whole) << c.name;
      EXPECT_EQ(r.taken, n) << c.name << ": every value drawn once";
      for (std::size_t j = 0; j < c.ranks.size(); ++j) {
        EXPECT_TRUE(r.out.found[j]) << c.name << ", " << threads << " threads, rank " << c.ranks[j];
        EXPECT_EQ(r.out.value[j], kth(c.ranks[j], c.bits))
            << c.name << ", " << threads << " threads, rank " << c.ranks[j];
      }
    }
  }
}

// A stream with an atom, three tenths of its values exactly 0 and none near it: the ranks
// in it, at its ends and beside them are found in one pass on 1, 3 and 8 threads. A rank
// inside the atom alone gets a window that counts the atom's keys instead of keeping
// them: with a buffer smaller than the atom, the pass still holds them all.
TEST(WindowSelect, RanksInAnAtomAndBesideIt) {
  constexpr int bits = 20;
  constexpr std::uint64_t N = std::uint64_t{1} << bits, half = N / 2;
  const Atom atom{half - 3 * N / 20, half + 3 * N / 20};
  const auto value = [&](std::uint64_t k) {  // the k-th smallest
    if (k - 1 >= atom.lo && k - 1 < atom.hi) return 0.0;
    return kth(k, bits);
  };
  constexpr std::size_t kSmall = std::size_t{1} << 18;
  static_assert(kSmall < 3 * N / 10);
  struct Case {
    std::string name;
    std::vector<std::uint64_t> ranks;
    std::size_t buffer;
  };
  const Case cases[] = {
      {"at the atom's ends and beside them", {N / 20, atom.lo - 5, atom.lo, atom.lo + 1, N / 2,
                                              atom.hi - 1, atom.hi, atom.hi + 1, atom.hi + 40,
                                              N - N / 20}, std::size_t{1} << 22},
      {"inside it alone, the atom larger than the buffer", {N / 20, N / 2, N - N / 20}, kSmall},
  };
  for (const Case& c : cases) {
    for (const unsigned threads : {1u, 3u, 8u}) {
      const Selected r = select(bits, c.ranks, threads, c.buffer, 5.0, 0, atom);
      ASSERT_TRUE(r.out.whole) << c.name << ", " << threads << " threads";
      for (std::size_t j = 0; j < c.ranks.size(); ++j) {
        EXPECT_TRUE(r.out.found[j]) << c.name << ", " << threads << " threads, rank " << c.ranks[j];
        EXPECT_EQ(r.out.value[j], value(c.ranks[j]))
            << c.name << ", " << threads << " threads, rank " << c.ranks[j];
      }
    }
  }

  // One value of the first round, in one block, lies beside the atom in its bin: that bin is
  // no atom, whichever thread drew the block. On several threads the first narrowing
  // gathers the ends of a bin over every thread's keys; a thread that drew only zeros there
  // would take it for one. Taken several times on 8 threads, so that in some of them the
  // block falls to another thread than the first.
  Atom beside = atom;
  beside.lone = 5 * 4096;
  while (!(scatter(beside.lone, bits) >= atom.lo && scatter(beside.lone, bits) < atom.hi)) ++beside.lone;
  ASSERT_LT(beside.lone, 6u * 4096);
  const auto with_lone = [&](std::uint64_t k) {
    return k == atom.hi ? std::numeric_limits<double>::denorm_min() : value(k);
  };
  // Ranks at the atom's top and none inside it or below it nearby, so that the atom's bin
  // begins a run of bins the first narrowing keeps.
  const std::vector<std::uint64_t> ends{N / 20, atom.hi, atom.hi + 1};
  for (const unsigned threads : {1u, 3u, 8u, 8u, 8u}) {
    const Selected r = select(bits, ends, threads, std::size_t{1} << 22, 5.0, 0, beside);
    ASSERT_TRUE(r.out.whole) << threads << " threads";
    for (std::size_t j = 0; j < ends.size(); ++j) {
      EXPECT_TRUE(r.out.found[j]) << "a value beside the atom, " << threads << " threads, rank " << ends[j];
      EXPECT_EQ(r.out.value[j], with_lone(ends[j]))
          << "a value beside the atom, " << threads << " threads, rank " << ends[j];
    }
  }
}

// Ranks far apart, 2 + i N / 130 at N = 2^27, keep windows of their own up to the last
// narrowing (after 2^26 values, spans of at most 14,500 positions half a million apart);
// ranks close together share one, however many; narrower windows share less.
std::vector<std::uint64_t> apart(std::uint64_t N, std::size_t count) {
  std::vector<std::uint64_t> r;
  for (std::uint64_t i = 0; i < count; ++i) r.push_back(2 + i * (N / 130));
  return r;
}

TEST(WindowSelect, HoldsAtMostKWindowRanksWindows) {
  constexpr std::uint64_t N = std::uint64_t{1} << 27;
  std::vector<std::uint64_t> r = apart(N, kWindowRanks);
  for (const std::uint64_t k : {std::uint64_t{1}, N, std::uint64_t{1}, N, r[3]}) {
    r.push_back(k);  // the ends need no window, a repeat none of its own
  }
  EXPECT_EQ(window_select_windows(N, r), kWindowRanks);
  EXPECT_TRUE(window_select_takes(N, r));
  r.push_back(N - 2);
  EXPECT_EQ(window_select_windows(N, r), kWindowRanks + 1);
  EXPECT_FALSE(window_select_takes(N, r));

  std::vector<std::uint64_t> close;  // 1000 ranks 100 apart about the median
  for (std::uint64_t i = 0; i < 1000; ++i) close.push_back(N / 2 + 100 * i);
  EXPECT_EQ(window_select_windows(N, close), 1u);
  EXPECT_TRUE(window_select_takes(N, close));
  // Without the spread a window spans 16 positions each side: 100 ranks apart are 50
  // positions apart after 2^26 values.
  EXPECT_EQ(window_select_windows(N, close, 0.0), 1000u);
  EXPECT_FALSE(window_select_takes(N, close, 0.0));
  // Two ranks 68,000 apart are 34,000 positions apart after 2^26 values: their spans,
  // 14,498 positions each side with half of the values still to come, keep apart; as
  // spans of draws with replacement (20,496 each side) they would meet.
  EXPECT_EQ(window_select_windows(N, std::vector<std::uint64_t>{N / 2, N / 2 + 68000}), 2u);
  // A stream of at most one round is never narrowed: one window for any ranks.
  std::vector<std::uint64_t> many;
  for (std::uint64_t k = 2; k < 60000; k += 7) many.push_back(k);
  EXPECT_EQ(window_select_windows(65536, many), 1u);
}

// More ranks than a byte holds, close together: one pass finds them all, each the k-th
// smallest.
TEST(WindowSelect, ManyRanksInFewWindows) {
  constexpr int bits = 22;
  constexpr std::uint64_t N = std::uint64_t{1} << bits;
  std::vector<std::uint64_t> r{1, N};
  for (std::uint64_t i = 0; i < 400; ++i) r.push_back(N / 20 - 400 + 2 * i);
  for (std::uint64_t i = 0; i < 100; ++i) r.push_back(N / 2 + i);
  ASSERT_GT(r.size(), 2 * kWindowRanks);
  ASSERT_TRUE(window_select_takes(N, r));
  for (const unsigned threads : {1u, 3u}) {
    const Selected s = select(bits, r, threads);
    ASSERT_TRUE(s.out.whole) << threads << " threads";
    for (std::size_t j = 0; j < r.size(); ++j) {
      EXPECT_TRUE(s.out.found[j]) << "rank " << r[j];
      EXPECT_EQ(s.out.value[j], kth(r[j], bits)) << "rank " << r[j];
    }
  }
}

// Fewer values than a round, a single value, two; a run with too small a buffer, or with
// more ranks than windows, finds nothing; windows too narrow lose ranks, and those they
// find are still exact.
TEST(WindowSelect, ShortStreamsFullBuffersAndLostRanks) {
  struct Case {
    std::string name;
    std::uint64_t N;
    std::vector<std::uint64_t> ranks;
  };
  const Case cases[] = {
      {"one value", 1, {1, 1}},
      {"two values", 2, {1, 2}},
      {"fewer than a round, a part block", 50001, {1, 2, 25000, 50000, 50001}},
  };
  for (const Case& c : cases) {
    // The first N values of a stream of 2^16: their k-th smallest from a sort.
    std::vector<double> v;
    for (std::uint64_t i = 0; i < c.N; ++i) v.push_back(static_cast<double>(scatter(i, 16)) - 32768.0);
    std::sort(v.begin(), v.end());
    const Selected r = select(16, c.ranks, 2, std::size_t{1} << 22, 5.0, c.N);
    ASSERT_TRUE(r.out.whole) << c.name;
    for (std::size_t j = 0; j < c.ranks.size(); ++j) {
      EXPECT_TRUE(r.out.found[j]) << c.name;
      EXPECT_EQ(r.out.value[j], v[c.ranks[j] - 1]) << c.name << " rank " << c.ranks[j];
    }
  }

  const std::vector<std::uint64_t> ranks{1, 1000, 500000, 1048576};
  const Selected full = select(20, ranks, 4, 1000);
  EXPECT_FALSE(full.out.whole);
  EXPECT_EQ(full.out.found, std::vector<bool>(4, false));
  // More windows than a byte holds: nothing found, nothing drawn.
  const std::vector<std::uint64_t> over = apart(std::uint64_t{1} << 27, kWindowRanks + 1);
  const Selected none = select(27, over, 2);
  EXPECT_FALSE(none.out.whole);
  EXPECT_EQ(none.out.found, std::vector<bool>(over.size(), false));
  EXPECT_EQ(none.taken, 0u);

  std::vector<std::uint64_t> spread;
  for (std::uint64_t k = 2; k < 4000000; k += 41999) spread.push_back(k);
  const Selected narrow = select(22, spread, 4, std::size_t{1} << 22, 0.0);
  ASSERT_TRUE(narrow.out.whole);
  std::size_t lost = 0;
  for (std::size_t j = 0; j < spread.size(); ++j) {
    if (!narrow.out.found[j]) {
      ++lost;
      continue;
    }
    EXPECT_EQ(narrow.out.value[j], kth(spread[j], 22)) << spread[j];
  }
  EXPECT_GT(lost, 0u) << "windows of no width lose ranks";
  EXPECT_LT(lost, spread.size());
}

}  // namespace
}  // namespace endow
