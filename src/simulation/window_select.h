// Selection by narrowing windows: exact order statistics of a stream of values in one pass,
// the values drawn block by block on a crew of threads (sampling bounds around each wanted
// rank and narrowing them as the sample grows, after Floyd and Rivest's SELECT).
//
// The values are taken in rounds: the first 2^16, then three times as many as taken so far,
// so that each round ends at four times the last, the last one at N. Every wanted rank k
// above 1 and below N has a window, an interval of keys (see order_key) that holds its value
// with near certainty: after the first round, all of whose keys are kept, the window of k
// covers the positions n k / N -+ (spread sqrt(n p (1 - p) (N - n) / (N - 1)) + 16) of the n
// values taken so far, p = k / N (the standard deviation of the hypergeometric count of the
// n below the final k-th value), which the final k-th value leaves with a probability of
// less than 1e-6 per round for a spread of 5. A window that reaches the least or the
// largest key seen stays open on that side, so that a rank a few positions from either end
// keeps its window. A round looks up the segment of each key (below a window, in one,
// between two, above all) in a two-level table of its first 24 bits, counts the keys of
// every segment and keeps those in windows; at its end each window narrows to the bins of
// equal key width (at most 4096 over the window) that hold its ranks' new positions, and
// the kept keys that fall out are counted below or dropped above. After the last round
// the k-th value is the (k - b)-th smallest key kept in its window, b the count below the
// window, selected exactly among the keys of the bin that holds it. Ranks 1 and N are the
// least and the largest key, kept as running values of the pass when either is asked for;
// ranks asked for twice share their window. A rank whose value left its window is
// reported as not found, and so is every rank of a run that would hold more than `buffer`
// keys; the caller finds those otherwise (RankSelect). The values found are exact order
// statistics of the N values, whatever the threads.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace endow {

class Crew;

// The most windows one selection holds: the segment of a key among W windows (2 W + 1
// segments, the odd ones inside windows) is kept in a byte, with an even value above them
// set aside. Ranks whose spans of positions meet share a window, so that a quantile and
// the bounds of its interval take one; a selection may ask for any number of ranks whose
// windows stay within this.
inline constexpr std::size_t kWindowRanks = 126;

struct WindowSetup {
  std::uint64_t N = 1;        // values, 1 <= N <= 2^32 - 1
  std::size_t block = 4096;   // values of one block (the last may be shorter); divides 2^16
  unsigned threads = 1;       // threads of the crew, at least 1 (not read with a crew)
  Crew* crew = nullptr;       // a crew lent for the selection, else one of its own
  std::size_t buffer = 0;     // bound on the keys held at once
  double spread = 5.0;        // half-width of a window in standard deviations of its position
  // Called with the fraction of the values taken, from the calling thread only, each time
  // it has grown by about half a percent; may be empty.
  std::function<void(double)> progress;
  // Polled between tasks of blocks: once it is set (non-zero) the selection ends early with
  // nothing found. None when null.
  const std::atomic<int>* stop = nullptr;
};

// The keys of the values first to first + n - 1 (one block: first a multiple of the block,
// n the block or what is left of N), drawn on thread `thread` (0 is the calling thread) into
// memory of that thread's own that stays valid until its next call. Called once per block,
// blocks in any order and on any thread.
using BlockKeys =
    std::function<const std::uint64_t*(unsigned thread, std::uint64_t first, std::size_t n)>;

struct WindowValues {
  bool whole = false;  // false: the keys kept would have exceeded the buffer, or the windows
                       // kWindowRanks
  std::vector<bool> found;   // of each rank: whether its window held it (false unless whole)
  std::vector<double> value;  // of each rank found: the ranks[j]-th smallest value
};

// The most windows the ranks (1 to N, any order, repeats allowed) can need at once with
// the given spread, from their spans of positions at every narrowing, and whether that is
// at most kWindowRanks. Should a pass still need more (empty stretches of keys can keep
// windows apart), it ends as one that exceeded its buffer.
std::size_t window_select_windows(std::uint64_t N, std::span<const std::uint64_t> ranks,
                                  double spread = 5.0);
bool window_select_takes(std::uint64_t N, std::span<const std::uint64_t> ranks,
                         double spread = 5.0);

// Every block of the N values taken once; ranks from 1 to N. For ranks that
// window_select_takes does not take, or a setup out of range, nothing is drawn or found.
WindowValues window_select(const WindowSetup& setup, std::span<const std::uint64_t> ranks,
                           const BlockKeys& keys);

}  // namespace endow
