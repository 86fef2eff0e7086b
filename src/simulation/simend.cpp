// The trials of a region, drawn in fixed blocks on any number of threads, and their exact
// order statistics in one pass over the trials.
//
// Each trial forms U as the endowment moments do: the scaled factor values multiplied in
// the order A (times 0.01), F, T, G, then the product of the four scales applied once.
//
// Order statistics in one pass. The trials are taken in rounds: the first 2^16 trials, then
// three times as many as taken so far, so that each round ends at four times the last, the
// last one at N. Every wanted rank k has a window, an interval of keys (see order_key) that
// holds its value with near certainty: after the first round, all of whose keys are kept,
// the window of k covers the positions n k / N -+ (5 sqrt(n p (1 - p)) + 16) of the n trials
// taken so far, p = k / N, which the final k-th value leaves with a probability of less
// than 1e-6 per round. A round looks up the segment of each key (below a window, in one,
// between two, above all) in a table of its first 20 bits, counts the keys of every
// segment and keeps those in windows; at its end each window narrows to the bins of equal
// key width (at most 4096 over the window) that hold its ranks' new positions, and the kept
// keys that fall out are counted below or dropped above. After the last round the k-th
// value is the (k - b)-th smallest key kept in its window, b the count below the window,
// selected exactly among the keys of the bin that holds it. A rank whose value left its
// window, or a run that would hold more than `buffer` keys, is found by RankSelect's
// replayed passes instead (never for a smooth law in practice). Either way the values are
// exact order statistics of the N trials, whatever the threads.
#include "simulation/simend.h"

#include <algorithm>
#include <atomic>
#include <barrier>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "simulation/crew.h"
#include "simulation/splitmix.h"
#include "simulation/vector.h"

namespace endow {

namespace {

constexpr std::size_t kBlock = SimulationOptions::kBlock;
constexpr std::uint64_t kFirstRound = std::uint64_t{1} << 16;  // trials, all of them kept
constexpr std::size_t kMinWindowBuffer = std::size_t{1} << 18;  // smaller: RankSelect alone
constexpr std::uint64_t kBlocksPerTask = 1;  // blocks a thread takes at a time
constexpr double kSlack = 16.0;              // positions a window's half-width adds to spread
constexpr int kTableBits = 20;               // key bits of the segment table

// u[j] = deviate first + 4 j of the stream of SEED.
ENDOW_VECTOR_CLONES
void uniforms(std::uint64_t SEED, std::uint64_t first, double* u, std::size_t n) {
  for (std::size_t j = 0; j < n; ++j) u[j] = SplitMix64::uniform_at(SEED, first + 4 * j);
}

ENDOW_VECTOR_CLONES
void first_factor(const double* x, double* R, std::size_t n) {
  for (std::size_t j = 0; j < n; ++j) R[j] = x[j] * 0.01;
}

ENDOW_VECTOR_CLONES
void next_factor(const double* x, double* R, std::size_t n) {
  for (std::size_t j = 0; j < n; ++j) R[j] = R[j] * x[j];
}

// U = R SC, + 0.0 turning a negative zero into zero, and its ordering key.
ENDOW_VECTOR_CLONES
void finish(double* R, double SC, std::uint64_t* key, std::size_t n) {
  for (std::size_t j = 0; j < n; ++j) {
    const double U = R[j] * SC + 0.0;
    R[j] = U;
    key[j] = order_key(U);
  }
}

// Mean and sum of squared deviations of one block, in eight interleaved partial sums (a
// fixed order of its own, the same on every machine).
struct BlockMoments {
  double mean = 0, m2 = 0;
  std::uint64_t zero = 0, neg = 0;  // values equal to 0 and below it
};
ENDOW_VECTOR_CLONES
BlockMoments block_moments(const double* R, std::size_t n) {
  double s[8] = {}, q[8] = {};
  std::size_t j = 0;
  for (; j + 8 <= n; j += 8) {
    for (std::size_t l = 0; l < 8; ++l) s[l] += R[j + l];
  }
  for (std::size_t l = 0; j + l < n; ++l) s[l] += R[j + l];
  BlockMoments m;
  m.mean = (((s[0] + s[1]) + (s[2] + s[3])) + ((s[4] + s[5]) + (s[6] + s[7]))) /
           static_cast<double>(n);
  for (j = 0; j + 8 <= n; j += 8) {
    for (std::size_t l = 0; l < 8; ++l) {
      const double d = R[j + l] - m.mean;
      q[l] += d * d;
    }
  }
  for (std::size_t l = 0; j + l < n; ++l) {
    const double d = R[j + l] - m.mean;
    q[l] += d * d;
  }
  m.m2 = ((q[0] + q[1]) + (q[2] + q[3])) + ((q[4] + q[5]) + (q[6] + q[7]));
  for (j = 0; j < n; ++j) {
    m.zero += R[j] == 0.0;
    m.neg += R[j] < 0.0;
  }
  return m;
}

// The trials of a region, block by block.
class Trials {
 public:
  Trials(const std::array<SIMFAC, 4>& factors, std::uint64_t SEED)
      : draws_{FactorDraw(factors[0]), FactorDraw(factors[1]), FactorDraw(factors[2]),
               FactorDraw(factors[3])},
        SC_(factors[3].SCALE * (factors[2].SCALE * (factors[1].SCALE * factors[0].SCALE))),
        seed_(SEED) {}

  struct Scratch {
    std::vector<double> u = std::vector<double>(kBlock), x = std::vector<double>(kBlock),
                        U = std::vector<double>(kBlock);
    std::vector<std::uint64_t> key = std::vector<std::uint64_t>(kBlock);
    std::vector<std::uint8_t> seg = std::vector<std::uint8_t>(kBlock);
  };

  // U and its key for the trials i0 to i0 + n - 1 (n <= kBlock) into s.U and s.key.
  void block(std::uint64_t i0, std::size_t n, Scratch& s) const {
    for (std::size_t k = 0; k < 4; ++k) {
      // Deviate 4 (i0 + j) + k goes to factor k of trial i0 + j.
      uniforms(seed_, 4 * i0 + k, s.u.data(), n);
      draws_[k].draw(s.u.data(), s.x.data(), n);
      if (k == 0) {
        first_factor(s.x.data(), s.U.data(), n);
      } else {
        next_factor(s.x.data(), s.U.data(), n);
      }
    }
    finish(s.U.data(), SC_, s.key.data(), n);
  }

 private:
  FactorDraw draws_[4];
  double SC_;
  std::uint64_t seed_;
};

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
  static constexpr std::uint8_t kSearch = 0xFF;  // more than 2 * 127 + 1 segments never occur
  std::vector<std::uint64_t> edges_;
  std::vector<std::uint8_t> table_;
};

// What one thread gathers in a round: the count of every segment, the kept keys per window.
struct Tally {
  std::vector<std::uint64_t> count;
  std::vector<std::vector<std::uint64_t>> keys;
};

class OnePass {
 public:
  OnePass(const KeyBlocks& source, std::uint64_t N, std::span<const std::uint64_t> ranks,
          const SimulationOptions& options, unsigned threads)
      : source_(source), N_(N), ranks_(ranks.begin(), ranks.end()), options_(options),
        threads_(threads), crew_(threads), lost_(ranks.size(), false),
        values_(ranks.size(), 0.0) {
    Window all;
    all.lo = 0;
    all.hi = std::numeric_limits<std::uint64_t>::max();
    windows_.push_back(std::move(all));
  }

  // Takes all N trials; false when the keys kept would exceed the buffer.
  bool run() {
    std::uint64_t n = 0;
    while (n < N_) {
      const std::uint64_t end = n == 0 ? std::min(N_, kFirstRound) : std::min(N_, 4 * n);
      if (!round(n, end)) return false;
      n = end;
      if (n < N_) narrow(n);
    }
    if (options_.progress && reported_ < 1.0) options_.progress(1.0);
    finish();
    return true;
  }

  bool lost(std::size_t j) const { return lost_[j]; }
  double value(std::size_t j) const { return values_[j]; }

 private:
  // Trials [from, to) in tasks of whole blocks.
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
    const std::uint64_t limit = options_.buffer;

    const std::uint64_t first_block = from / kBlock;
    const std::uint64_t blocks = (to - from + kBlock - 1) / kBlock;
    const std::uint64_t tasks = (blocks + kBlocksPerTask - 1) / kBlocksPerTask;
    crew_.run(tasks, [&](unsigned t, std::uint64_t task) {
      if (overflow.load(std::memory_order_relaxed)) return;
      Tally& tally = tallies[t];
      if (seg_[t].empty()) seg_[t].resize(kBlock);  // on its thread
      std::uint8_t* segment = seg_[t].data();
      const std::uint64_t b1 = std::min(blocks, (task + 1) * kBlocksPerTask);
      for (std::uint64_t b = task * kBlocksPerTask; b < b1; ++b) {
        const std::uint64_t i0 = (first_block + b) * kBlock;
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, to - i0));
        const std::uint64_t* key = source_(t, first_block + b, n);
        std::uint64_t added = 0;
        segments.of(key, segment, n);
        // Four tables of counts, so that runs of keys in one segment do not wait for each
        // other's increments.
        std::uint32_t count[4][256] = {};
        for (std::size_t j = 0; j < n; ++j) ++count[j & 3][segment[j]];
        std::vector<std::uint64_t>* keys = tally.keys.data();
        for (std::size_t j = 0; j < n; ++j) {
          const unsigned seg = segment[j];
          if ((seg & 1) != 0 && keep[seg >> 1]) {
            keys[seg >> 1].push_back(key[j]);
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
      done_.fetch_add(b1 * kBlock - task * kBlocksPerTask * kBlock, std::memory_order_relaxed);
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
    if (!options_.progress) return;
    const double f = static_cast<double>(done_.load(std::memory_order_relaxed)) /
                     static_cast<double>(N_);
    if (f >= reported_ + 0.005) {
      reported_ = f;
      options_.progress(std::min(f, 1.0));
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
    Bins(const OnePass& pass, std::size_t w) {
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

  // After n trials: every rank's window shrinks to the bins of its old window that hold the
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
      const double half = options_.spread * std::sqrt(static_cast<double>(n) * p * (1.0 - p)) + kSlack;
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
      // A bin at either end of a new window whose keys are all one value (an atom of the
      // law, such as a total of exactly 0) becomes a window of its own that counts its keys
      // instead of keeping them: the keys of an atom can fill no buffer.
      std::vector<std::uint64_t> least(bins.count(), ~std::uint64_t{0}), most(bins.count(), 0);
      for_each_key(w, [&](std::uint64_t k) {
        const std::size_t i = bins.of(k);
        least[i] = std::min(least[i], k);
        most[i] = std::max(most[i], k);
      });
      const auto atom = [&](std::size_t i) {
        return bins.start[i + 1] > bins.start[i] && least[i] == most[i];
      };
      std::vector<Window> split;
      std::vector<std::pair<std::size_t, std::size_t>> spans;  // the bins of each window
      for (const Window& run : part) {
        const std::size_t a = bins.of(run.lo), b = bins.of(run.hi);
        const bool low_atom = atom(a), high_atom = b > a && atom(b);
        std::uint64_t lo = run.lo, hi = run.hi;
        std::size_t first = a, last = b;
        if (low_atom) {
          Window nw;
          nw.lo = nw.hi = least[a];
          split.push_back(std::move(nw));
          spans.emplace_back(a, a);
          lo = least[a] + 1;
          first = a + 1;
        }
        if (high_atom) {
          hi = least[b] - 1;
          last = b - 1;
        }
        if ((a != b || !low_atom) && lo <= hi) {
          Window nw;
          nw.lo = lo;
          nw.hi = hi;
          split.push_back(std::move(nw));
          spans.emplace_back(first, last);
        }
        if (high_atom) {
          Window nw;
          nw.lo = nw.hi = least[b];
          split.push_back(std::move(nw));
          spans.emplace_back(b, b);
        }
      }
      part = std::move(split);
      for (std::size_t c = 0; c < part.size(); ++c) {
        Window& nw = part[c];
        const auto [a, b] = spans[c];
        // A window between two atoms of neighbouring bins holds no bin and no key so far.
        nw.below = old.below + bins.start[std::min(a, b + 1)];
        nw.count = a <= b ? bins.start[b + 1] - bins.start[a] : 0;
        if (a <= b) {
          std::fill(owner.begin() + static_cast<std::ptrdiff_t>(a),
                    owner.begin() + static_cast<std::ptrdiff_t>(b) + 1, static_cast<std::int32_t>(c));
        }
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

  // After all N trials: the k-th value from its window, if it is there.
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

  const KeyBlocks& source_;
  std::uint64_t N_;
  std::vector<std::uint64_t> ranks_;
  const SimulationOptions& options_;
  unsigned threads_;
  Crew crew_;
  Segments segments_;
  std::vector<Tally> tallies_ = std::vector<Tally>(threads_);
  std::vector<std::vector<std::uint8_t>> seg_ = std::vector<std::vector<std::uint8_t>>(threads_);
  std::vector<bool> lost_;
  std::vector<double> values_;
  std::vector<Window> windows_;
  std::atomic<std::uint64_t> done_{0};
  double reported_ = 0.0;
};

}  // namespace

OnePassSelection one_pass_select(const KeyBlocks& source, std::uint64_t N,
                                 std::span<const std::uint64_t> ranks,
                                 const SimulationOptions& options) {
  if (ranks.size() > 127) throw std::invalid_argument("one_pass_select: more than 127 ranks");
  OnePass pass(source, N, ranks, options, thread_count(options.threads));
  OnePassSelection out;
  out.whole = pass.run();
  for (std::size_t j = 0; j < ranks.size(); ++j) {
    out.lost.push_back(!out.whole || pass.lost(j));
    out.values.push_back(out.lost.back() ? 0.0 : pass.value(j));
  }
  return out;
}

std::uint64_t SIMRNK(std::uint64_t N, double P) {
  const double x = static_cast<double>(N) * P;
  if (!(x > 1.0)) return 1;
  if (x >= static_cast<double>(N)) return N;
  return static_cast<std::uint64_t>(std::ceil(x));
}

SimulatedEndowment SIMEND(const std::array<SIMFAC, 4>& factors, std::uint64_t N,
                          std::uint64_t SEED, std::span<const double> P, std::span<double> X,
                          const SimulationOptions& options) {
  if (X.size() != P.size()) throw std::invalid_argument("SIMEND: X and P differ in length");
  if (N < 1 || N > 0xFFFFFFFFu) throw std::invalid_argument("SIMEND: N out of range");
  const Trials trials(factors, SEED);
  const unsigned threads = thread_count(options.threads);
  std::vector<std::uint64_t> ranks(P.size());
  for (std::size_t j = 0; j < P.size(); ++j) ranks[j] = SIMRNK(N, P[j]);
  const std::uint64_t blocks = (N + kBlock - 1) / kBlock;
  std::vector<BlockMoments> moments(static_cast<std::size_t>(blocks));

  SimulatedEndowment out;
  std::vector<std::size_t> rest;  // indices of the ranks the passes of RankSelect find
  // The segment table holds at most 2 * 38 + 1 segments of 19 + 19 ranks.
  // Each thread draws its blocks into scratch of its own, made on that thread.
  std::vector<std::unique_ptr<Trials::Scratch>> scratch(threads);
  const KeyBlocks source = [&](unsigned t, std::uint64_t b, std::size_t n) {
    if (!scratch[t]) scratch[t] = std::make_unique<Trials::Scratch>();
    Trials::Scratch& s = *scratch[t];
    trials.block(b * kBlock, n, s);
    moments[b] = block_moments(s.U.data(), n);
    if (options.trials) options.trials(b * kBlock, std::span<const double>(s.U.data(), n));
    return static_cast<const std::uint64_t*>(s.key.data());
  };
  if (options.buffer >= kMinWindowBuffer && P.size() <= kOnePassLevels) {
    OnePass pass(source, N, ranks, options, threads);
    const bool whole = pass.run();
    out.passes = 1;
    for (std::size_t j = 0; j < P.size(); ++j) {
      if (whole && !pass.lost(j)) {
        X[j] = pass.value(j);
      } else {
        rest.push_back(j);
      }
    }
    if (!whole) out.passes = 0;  // the moments come from the passes below
  } else {
    for (std::size_t j = 0; j < P.size(); ++j) rest.push_back(j);
  }
  if (!rest.empty() || out.passes == 0) {
    std::vector<std::uint64_t> wanted(rest.size());
    for (std::size_t i = 0; i < rest.size(); ++i) wanted[i] = ranks[rest[i]];
    RankSelect select(N, wanted, options.buffer);
    Trials::Scratch s;
    const bool fresh = out.passes == 0;
    for (int pass = 0; !select.done() || (fresh && pass == 0); ++pass) {
      select.begin_pass();
      for (std::uint64_t b = 0; b < blocks; ++b) {
        const std::uint64_t i0 = b * kBlock;
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, N - i0));
        trials.block(i0, n, s);
        if (fresh && pass == 0) moments[b] = block_moments(s.U.data(), n);
        if (fresh && pass == 0 && options.trials) options.trials(i0, std::span<const double>(s.U.data(), n));
        select.take(std::span<const double>(s.U.data(), n));
      }
      select.end_pass();
    }
    out.passes += select.passes();
    for (std::size_t i = 0; i < rest.size(); ++i) X[rest[i]] = select.value(i);
  }

  // The moments of the blocks merged in block order (Chan, Golub and LeVeque).
  double mean = 0.0, m2 = 0.0, n = 0.0;
  for (std::uint64_t b = 0; b < blocks; ++b) {
    const double nb = static_cast<double>(std::min<std::uint64_t>(kBlock, N - b * kBlock));
    const double total = n + nb;
    const double d = moments[b].mean - mean;
    mean += d * (nb / total);
    m2 += moments[b].m2 + d * d * (n * nb / total);
    n = total;
  }
  out.MEAN = mean;
  out.VAR = N > 1 ? m2 / static_cast<double>(N - 1) : 0.0;
  std::uint64_t zero = 0, neg = 0;
  for (const BlockMoments& b : moments) {
    zero += b.zero;
    neg += b.neg;
  }
  out.ZERO = static_cast<double>(zero) / static_cast<double>(N);
  out.NEG = static_cast<double>(neg) / static_cast<double>(N);
  return out;
}

SimulatedEndowment SIMEND(const std::array<SIMFAC, 4>& factors, std::uint64_t N,
                          std::uint64_t SEED, std::span<const double> P, std::span<double> X,
                          std::size_t buffer) {
  SimulationOptions options;
  options.buffer = buffer;
  return SIMEND(factors, N, SEED, P, X, options);
}

RankInterval SIMCIR(std::uint64_t N, double P) {
  const double n = static_cast<double>(N);
  const double s = 1.96 * std::sqrt(n * P * (1.0 - P));
  const double lo = std::floor(n * P - s), hi = std::ceil(n * P + s);
  RankInterval r;
  r.low = lo >= 1.0 ? static_cast<std::uint64_t>(std::min(lo, n)) : 1;
  r.high = hi >= 1.0 ? static_cast<std::uint64_t>(std::min(hi, n)) : 1;
  return r;
}

SimulatedPercentiles SIMPCT(const std::array<SIMFAC, 4>& factors, double PO,
                            const std::array<double, 19>& PLEV, std::uint64_t N,
                            std::uint64_t SEED, const SimulationOptions& options,
                            bool intervals) {
  // The 19 levels of U, then the levels of U that the unconditional quantiles need, then
  // (with intervals) the levels whose ranks bound each interval: a rank r is asked for as
  // the level (r - 1/2) / N, which SIMRNK turns back into r.
  std::vector<double> levels(PLEV.begin(), PLEV.end());
  std::array<int, 19> from{};  // index in levels of each unconditional quantile, -1: zero
  const double c = 1.0 - PO;
  for (std::size_t j = 0; j < 19; ++j) {
    const double p = PLEV[j] <= c ? 0.0 : (PLEV[j] - c) / PO;
    from[j] = p > 0.0 ? static_cast<int>(levels.size()) : -1;
    if (p > 0.0) levels.push_back(p);
  }
  const std::size_t quantiles = levels.size();
  if (intervals) {
    for (std::size_t i = 0; i < quantiles; ++i) {
      const RankInterval r = SIMCIR(N, levels[i]);
      levels.push_back((static_cast<double>(r.low) - 0.5) / static_cast<double>(N));
      levels.push_back((static_cast<double>(r.high) - 0.5) / static_cast<double>(N));
    }
  }
  // The one-pass selection takes at most 38 levels: the intervals' bounds are found by
  // further simulations of the same trials, 38 levels at a time.
  std::vector<double> values(levels.size());
  SimulatedPercentiles out;
  out.sample = SIMEND(factors, N, SEED, std::span<const double>(levels.data(), quantiles),
                      std::span<double>(values.data(), quantiles), options);
  for (std::size_t first = quantiles; first < levels.size(); first += kOnePassLevels) {
    const std::size_t n = std::min(kOnePassLevels, levels.size() - first);
    SIMEND(factors, N, SEED, std::span<const double>(levels.data() + first, n),
           std::span<double>(values.data() + first, n), options);
  }
  const auto low = [&](std::size_t i) { return values[quantiles + 2 * i]; };
  const auto high = [&](std::size_t i) { return values[quantiles + 2 * i + 1]; };
  for (std::size_t j = 0; j < 19; ++j) {
    out.XPCT[j] = values[j];
    const bool zero = from[j] < 0;
    const auto k = static_cast<std::size_t>(zero ? 0 : from[j]);
    out.EPCT[j] = zero ? 0.0 : values[k];
    if (intervals) {
      out.XLOW[j] = low(j);
      out.XHIGH[j] = high(j);
      out.ELOW[j] = zero ? 0.0 : low(k);
      out.EHIGH[j] = zero ? 0.0 : high(k);
    }
  }
  return out;
}

SimulatedPercentiles SIMPCT(const std::array<SIMFAC, 4>& factors, double PO,
                            const std::array<double, 19>& PLEV, std::uint64_t N,
                            std::uint64_t SEED, std::size_t buffer) {
  SimulationOptions options;
  options.buffer = buffer;
  return SIMPCT(factors, PO, PLEV, N, SEED, options);
}

}  // namespace endow
