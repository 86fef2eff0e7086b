// Selection by narrowing windows (window_select.h): the rounds, the segments of the keys
// among the windows, the narrowing of the windows and the final selection within them.
#include "simulation/window_select.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "simulation/crew.h"
#include "simulation/loops.h"
#include "simulation/order.h"

namespace endow {

namespace {

constexpr std::uint64_t kFirstRound = std::uint64_t{1} << 16;  // values, all of them kept
constexpr std::uint64_t kBlocksPerTask = 1;  // blocks a thread takes at a time
constexpr double kSlack = 16.0;              // positions a window's half-width adds to spread
constexpr std::uint64_t kOpen = std::numeric_limits<std::uint64_t>::max();  // hi of an open top

// An allocator that leaves new elements default-initialised, so that a list sized to be
// filled key by key (a narrowing sizes its new windows, then stores every key at its
// place) is not first filled with zeros.
template <class T>
struct Uninitialised : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = Uninitialised<U>;
  };
  Uninitialised() = default;
  template <class U>
  Uninitialised(const Uninitialised<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... A>
  void construct(U* p, A&&... a) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
  }
};
using KeyList = std::vector<std::uint64_t, Uninitialised<std::uint64_t>>;

// A window: the keys in [lo, hi]; below: the values taken so far with a key below lo; count:
// those with a key in [lo, hi], which `keys` holds unless lo == hi (all equal, counted only).
// A window with lo 0 is open at the bottom (nothing lies below it), one with hi kOpen at the
// top.
struct Window {
  std::uint64_t lo = 0, hi = 0;
  std::uint64_t below = 0, count = 0;
  KeyList keys;
  bool counted() const { return lo == hi; }
};

// Segment of a key among disjoint windows by ascending lo: 2 w + 1 inside window w, 2 w
// below it and above window w - 1. The segment is the number of edges (each lo, each hi + 1)
// not above the key, looked up in two levels without a branch: the key's first 16 bits pick
// a row of 256 segments, its next 8 bits the entry of the row. An entry of the first level
// that no edge falls into points to a row that holds its one segment throughout (one such
// row for each segment, shared); each entry that edges fall into has a row of its own,
// where only the entries that an edge falls into (a 2^-12 octave of a double, a few in ten
// thousand of a region's trials) are left to a search of the edges.
class Segments {
 public:
  Segments() : top_(std::size_t{1} << kTopBits) {}

  void build(const std::vector<Window>& windows) {
    edges_.clear();
    for (const Window& w : windows) {
      edges_.push_back(w.lo);
      if (w.hi != kOpen) edges_.push_back(w.hi + 1);
    }
    const std::size_t E = edges_.size();  // at most 2 kWindowRanks
    // Rows 0 to E: the segment s throughout row s; then the rows of the entries edges fall
    // into, in ascending order.
    rows_.resize((E + 1) * kRow);
    for (std::size_t s = 0; s <= E; ++s) {
      std::fill_n(rows_.begin() + static_cast<std::ptrdiff_t>(s * kRow), kRow,
                  static_cast<std::uint8_t>(s));
    }
    std::size_t t = 0;  // first-level entries below t are filled
    for (std::size_t i = 0; i < E;) {
      const auto e = static_cast<std::size_t>(edges_[i] >> kTopShift);
      std::fill(top_.begin() + static_cast<std::ptrdiff_t>(t),
                top_.begin() + static_cast<std::ptrdiff_t>(e), static_cast<std::uint16_t>(i));
      const std::size_t row = rows_.size() / kRow;
      top_[e] = static_cast<std::uint16_t>(row);
      rows_.resize(rows_.size() + kRow);
      std::uint8_t* r = rows_.data() + row * kRow;
      std::size_t u = 0;  // entries of the row below u are filled
      for (; i < E && static_cast<std::size_t>(edges_[i] >> kTopShift) == e; ++i) {
        const auto f = static_cast<std::size_t>((edges_[i] >> kRowShift) & (kRow - 1));
        if (f < u) continue;  // in an entry already left to the search
        std::fill(r + u, r + f, static_cast<std::uint8_t>(i));
        r[f] = kSearch;
        u = f + 1;
      }
      std::fill(r + u, r + kRow, static_cast<std::uint8_t>(i));
      t = e + 1;
    }
    std::fill(top_.begin() + static_cast<std::ptrdiff_t>(t), top_.end(),
              static_cast<std::uint16_t>(E));
  }

  // The segment of a key, or kSearch: then that of search().
  // Even, so that a key left to the search is never taken for one inside a window.
  static constexpr std::uint8_t kSearch = 0xFE;  // 2 kWindowRanks + 1 segments at most
  static_assert(2 * kWindowRanks + 1 <= kSearch);
  // The two levels as plain pointers, to be held in registers across a loop that stores
  // bytes (which the compiler must otherwise assume may change the vectors' own pointers).
  struct Lookup {
    const std::uint16_t* top;
    const std::uint8_t* rows;
    std::uint8_t operator()(std::uint64_t k) const {
      return rows[std::size_t{top[k >> kTopShift]} * kRow + ((k >> kRowShift) & (kRow - 1))];
    }
  };
  Lookup lookup() const { return {top_.data(), rows_.data()}; }
  std::uint8_t search(std::uint64_t k) const {
    return static_cast<std::uint8_t>(std::upper_bound(edges_.begin(), edges_.end(), k) -
                                     edges_.begin());
  }

 private:
  static constexpr int kTopBits = 16, kRowBits = 8;
  static constexpr int kTopShift = 64 - kTopBits, kRowShift = kTopShift - kRowBits;
  static constexpr std::size_t kRow = std::size_t{1} << kRowBits;
  std::vector<std::uint64_t> edges_;
  std::vector<std::uint16_t> top_;  // the row of each first-level entry
  std::vector<std::uint8_t> rows_;  // rows of kRow segments
};

// What one thread gathers in a round: the count of every segment, the kept keys per window;
// and over all its rounds the least and the largest key it took. Each on cache lines of its
// own, and its lists' headers (whose ends move with every key kept) followed by unused
// ones: the arrays of the threads lie side by side, and a line two threads write in turn
// would go back and forth between their cores for every key.
constexpr std::size_t kHeaderPad = 8;  // headers, two cache lines and more
struct alignas(64) Tally {
  std::vector<std::uint64_t> count;
  std::vector<KeyList> keys;
  bool reserved = false;  // its lists of keys reserved for this round
  std::uint64_t least = std::numeric_limits<std::uint64_t>::max(), most = 0;
};

// Where rank k of N is expected among the first n values, c, and the half-width of the
// positions its window covers after them. The first n values are a random n of the N, so
// the count of them below the final k-th value is hypergeometric: its variance
// n p (1 - p) (N - n) / (N - 1) is that of n draws with replacement shrunk by the share of
// the values still to come (at the last narrowing of 10^7 values, by a quarter in the
// standard deviation).
struct Span {
  double c, half;
};
Span span_at(std::uint64_t N, std::uint64_t k, std::uint64_t n, double spread) {
  const double p = static_cast<double>(k) / static_cast<double>(N);
  const double c = (static_cast<double>(k) - 0.5) * static_cast<double>(n) / static_cast<double>(N);
  const double rest = n < N ? static_cast<double>(N - n) / static_cast<double>(N - 1) : 0.0;
  return {c, spread * std::sqrt(static_cast<double>(n) * p * (1.0 - p) * rest) + kSlack};
}

class Selection {
 public:
  // ranks_ holds the distinct ranks above 1 and below N, ascending, each with a window;
  // slot_ of every rank asked for: its index in ranks_, or kLeast or kMost.
  Selection(const WindowSetup& setup, std::span<const std::uint64_t> ranks,
            const BlockKeys& keys)
      : setup_(setup), keys_(keys), N_(setup.N), ranks_(inner_ranks(setup.N, ranks)),
        threads_(setup.crew != nullptr ? setup.crew->threads() : std::max(1u, setup.threads)),
        crew_(setup.crew, threads_), lost_(ranks_.size(), false),
        values_(ranks_.size(), 0.0) {
    for (const std::uint64_t r : ranks) {
      if (r <= 1) {
        slot_.push_back(kLeast);
        extremes_ = true;
      } else if (r >= N_) {
        slot_.push_back(kMost);
        extremes_ = true;
      } else {
        slot_.push_back(static_cast<std::size_t>(
            std::lower_bound(ranks_.begin(), ranks_.end(), r) - ranks_.begin()));
      }
    }
    if (ranks_.empty()) return;  // the least and the largest key need no window
    Window all;
    all.lo = 0;
    all.hi = kOpen;
    windows_.push_back(std::move(all));
  }

  static std::vector<std::uint64_t> inner_ranks(std::uint64_t N,
                                                std::span<const std::uint64_t> ranks) {
    std::vector<std::uint64_t> inner;
    for (const std::uint64_t r : ranks) {
      if (r > 1 && r < N) inner.push_back(r);
    }
    std::sort(inner.begin(), inner.end());
    inner.erase(std::unique(inner.begin(), inner.end()), inner.end());
    return inner;
  }

  // Takes all N values; false when the keys kept would exceed the buffer.
  bool run() {
    std::uint64_t n = 0;
    while (n < N_) {
      const std::uint64_t end = n == 0 ? std::min(N_, kFirstRound) : std::min(N_, 4 * n);
      if (!round(n, end)) return false;
      n = end;
      if (n < N_ && !narrow(n)) return false;
    }
    if (setup_.progress && reported_ < 1.0) setup_.progress(1.0);
    finish();
    return true;
  }

  // Of the j-th rank asked for.
  bool found(std::size_t j) const { return slot_[j] >= kLeast || !lost_[slot_[j]]; }
  double value(std::size_t j) const {
    if (slot_[j] == kLeast) return key_value(least_);
    if (slot_[j] == kMost) return key_value(most_);
    return values_[slot_[j]];
  }

 private:
  static constexpr std::size_t kLeast = std::numeric_limits<std::size_t>::max() - 1;
  static constexpr std::size_t kMost = std::numeric_limits<std::size_t>::max();

  // Values [from, to) in tasks of whole blocks.
  bool round(std::uint64_t from, std::uint64_t to) {
    segments_.build(windows_);
    const Segments& segments = segments_;
    const std::size_t W = windows_.size();
    // The tallies of the threads keep their memory from round to round.
    std::vector<Tally>& tallies = tallies_;
    for (Tally& t : tallies) {
      t.count.assign(2 * W + 1, 0);
      if (t.keys.size() < W + kHeaderPad) t.keys.resize(W + kHeaderPad);
      t.reserved = false;
    }
    // Of each segment: 1 if its keys are kept, inside a window that is not counted.
    std::uint8_t keep[256] = {};
    bool atoms = false;
    for (std::size_t w = 0; w < W; ++w) {
      keep[2 * w + 1] = windows_[w].counted() ? 0 : 1;
      atoms = atoms || windows_[w].counted();
    }
    std::uint64_t held = 0;
    for (const Window& w : windows_) held += w.keys.size();
    std::atomic<std::uint64_t> kept{held};
    std::atomic<bool> overflow{false};
    const std::uint64_t limit = setup_.buffer;

    const std::uint64_t block = setup_.block;
    const std::uint64_t first_block = from / block;
    const std::uint64_t blocks = (to - from + block - 1) / block;
    const std::uint64_t tasks = (blocks + kBlocksPerTask - 1) / kBlocksPerTask;
    const auto stopped = [&] {
      return setup_.stop != nullptr && setup_.stop->load(std::memory_order_relaxed) != 0;
    };
    // What each thread reserves for the keys of each window, at its first block of the
    // round, so that its lists do not grow by copying as they fill (a list that grows by
    // doubling copies about as many keys as it ends with): the window's share of the values
    // so far (all of them in the first round) of a thread's share of the round, a tenth
    // more for the spread of the counts. A thread takes about blocks / threads blocks, and
    // one more at most when the threads keep pace.
    std::vector<std::size_t> expected(W, 0);
    {
      const double taken = static_cast<double>(std::min<std::uint64_t>(
          blocks, (blocks + threads_ - 1) / threads_ + 1));
      const double of_thread = static_cast<double>(to - from) * taken / static_cast<double>(blocks);
      for (std::size_t w = 0; w < W; ++w) {
        const Window& win = windows_[w];
        if (win.counted()) continue;
        const double share =
            from == 0 ? 1.0 : static_cast<double>(win.count) / static_cast<double>(from);
        expected[w] = static_cast<std::size_t>(1.1 * share * of_thread) + 64;
      }
    }
    crew_.run(tasks, [&](unsigned t, std::uint64_t task) {
      if (overflow.load(std::memory_order_relaxed) || stopped()) return;
      Tally& tally = tallies[t];
      if (!tally.reserved) {
        for (std::size_t w = 0; w < W; ++w) tally.keys[w].reserve(expected[w]);
        tally.reserved = true;
      }
      if (!scratch_[t]) scratch_[t] = std::make_unique<Scratch>(block);  // on its thread
      Scratch& scratch = *scratch_[t];
      std::uint64_t* kept_key = scratch.kept_key.data();
      std::uint32_t* searched = scratch.searched.data();
      const std::uint64_t b1 = std::min(blocks, (task + 1) * kBlocksPerTask);
      for (std::uint64_t b = task * kBlocksPerTask; b < b1; ++b) {
        const std::uint64_t i0 = (first_block + b) * block;
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(block, to - i0));
        const std::uint64_t* key = keys_(t, i0, n);
        if (extremes_) loops::key_range(key, n, tally.least, tally.most);
        // Each key counted in its segment (four tables of counts, so that runs of keys in
        // one segment do not wait for each other's increments) and, without a branch, listed
        // when its window keeps it; the few whose segment is left to the search (a branch
        // that is nearly never taken) are then moved to their segments. The kept keys go to
        // their windows after, their segments looked up again: they are a small part of
        // the block, and the loop over all of it then stores one key and one count a key.
        // Without a window that counts its keys (an atom) a key is kept exactly when its
        // segment is odd, which needs no table: the table's load would lie on the path
        // from one kept key's place to the next.
        std::uint32_t count[4][256] = {};
        std::size_t m = 0, q = 0;
        const Segments::Lookup lookup = segments.lookup();
        const std::uint8_t* const keeps = keep;
        const auto scan = [&](auto kept) {
          const auto take = [&](std::size_t j, std::uint32_t* counts) {
            const std::uint64_t k = key[j];
            const std::uint8_t g = lookup(k);
            ++counts[g];
            kept_key[m] = k;
            m += kept(g);
            if (g == Segments::kSearch) [[unlikely]] {
              searched[q++] = static_cast<std::uint32_t>(j);
            }
          };
          std::size_t j = 0;
          for (; j + 4 <= n; j += 4) {
            take(j, count[0]);
            take(j + 1, count[1]);
            take(j + 2, count[2]);
            take(j + 3, count[3]);
          }
          for (; j < n; ++j) take(j, count[0]);
        };
        if (atoms) {
          scan([&](std::uint8_t g) { return std::size_t{keeps[g]}; });
        } else {
          scan([](std::uint8_t g) { return std::size_t{g} & 1; });
        }
        // (The count of kSearch itself, beyond the 2 W + 1 segments, is never read.)
        for (std::size_t i = 0; i < q; ++i) {
          const std::uint64_t k = key[searched[i]];
          const std::uint8_t g = segments.search(k);
          ++count[0][g];
          if (keep[g] != 0) kept_key[m++] = k;
        }
        KeyList* keys = tally.keys.data();
        for (std::size_t i = 0; i < m; ++i) {
          const std::uint64_t k = kept_key[i];
          std::uint8_t g = lookup(k);
          if (g == Segments::kSearch) g = segments.search(k);
          keys[g >> 1].push_back(k);
        }
        const std::uint64_t added = m;
        for (std::size_t g = 0; g < 2 * W + 1; ++g) {
          tally.count[g] += (count[0][g] + count[1][g]) + (count[2][g] + count[3][g]);
        }
        if (kept.fetch_add(added, std::memory_order_relaxed) + added > limit) {
          overflow.store(true, std::memory_order_relaxed);
          return;
        }
      }
      done_.fetch_add((b1 - task * kBlocksPerTask) * block, std::memory_order_relaxed);
      if (t == 0) report();
    });
    if (overflow.load() || stopped()) return false;

    // Counts below each window grow by this round's values below it.
    std::uint64_t below = 0;
    for (std::size_t w = 0; w < W; ++w) {
      Window& win = windows_[w];
      for (const Tally& t : tallies) below += t.count[2 * w];
      win.below += below;
      std::uint64_t inside = 0;
      for (const Tally& t : tallies) inside += t.count[2 * w + 1];
      win.count += inside;
      below += inside;
    }
    return true;
  }

  // The keys of window w: those it held and those the threads kept for it in the last
  // round, left where they are (a copy would double the memory they take).
  template <class F>
  void for_each_key(std::size_t w, const F& f) const {
    for (const std::uint64_t k : windows_[w].keys) f(k);
    for (const Tally& t : tallies_) {
      for (const std::uint64_t k : t.keys[w]) f(k);
    }
  }
  void release(std::size_t w) {
    KeyList().swap(windows_[w].keys);
    for (Tally& t : tallies_) KeyList().swap(t.keys[w]);
  }

  void report() {
    if (!setup_.progress) return;
    const double f = static_cast<double>(done_.load(std::memory_order_relaxed)) /
                     static_cast<double>(N_);
    if (f >= reported_ + 0.005) {
      reported_ = f;
      setup_.progress(std::min(f, 1.0));
    }
  }

  // The window holding position pos (0-based) of the values taken so far, or W.
  std::size_t window_at(std::uint64_t pos) const {
    for (std::size_t w = 0; w < windows_.size(); ++w) {
      const Window& win = windows_[w];
      if (pos >= win.below && pos - win.below < win.count) return w;
    }
    return windows_.size();
  }

  // A window's keys counted in bins of equal key width, at most kBins of them. A window
  // whose keys lie on both sides of 0 has its bins in two parts, from its least key to the
  // largest below 0 and from the least at or above 0 to its largest: the keys of the values
  // between (those nearest 0, a thousand octaves of key width on either side of it that few
  // or no trials reach) would otherwise take nearly all the bins and leave a few coarse
  // ones to the values, so that the windows would hardly narrow. The last bin of the lower
  // part covers that stretch of keys.
  static constexpr std::uint64_t kBins = 4096;
  static constexpr std::uint64_t kZero = std::uint64_t{1} << 63;  // the key of +0
  // What the bins of a window need to know of its keys beyond its interval: the least and
  // the largest key, and whether keys lie below kZero and at or above it, with the largest
  // below and the least above. Gathered over any parts of the keys and joined.
  struct Ends {
    std::uint64_t lo = kOpen, hi = 0, below = 0, above = kOpen;
    bool any_below = false, any_above = false;
    // Without a branch on the key's sign, which for a law on both sides of 0 goes either
    // way at random: 0 leaves the largest below as it is, and kOpen the least above.
    void add(std::uint64_t k) {
      lo = std::min(lo, k);
      hi = std::max(hi, k);
      const bool is_below = k < kZero;
      const std::uint64_t all_below = std::uint64_t{0} - std::uint64_t{is_below};
      below = std::max(below, k & all_below);
      above = std::min(above, k | all_below);
      any_below = any_below || is_below;
      any_above = any_above || !is_below;
    }
    void join(const Ends& e) {
      lo = std::min(lo, e.lo);
      hi = std::max(hi, e.hi);
      below = std::max(below, e.below);
      above = std::min(above, e.above);
      any_below = any_below || e.any_below;
      any_above = any_above || e.any_above;
    }
  };
  // Whether the bins of a window need its Ends.
  static bool needs_ends(const Window& win) {
    return win.lo == 0 || win.hi == kOpen || (win.lo < kZero && win.hi >= kZero);
  }

  struct Bins {
    std::uint64_t least = 0, most = 0;
    int shift = 0;
    // With two parts: the first key of the upper part, and the bins of the lower part.
    bool split = false;
    std::uint64_t upper = 0;
    std::size_t lower_bins = 0;
    std::vector<std::uint64_t> start;  // keys in the bins below each bin, and all of them

    // Over the window's interval, or from its least key at an open bottom and up to its
    // largest key at an open top. A window that is not counted holds at least one key.
    Bins(const Selection& pass, std::size_t w) {
      const Window& win = pass.windows_[w];
      Ends ends;
      if (needs_ends(win)) pass.for_each_key(w, [&](std::uint64_t k) { ends.add(k); });
      lay_out(win, ends);
      pass.for_each_key(w, [&](std::uint64_t k) { ++start[of(k) + 1]; });
      sum_up();
    }
    // The bins alone, from the Ends of all the window's keys (if it needs them); the counts
    // are the caller's to fill in start[i + 1] and sum up.
    Bins(const Window& win, const Ends& ends) { lay_out(win, ends); }

    void lay_out(const Window& win, const Ends& ends) {
      least = win.lo;
      most = win.hi;
      if (needs_ends(win)) {
        if (win.lo == 0) least = ends.lo;
        if (win.hi == kOpen) most = ends.hi;
        upper = ends.above;
        split = ends.any_below && ends.any_above;
      }
      const std::uint64_t below = ends.below;
      const auto bins_of = [&](int s) {
        if (!split) return ((most - least) >> s) + 1;
        return ((below - least) >> s) + 1 + ((most - upper) >> s) + 1;
      };
      while (bins_of(shift) > kBins) ++shift;
      lower_bins = static_cast<std::size_t>(split ? ((below - least) >> shift) + 1 : bins_of(shift));
      start.assign(static_cast<std::size_t>(bins_of(shift)) + 1, 0);
    }
    void sum_up() {
      for (std::size_t i = 0; i + 1 < start.size(); ++i) start[i + 1] += start[i];
    }
    std::size_t count() const { return start.size() - 1; }
    // The part chosen without a branch, for the same reason as Ends::add.
    std::size_t of(std::uint64_t key) const {
      const bool up = split && key >= upper;
      const std::uint64_t from = up ? upper : least;
      const std::size_t first = up ? lower_bins : 0;
      return first + static_cast<std::size_t>((key - from) >> shift);
    }
    std::size_t holding(std::uint64_t pos) const {  // the bin of the value at position pos
      return static_cast<std::size_t>(std::upper_bound(start.begin(), start.end(), pos) -
                                      start.begin() - 1);
    }
    std::uint64_t lo(std::size_t i) const {
      if (i >= lower_bins) return upper + (static_cast<std::uint64_t>(i - lower_bins) << shift);
      return least + (static_cast<std::uint64_t>(i) << shift);
    }
    std::uint64_t hi(std::size_t i) const {
      if (i + 1 == count()) return most;
      if (split && i + 1 == lower_bins) return upper - 1;
      return lo(i + 1) - 1;
    }
  };

  struct Wanted {
    std::uint64_t first, last;  // positions in the window
  };

  // The least and the largest key in a bin (kOpen and 0 in an empty one).
  struct BinEnds {
    std::uint64_t least = kOpen, most = 0;
  };
  // The runs of bins that hold the positions wanted in a window, joined where they meet or
  // overlap.
  using Runs = std::vector<std::pair<std::size_t, std::size_t>>;
  static Runs joined_runs(const std::vector<Wanted>& wanted, const Bins& bins) {
    Runs runs;
    for (const Wanted& x : wanted) runs.emplace_back(bins.holding(x.first), bins.holding(x.last));
    std::sort(runs.begin(), runs.end());
    // Runs with only empty bins between them join too: no key lies between, so the
    // window that covers both holds no more keys than the two.
    Runs joined;
    for (const auto& [a, b] : runs) {
      if (!joined.empty() && bins.start[a] <= bins.start[joined.back().second + 1]) {
        joined.back().second = std::max(joined.back().second, b);
      } else {
        joined.emplace_back(a, b);
      }
    }
    return joined;
  }

  // The new windows of an old one, from its joined runs, its bins and the ends of a bin
  // (ends(i), asked for only of the bins at either end of a run), and the index of the new
  // window each bin goes to (-1: none; its keys are counted below the next or dropped).
  template <class EndsOfBin>
  static void plan(const Window& old, const Runs& joined, const Bins& bins, const EndsOfBin& ends,
                   std::vector<Window>& part, std::vector<std::int32_t>& owner) {
    // A bin at either end of a run whose keys are all one value (an atom of the law, such
    // as totals of exactly 0) becomes a window of its own that counts its keys instead of
    // keeping them: the keys of an atom fill no buffer. Two or more keys of one value: a
    // value that a law without atoms repeats has no chance to speak of, and a single key is
    // no atom.
    const auto atom = [&](std::size_t i) {
      if (bins.start[i + 1] < bins.start[i] + 2) return false;
      const BinEnds e = ends(i);
      return e.least == e.most;
    };
    struct Run {
      std::size_t a, b;
      bool atom;
    };
    std::vector<Run> pieces;
    for (const auto& [a, b] : joined) {
      std::size_t first = a, last = b;
      const bool low = atom(a), high = b > a && atom(b);
      if (low) {
        pieces.push_back({a, a, true});
        ++first;
      }
      if (high) --last;
      if (first <= last) pieces.push_back({first, last, false});
      if (high) pieces.push_back({b, b, true});
    }
    owner.assign(bins.count(), -1);
    for (std::size_t c = 0; c < pieces.size(); ++c) {
      const Run piece = pieces[c];
      const std::size_t a = piece.a, b = piece.b;
      Window nw;
      const std::uint64_t value = piece.atom ? ends(a).least : 0;
      nw.lo = piece.atom ? value : bins.lo(a);
      nw.hi = piece.atom ? value : bins.hi(b);
      if (!nw.counted()) {
        if (a == 0 && old.lo == 0) nw.lo = 0;
        if (b + 1 == bins.count() && old.hi == kOpen) nw.hi = kOpen;
      }
      nw.below = old.below + bins.start[a];
      nw.count = bins.start[b + 1] - bins.start[a];
      std::fill(owner.begin() + static_cast<std::ptrdiff_t>(a),
                owner.begin() + static_cast<std::ptrdiff_t>(b) + 1, static_cast<std::int32_t>(c));
      part.push_back(std::move(nw));
    }
  }

  // Window 0, the only one, narrowed as above with its keys shared out among the crew:
  // each list of keys (the window's own and each thread's of the last round) finds its ends,
  // then counts its keys by bin and finds the least and the largest of each, then, from the
  // windows those counts make, copies its keys into their places in the new windows.
  static constexpr std::uint64_t kSharedNarrow = std::uint64_t{1} << 14;  // keys, at least
  void narrow_shared(const std::vector<Wanted>& wanted, std::vector<Window>& part) {
    const Window& old = windows_[0];
    std::vector<const KeyList*> lists;
    if (!old.keys.empty()) lists.push_back(&old.keys);
    for (const Tally& t : tallies_) {
      if (!t.keys[0].empty()) lists.push_back(&t.keys[0]);
    }
    const std::size_t L = lists.size();
    std::vector<Ends> ends(L);
    // Each list's ends are gathered in a value of the task's own and stored once, and its
    // places (below) kept in a copy of its own: side by side in one array, those of two
    // threads would share cache lines.
    if (needs_ends(old)) {
      crew_.run(L, [&](unsigned, std::uint64_t l) {
        Ends e;
        for (const std::uint64_t k : *lists[l]) e.add(k);
        ends[l] = e;
      });
    }
    Ends all;
    for (const Ends& e : ends) all.join(e);
    Bins bins(old, all);
    const std::size_t B = bins.count();
    std::vector<std::vector<std::uint64_t>> count(L), least(L), most(L);
    crew_.run(L, [&](unsigned, std::uint64_t l) {
      count[l].assign(B, 0);
      least[l].assign(B, kOpen);
      most[l].assign(B, 0);
      for (const std::uint64_t k : *lists[l]) {
        const std::size_t i = bins.of(k);
        ++count[l][i];
        least[l][i] = std::min(least[l][i], k);
        most[l][i] = std::max(most[l][i], k);
      }
    });
    for (std::size_t l = 0; l < L; ++l) {
      for (std::size_t i = 0; i < B; ++i) bins.start[i + 1] += count[l][i];
    }
    bins.sum_up();
    // The ends of a bin over the lists, for the few bins plan asks for.
    const auto bin_ends = [&](std::size_t i) {
      BinEnds e;
      for (std::size_t l = 0; l < L; ++l) {
        e.least = std::min(e.least, least[l][i]);
        e.most = std::max(e.most, most[l][i]);
      }
      return e;
    };
    std::vector<std::int32_t> owner;
    plan(old, joined_runs(wanted, bins), bins, bin_ends, part, owner);
    // Where each list's keys of each new window begin: after those of the lists before it.
    const std::size_t P = part.size();
    std::vector<std::vector<std::uint64_t>> at(L, std::vector<std::uint64_t>(P, 0));
    std::vector<std::uint64_t> filled(P, 0);
    for (std::size_t l = 0; l < L; ++l) {
      for (std::size_t i = 0; i < B; ++i) {
        if (owner[i] >= 0) at[l][static_cast<std::size_t>(owner[i])] += count[l][i];
      }
      for (std::size_t c = 0; c < P; ++c) {
        const std::uint64_t mine = at[l][c];
        at[l][c] = filled[c];
        filled[c] += mine;
      }
    }
    for (Window& nw : part) {
      if (!nw.counted()) nw.keys.resize(static_cast<std::size_t>(nw.count));
    }
    crew_.run(L, [&](unsigned, std::uint64_t l) {
      std::vector<std::uint64_t> next = at[l];
      for (const std::uint64_t k : *lists[l]) {
        const std::int32_t c = owner[bins.of(k)];
        if (c >= 0 && !part[static_cast<std::size_t>(c)].counted()) {
          const auto u = static_cast<std::size_t>(c);
          part[u].keys[static_cast<std::size_t>(next[u]++)] = k;
        }
      }
    });
    release(0);
  }

  // After n values: every rank's window shrinks to the bins of its old window that hold the
  // positions its final value can still take with near certainty; the other keys of the old
  // window are counted below the new windows or dropped above them. A new window that
  // starts at the bottom of an open-bottomed one (lo 0) stays open there, and one that ends
  // at the top of an open-topped one stays open there, unless it holds a single key: the
  // values of later rounds beyond the keys seen so far then fall into it instead of below
  // or above it, so that the ranks a few positions from either end keep their windows
  // however many values follow.
  bool narrow(std::uint64_t n) {
    std::vector<std::vector<Wanted>> wanted(windows_.size());
    for (std::size_t j = 0; j < ranks_.size(); ++j) {
      if (lost_[j]) continue;
      const auto [c, half] = span_at(N_, ranks_[j], n, setup_.spread);
      const auto at = static_cast<std::uint64_t>(c);  // c < n
      const std::size_t w = window_at(at);
      if (w == windows_.size()) {
        lost_[j] = true;
        continue;
      }
      const Window& win = windows_[w];
      const double first = std::max(static_cast<double>(win.below), std::floor(c - half));
      const double last =
          std::min(static_cast<double>(win.below + win.count - 1), std::ceil(c + half));
      wanted[w].push_back({static_cast<std::uint64_t>(first) - win.below,
                           static_cast<std::uint64_t>(last) - win.below});
    }
    std::vector<std::vector<Window>> parts(windows_.size());
    // A single window with many keys (the one that keeps every key of the first round) is
    // narrowed with its keys shared out among the crew; the others each on one thread.
    if (windows_.size() == 1 && threads_ > 1 && !wanted[0].empty() &&
        !windows_[0].counted() && windows_[0].count >= kSharedNarrow) {
      narrow_shared(wanted[0], parts[0]);
    } else {
      crew_.run(windows_.size(), [&](unsigned, std::uint64_t w) {
        Window& old = windows_[w];
        std::vector<Window>& part = parts[w];
        if (wanted[w].empty()) {
          release(w);
          return;
        }
        if (old.counted()) {
          part.push_back(std::move(old));
          return;
        }
        const Bins bins(*this, w);
        const Runs runs = joined_runs(wanted[w], bins);
        // The ends of the bins at either end of a run, the only ones plan asks for, in one
        // pass whose branch is nearly never taken: those bins hold a few keys in a thousand.
        std::vector<std::int32_t> asked(bins.count(), -1);  // index in `ends`, -1: none
        std::vector<BinEnds> ends;
        for (const auto& [a, b] : runs) {
          for (const std::size_t i : {a, b}) {
            if (asked[i] >= 0) continue;
            asked[i] = static_cast<std::int32_t>(ends.size());
            ends.emplace_back();
          }
        }
        for_each_key(w, [&](std::uint64_t k) {
          const std::int32_t e = asked[bins.of(k)];
          if (e >= 0) [[unlikely]] {
            BinEnds& x = ends[static_cast<std::size_t>(e)];
            x.least = std::min(x.least, k);
            x.most = std::max(x.most, k);
          }
        });
        std::vector<std::int32_t> owner;
        plan(old, runs, bins, [&](std::size_t i) { return ends[static_cast<std::size_t>(asked[i])]; },
             part, owner);
        // Each key stored straight at its place in the new window that keeps it, bin after
        // bin, with no branch on where it goes, which for the keys of a window in random
        // order no predictor could guess: a bin whose keys no window keeps stores them all
        // in one slot and stays there.
        std::uint64_t sink = 0;
        std::vector<std::uint64_t*> at(bins.count(), &sink);
        std::vector<std::uint8_t> step(bins.count(), 0);
        for (Window& nw : part) {
          if (!nw.counted()) nw.keys.resize(static_cast<std::size_t>(nw.count));
        }
        for (std::size_t i = 0; i < bins.count(); ++i) {
          if (owner[i] < 0) continue;
          Window& nw = part[static_cast<std::size_t>(owner[i])];
          if (nw.counted()) continue;
          // The window's first bin starts at nw.below - old.below among the old keys.
          at[i] = nw.keys.data() + (bins.start[i] - (nw.below - old.below));
          step[i] = 1;
        }
        for_each_key(w, [&](std::uint64_t k) {
          const std::size_t i = bins.of(k);
          *at[i] = k;
          at[i] += step[i];
        });
        release(w);
      });
    }
    std::vector<Window> next;
    for (std::vector<Window>& part : parts) {
      for (Window& nw : part) next.push_back(std::move(nw));
    }
    windows_ = std::move(next);
    // window_select_takes bounds the windows before the pass; should keys fall so that
    // more remain, the segments no longer fit a byte and the selection gives up.
    return windows_.size() <= kWindowRanks;
  }

  // The keys at positions of the values in windows: the keys of every bin that holds one
  // gathered in one scan of the window, and the positions selected among them.
  struct Request {
    std::size_t w;
    std::uint64_t pos;
    std::uint64_t key = 0;
  };
  void select(std::vector<Request>& requests) {
    std::vector<std::vector<std::size_t>> of(windows_.size());
    for (std::size_t r = 0; r < requests.size(); ++r) of[requests[r].w].push_back(r);
    crew_.run(windows_.size(), [&](unsigned, std::uint64_t w) {
      const Window& win = windows_[w];
      std::vector<std::size_t>& mine = of[w];
      if (mine.empty()) return;
      if (win.counted()) {
        for (const std::size_t r : mine) requests[r].key = win.lo;
        return;
      }
      std::sort(mine.begin(), mine.end(),
                [&](std::size_t a, std::size_t b) { return requests[a].pos < requests[b].pos; });
      const Bins bins(*this, w);
      // The bins wanted, ascending, and the index of each among them.
      std::vector<std::size_t> wanted;
      for (const std::size_t r : mine) {
        const std::size_t i = bins.holding(requests[r].pos);
        if (wanted.empty() || wanted.back() != i) wanted.push_back(i);
      }
      std::vector<std::int32_t> index(bins.count(), -1);
      for (std::size_t i = 0; i < wanted.size(); ++i) index[wanted[i]] = static_cast<std::int32_t>(i);
      std::vector<std::vector<std::uint64_t>> in_bin(wanted.size());
      for (std::size_t i = 0; i < wanted.size(); ++i) {
        const std::size_t b = wanted[i];
        in_bin[i].reserve(static_cast<std::size_t>(bins.start[b + 1] - bins.start[b]));
      }
      for_each_key(w, [&](std::uint64_t k) {
        const std::int32_t i = index[bins.of(k)];
        if (i >= 0) in_bin[static_cast<std::size_t>(i)].push_back(k);
      });
      for (std::size_t q = 0; q < mine.size();) {
        const std::size_t b = bins.holding(requests[mine[q]].pos);
        std::vector<std::uint64_t>& keys = in_bin[static_cast<std::size_t>(index[b])];
        std::vector<std::uint64_t> positions;
        std::size_t e = q;
        for (; e < mine.size() && bins.holding(requests[mine[e]].pos) == b; ++e) {
          positions.push_back(requests[mine[e]].pos - bins.start[b]);
        }
        select_positions(keys, positions);
        for (std::size_t i = q; i < e; ++i) requests[mine[i]].key = keys[positions[i - q]];
        q = e;
      }
    });
  }

  // After all N values: the k-th value from its window, if it is there, and the least and
  // the largest key of all.
  void finish() {
    for (const Tally& t : tallies_) {
      least_ = std::min(least_, t.least);
      most_ = std::max(most_, t.most);
    }
    std::vector<Request> requests;
    std::vector<std::size_t> of;  // rank index of each request
    for (std::size_t j = 0; j < ranks_.size(); ++j) {
      if (lost_[j]) continue;
      const std::size_t w = window_at(ranks_[j] - 1);
      if (w == windows_.size()) {
        lost_[j] = true;
        continue;
      }
      requests.push_back({w, ranks_[j] - 1 - windows_[w].below});
      of.push_back(j);
    }
    select(requests);
    for (std::size_t r = 0; r < requests.size(); ++r) values_[of[r]] = key_value(requests[r].key);
  }

  const WindowSetup& setup_;
  const BlockKeys& keys_;
  std::uint64_t N_;
  std::vector<std::uint64_t> ranks_;
  std::vector<std::size_t> slot_;
  unsigned threads_;
  CrewInUse crew_;
  Segments segments_;
  std::vector<Tally> tallies_ = std::vector<Tally>(threads_);
  // What a thread lists of one block's keys: those kept, and the indices of those left to the
  // search.
  struct Scratch {
    explicit Scratch(std::size_t block) : kept_key(block), searched(block) {}
    std::vector<std::uint64_t> kept_key;
    std::vector<std::uint32_t> searched;
  };
  std::vector<std::unique_ptr<Scratch>> scratch_ = std::vector<std::unique_ptr<Scratch>>(threads_);
  std::vector<bool> lost_;
  std::vector<double> values_;
  std::vector<Window> windows_;
  // The least and the largest key, kept as running values when rank 1 or N is asked for.
  bool extremes_ = false;
  std::uint64_t least_ = kOpen, most_ = 0;
  std::atomic<std::uint64_t> done_{0};
  double reported_ = 0.0;
};

}  // namespace

// The windows a narrowing after n values holds are at most the runs of the ranks whose
// spans of positions, c -+ half, meet or overlap: the bins of meeting spans join. As n grows
// each span shrinks relative to n, so the runs only split from one narrowing to the next;
// the most runs over all narrowings bound the windows of the pass.
std::size_t window_select_windows(std::uint64_t N, std::span<const std::uint64_t> ranks,
                                  double spread) {
  const std::vector<std::uint64_t> inner = Selection::inner_ranks(N, ranks);
  std::size_t most = inner.empty() ? 0 : 1;
  for (std::uint64_t n = kFirstRound; n < N; n *= 4) {
    std::size_t runs = 0;
    double end = -std::numeric_limits<double>::infinity();  // last position of the run so far
    for (const std::uint64_t k : inner) {
      const auto [c, half] = span_at(N, k, n, spread);
      if (std::floor(c - half) > end + 1.0) ++runs;
      end = std::max(end, std::ceil(c + half));
    }
    most = std::max(most, runs);
  }
  return most;
}

bool window_select_takes(std::uint64_t N, std::span<const std::uint64_t> ranks, double spread) {
  return window_select_windows(N, ranks, spread) <= kWindowRanks;
}

WindowValues window_select(const WindowSetup& setup, std::span<const std::uint64_t> ranks,
                           const BlockKeys& keys) {
  WindowValues out;
  out.found.assign(ranks.size(), false);
  out.value.assign(ranks.size(), 0.0);
  if (setup.N < 1 || setup.block < 1 || kFirstRound % setup.block != 0 ||
      !window_select_takes(setup.N, ranks, setup.spread)) {
    return out;
  }
  Selection selection(setup, ranks, keys);
  out.whole = selection.run();
  if (!out.whole) return out;
  for (std::size_t j = 0; j < ranks.size(); ++j) {
    out.found[j] = selection.found(j);
    if (out.found[j]) out.value[j] = selection.value(j);
  }
  return out;
}

}  // namespace endow
