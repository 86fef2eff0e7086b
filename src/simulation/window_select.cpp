// Selection by narrowing windows (window_select.h): the rounds, the segments of the keys
// among the windows, the narrowing of the windows and the final selection within them.
#include "simulation/window_select.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include "simulation/crew.h"
#include "simulation/order.h"

namespace endow {

namespace {

constexpr std::uint64_t kFirstRound = std::uint64_t{1} << 16;  // values, all of them kept
constexpr std::uint64_t kBlocksPerTask = 1;  // blocks a thread takes at a time
constexpr double kSlack = 16.0;              // positions a window's half-width adds to spread
constexpr int kTableBits = 20;               // key bits of the segment table

// A window: the keys in [lo, hi]; below: the values taken so far with a key below lo; count:
// those with a key in [lo, hi], which `keys` holds unless lo == hi (all equal, counted only).
struct Window {
  std::uint64_t lo = 0, hi = 0;
  std::uint64_t below = 0, count = 0;
  std::vector<std::uint64_t> keys;
  bool counted() const { return lo == hi; }
};

// Segment of a key among disjoint windows by ascending lo: 2 w + 1 inside window w, 2 w
// below it and above window w - 1. The segment is the number of edges (each lo, each hi + 1)
// not above the key, taken from a table of the key's first 20 bits, except in the few table
// entries that an edge falls into, where the edges are searched.
class Segments {
 public:
  Segments() : table_(std::size_t{1} << kTableBits) {}

  void build(const std::vector<Window>& windows) {
    edges_.clear();
    for (const Window& w : windows) {
      edges_.push_back(w.lo);
      if (w.hi != std::numeric_limits<std::uint64_t>::max()) edges_.push_back(w.hi + 1);
    }
    constexpr int shift = 64 - kTableBits;
    std::size_t t = 0;  // entries below t are filled
    for (std::size_t i = 0; i < edges_.size(); ++i) {
      const auto e = static_cast<std::size_t>(edges_[i] >> shift);
      if (e < t) continue;  // in an entry already left to the search
      std::fill(table_.begin() + static_cast<std::ptrdiff_t>(t),
                table_.begin() + static_cast<std::ptrdiff_t>(e), static_cast<std::uint8_t>(i));
      table_[e] = kSearch;
      t = e + 1;
    }
    std::fill(table_.begin() + static_cast<std::ptrdiff_t>(t), table_.end(),
              static_cast<std::uint8_t>(edges_.size()));
  }

  // seg[j] = the segment of key[j], j < n.
  void of(const std::uint64_t* key, std::uint8_t* seg, std::size_t n) const {
    const std::uint8_t* table = table_.data();
    for (std::size_t j = 0; j < n; ++j) seg[j] = table[key[j] >> (64 - kTableBits)];
    for (std::size_t j = 0; j < n; ++j) {
      if (seg[j] == kSearch) {
        seg[j] = static_cast<std::uint8_t>(
            std::upper_bound(edges_.begin(), edges_.end(), key[j]) - edges_.begin());
      }
    }
  }

 private:
  static constexpr std::uint8_t kSearch = 0xFF;  // 2 kWindowRanks + 1 segments at most
  std::vector<std::uint64_t> edges_;
  std::vector<std::uint8_t> table_;
};

// What one thread gathers in a round: the count of every segment, the kept keys per window.
struct Tally {
  std::vector<std::uint64_t> count;
  std::vector<std::vector<std::uint64_t>> keys;
};

class Selection {
 public:
  Selection(const WindowSetup& setup, std::span<const std::uint64_t> ranks,
            const BlockKeys& keys)
      : setup_(setup), keys_(keys), N_(setup.N), ranks_(ranks.begin(), ranks.end()),
        threads_(std::max(1u, setup.threads)), crew_(threads_), lost_(ranks.size(), false),
        values_(ranks.size(), 0.0) {
    Window all;
    all.lo = 0;
    all.hi = std::numeric_limits<std::uint64_t>::max();
    windows_.push_back(std::move(all));
  }

  // Takes all N values; false when the keys kept would exceed the buffer.
  bool run() {
    std::uint64_t n = 0;
    while (n < N_) {
      const std::uint64_t end = n == 0 ? std::min(N_, kFirstRound) : std::min(N_, 4 * n);
      if (!round(n, end)) return false;
      n = end;
      if (n < N_) narrow(n);
    }
    if (setup_.progress && reported_ < 1.0) setup_.progress(1.0);
    finish();
    return true;
  }

  bool lost(std::size_t j) const { return lost_[j]; }
  double value(std::size_t j) const { return values_[j]; }

 private:
  // Values [from, to) in tasks of whole blocks.
  bool round(std::uint64_t from, std::uint64_t to) {
    segments_.build(windows_);
    const Segments& segments = segments_;
    const std::size_t W = windows_.size();
    // The tallies of the threads keep their memory from round to round.
    std::vector<Tally>& tallies = tallies_;
    for (Tally& t : tallies) {
      t.count.assign(2 * W + 1, 0);
      if (t.keys.size() < W) t.keys.resize(W);
    }
    bool keep[128] = {};
    for (std::size_t w = 0; w < W; ++w) keep[w] = !windows_[w].counted();
    std::uint64_t held = 0;
    for (const Window& w : windows_) held += w.keys.size();
    std::atomic<std::uint64_t> kept{held};
    std::atomic<bool> overflow{false};
    const std::uint64_t limit = setup_.buffer;

    const std::uint64_t block = setup_.block;
    const std::uint64_t first_block = from / block;
    const std::uint64_t blocks = (to - from + block - 1) / block;
    const std::uint64_t tasks = (blocks + kBlocksPerTask - 1) / kBlocksPerTask;
    crew_.run(tasks, [&](unsigned t, std::uint64_t task) {
      if (overflow.load(std::memory_order_relaxed)) return;
      Tally& tally = tallies[t];
      if (!seg_[t]) seg_[t] = std::make_unique<std::vector<std::uint8_t>>(block);  // on its thread
      std::uint8_t* seg = seg_[t]->data();
      const std::uint64_t b1 = std::min(blocks, (task + 1) * kBlocksPerTask);
      for (std::uint64_t b = task * kBlocksPerTask; b < b1; ++b) {
        const std::uint64_t i0 = (first_block + b) * block;
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(block, to - i0));
        const std::uint64_t* key = keys_(t, i0, n);
        std::uint64_t added = 0;
        segments.of(key, seg, n);
        // Four tables of counts, so that runs of keys in one segment do not wait for each
        // other's increments.
        std::uint32_t count[4][256] = {};
        for (std::size_t j = 0; j < n; ++j) ++count[j & 3][seg[j]];
        std::vector<std::uint64_t>* keys = tally.keys.data();
        for (std::size_t j = 0; j < n; ++j) {
          const unsigned g = seg[j];
          if ((g & 1) != 0 && keep[g >> 1]) {
            keys[g >> 1].push_back(key[j]);
            ++added;
          }
        }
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
    if (overflow.load()) return false;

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
    std::vector<std::uint64_t>().swap(windows_[w].keys);
    for (Tally& t : tallies_) std::vector<std::uint64_t>().swap(t.keys[w]);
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

  // A window's keys counted in bins of equal key width, at most kBins of them.
  static constexpr std::uint64_t kBins = 4096;
  struct Bins {
    std::uint64_t least = 0, most = 0;
    int shift = 0;
    std::vector<std::uint64_t> start;  // keys in the bins below each bin, and all of them

    // Over the window's interval, or over its keys' range for the first, unbounded window.
    Bins(const Selection& pass, std::size_t w) {
      least = pass.windows_[w].lo;
      most = pass.windows_[w].hi;
      if (least == 0 && most == std::numeric_limits<std::uint64_t>::max()) {
        least = std::numeric_limits<std::uint64_t>::max();
        most = 0;
        pass.for_each_key(w, [&](std::uint64_t k) {
          least = std::min(least, k);
          most = std::max(most, k);
        });
      }
      while (((most - least) >> shift) >= kBins) ++shift;
      start.assign(static_cast<std::size_t>((most - least) >> shift) + 2, 0);
      pass.for_each_key(w, [&](std::uint64_t k) { ++start[of(k) + 1]; });
      for (std::size_t i = 0; i + 1 < start.size(); ++i) start[i + 1] += start[i];
    }
    std::size_t count() const { return start.size() - 1; }
    std::size_t of(std::uint64_t key) const { return static_cast<std::size_t>((key - least) >> shift); }
    std::size_t holding(std::uint64_t pos) const {  // the bin of the value at position pos
      return static_cast<std::size_t>(std::upper_bound(start.begin(), start.end(), pos) -
                                      start.begin() - 1);
    }
    std::uint64_t lo(std::size_t i) const { return least + (static_cast<std::uint64_t>(i) << shift); }
    std::uint64_t hi(std::size_t i) const {
      return i + 1 == count() ? most : least + (static_cast<std::uint64_t>(i + 1) << shift) - 1;
    }
  };

  // After n values: every rank's window shrinks to the bins of its old window that hold the
  // positions its final value can still take with near certainty; the other keys of the old
  // window are counted below the new windows or dropped above them.
  void narrow(std::uint64_t n) {
    struct Wanted {
      std::uint64_t first, last;  // positions in the window
    };
    std::vector<std::vector<Wanted>> wanted(windows_.size());
    for (std::size_t j = 0; j < ranks_.size(); ++j) {
      if (lost_[j]) continue;
      const double p = static_cast<double>(ranks_[j]) / static_cast<double>(N_);
      const double c = (static_cast<double>(ranks_[j]) - 0.5) * static_cast<double>(n) /
                       static_cast<double>(N_);
      const double half = setup_.spread * std::sqrt(static_cast<double>(n) * p * (1.0 - p)) + kSlack;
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
      // The runs of bins wanted, joined where they meet or overlap.
      std::vector<std::pair<std::size_t, std::size_t>> runs;
      for (const Wanted& x : wanted[w]) runs.emplace_back(bins.holding(x.first), bins.holding(x.last));
      std::sort(runs.begin(), runs.end());
      std::vector<std::int32_t> owner(bins.count(), -1);
      for (const auto& [a, b] : runs) {
        if (!part.empty() && a <= bins.of(part.back().hi) + 1) {
          part.back().hi = std::max(part.back().hi, bins.hi(b));
        } else {
          Window nw;
          nw.lo = bins.lo(a);
          nw.hi = bins.hi(b);
          part.push_back(std::move(nw));
        }
      }
      for (std::size_t c = 0; c < part.size(); ++c) {
        Window& nw = part[c];
        const std::size_t a = bins.of(nw.lo), b = bins.of(nw.hi);
        nw.below = old.below + bins.start[a];
        nw.count = bins.start[b + 1] - bins.start[a];
        std::fill(owner.begin() + static_cast<std::ptrdiff_t>(a),
                  owner.begin() + static_cast<std::ptrdiff_t>(b) + 1, static_cast<std::int32_t>(c));
        if (!nw.counted()) nw.keys.reserve(static_cast<std::size_t>(nw.count));
      }
      for_each_key(w, [&](std::uint64_t k) {
        const std::int32_t c = owner[bins.of(k)];
        if (c >= 0 && !part[static_cast<std::size_t>(c)].counted()) {
          part[static_cast<std::size_t>(c)].keys.push_back(k);
        }
      });
      release(w);
    });
    std::vector<Window> next;
    for (std::vector<Window>& part : parts) {
      for (Window& nw : part) next.push_back(std::move(nw));
    }
    windows_ = std::move(next);
  }

  // The keys at positions of the values in windows, each selected among the keys of its bin.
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
      if (of[w].empty()) return;
      if (win.counted()) {
        for (const std::size_t r : of[w]) requests[r].key = win.lo;
        return;
      }
      const Bins bins(*this, w);
      std::vector<std::uint64_t> in_bin;
      for (const std::size_t r : of[w]) {
        Request& q = requests[r];
        const std::size_t i = bins.holding(q.pos);
        in_bin.clear();
        for_each_key(w, [&](std::uint64_t k) {
          if (bins.of(k) == i) in_bin.push_back(k);
        });
        const auto nth = in_bin.begin() + static_cast<std::ptrdiff_t>(q.pos - bins.start[i]);
        std::nth_element(in_bin.begin(), nth, in_bin.end());
        q.key = *nth;
      }
    });
  }

  // After all N values: the k-th value from its window, if it is there.
  void finish() {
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
  unsigned threads_;
  Crew crew_;
  Segments segments_;
  std::vector<Tally> tallies_ = std::vector<Tally>(threads_);
  std::vector<std::unique_ptr<std::vector<std::uint8_t>>> seg_ =
      std::vector<std::unique_ptr<std::vector<std::uint8_t>>>(threads_);
  std::vector<bool> lost_;
  std::vector<double> values_;
  std::vector<Window> windows_;
  std::atomic<std::uint64_t> done_{0};
  double reported_ = 0.0;
};

}  // namespace

WindowValues window_select(const WindowSetup& setup, std::span<const std::uint64_t> ranks,
                           const BlockKeys& keys) {
  Selection selection(setup, ranks, keys);
  WindowValues out;
  out.whole = selection.run();
  out.found.assign(ranks.size(), false);
  out.value.assign(ranks.size(), 0.0);
  if (!out.whole) return out;
  for (std::size_t j = 0; j < ranks.size(); ++j) {
    out.found[j] = !selection.lost(j);
    out.value[j] = selection.value(j);
  }
  return out;
}

}  // namespace endow
