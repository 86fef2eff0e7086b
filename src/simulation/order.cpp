// Radix selection of order statistics over replayed passes, finished by std::nth_element.
#include "simulation/order.h"

#include <algorithm>
#include <bit>
#include <numeric>
#include <stdexcept>
#include <utility>

namespace endow {

namespace {

// Key bits a counting pass resolves: 20 in the first pass, over the whole stream (one table
// of 2^20 counts), 16 in later ones (a table of 2^16 counts per bin still open), which
// takes 20 + 16 + 16 + 12 bits in at most four passes.
int bits_after(int depth) { return depth == 0 ? 20 : std::min(16, 64 - depth); }

std::uint64_t key_of(double v) { return order_key(v); }
double value_of(std::uint64_t k) { return key_value(k); }

// Puts the elements at the ascending positions pos[a..b) of [first, last) in place, each the
// one a full sort would put there: select the middle position, then recurse on both sides.
// first stands at position offset.
void multiselect(std::uint64_t* first, std::uint64_t* last, const std::uint64_t* pa,
                 const std::uint64_t* pb, std::uint64_t offset) {
  if (pa == pb) return;
  const std::uint64_t mid = pa[(pb - pa) / 2];
  const auto [pl, pr] = std::equal_range(pa, pb, mid);
  std::uint64_t* nth = first + (mid - offset);
  std::nth_element(first, nth, last);
  multiselect(first, nth, pa, pl, offset);
  multiselect(nth + 1, last, pr, pb, mid + 1);
}

}  // namespace

void select_positions(std::span<std::uint64_t> keys, std::span<const std::uint64_t> positions) {
  multiselect(keys.data(), keys.data() + keys.size(), positions.data(),
              positions.data() + positions.size(), 0);
}

RankSelect::RankSelect(std::uint64_t N, std::span<const std::uint64_t> ranks, std::size_t buffer)
    : n_(N), buffer_limit_(std::max<std::size_t>(buffer, 1)), ranks_(ranks.begin(), ranks.end()),
      values_(ranks.size(), 0.0) {
  if (N < 1 || N > 0xFFFFFFFFu) throw std::invalid_argument("RankSelect: N out of range");
  for (const std::uint64_t r : ranks_) {
    if (r < 1 || r > N) throw std::invalid_argument("RankSelect: rank out of range");
  }
  if (ranks_.empty()) return;
  Group all;
  all.count = N;
  all.wanted.resize(ranks_.size());
  std::iota(all.wanted.begin(), all.wanted.end(), std::size_t{0});
  std::stable_sort(all.wanted.begin(), all.wanted.end(),
                   [&](std::size_t a, std::size_t b) { return ranks_[a] < ranks_[b]; });
  groups_.push_back(std::move(all));
}

void RankSelect::begin_pass() {
  // Keep whole the groups that fit what is left of the buffer, smallest first; count the
  // rest in bins.
  std::vector<std::size_t> order(groups_.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) {
                     return groups_[a].count < groups_[b].count;
                   });
  std::size_t kept = 0, tables = 0;  // values kept, counts in the tables
  for (const std::size_t i : order) {
    Group& g = groups_[i];
    g.filled = 0;
    g.collect = g.count <= buffer_limit_ - kept;
    if (g.collect) {
      g.slot = kept;
      kept += static_cast<std::size_t>(g.count);
    } else {
      g.slot = tables;
      tables += std::size_t{1} << bits_after(g.depth);
    }
  }
  buffer_.assign(kept, 0);
  counts_.assign(tables, 0);
  lo_.resize(groups_.size());
  for (std::size_t i = 0; i < groups_.size(); ++i) lo_[i] = groups_[i].lo;
  taken_ = 0;
}

bool RankSelect::final_pass() const {
  return std::all_of(groups_.begin(), groups_.end(), [](const Group& g) { return g.collect; });
}

void RankSelect::take(std::span<const double> values) {
  taken_ += values.size();
  if (groups_.empty()) return;
  const std::uint64_t first_lo = lo_.front();
  const std::uint64_t last_hi = groups_.back().hi;
  for (const double v : values) {
    const std::uint64_t k = key_of(v);
    if (k < first_lo || k > last_hi) continue;
    std::size_t i = 0;
    if (groups_.size() > 1) {
      i = static_cast<std::size_t>(std::upper_bound(lo_.begin(), lo_.end(), k) - lo_.begin()) - 1;
    }
    Group& g = groups_[i];
    if (k > g.hi) continue;
    if (g.collect) {
      if (g.filled == g.count) throw std::logic_error("RankSelect: the passes differ");
      buffer_[g.slot + g.filled++] = k;
    } else {
      const int bits = bits_after(g.depth);
      const int shift = 64 - bits - g.depth;
      const std::uint64_t mask = (std::uint64_t{1} << bits) - 1;
      ++counts_[g.slot + static_cast<std::size_t>((k >> shift) & mask)];
    }
  }
}

void RankSelect::end_pass() {
  if (taken_ != n_) throw std::logic_error("RankSelect: the passes differ");
  std::vector<Group> next;
  for (Group& g : groups_) {
    if (g.collect) {
      finish_collected(g);
    } else {
      split_counted(g, next);
    }
  }
  groups_ = std::move(next);
  buffer_.clear();
  buffer_.shrink_to_fit();
  counts_.clear();
  counts_.shrink_to_fit();
  ++passes_;
}

void RankSelect::finish_collected(Group& g) {
  if (g.filled != g.count) throw std::logic_error("RankSelect: the passes differ");
  std::uint64_t* first = buffer_.data() + g.slot;
  std::uint64_t* last = first + g.count;
  std::vector<std::uint64_t> pos(g.wanted.size());
  for (std::size_t j = 0; j < g.wanted.size(); ++j) pos[j] = ranks_[g.wanted[j]] - g.below - 1;
  multiselect(first, last, pos.data(), pos.data() + pos.size(), 0);
  for (std::size_t j = 0; j < g.wanted.size(); ++j) values_[g.wanted[j]] = value_of(first[pos[j]]);
}

void RankSelect::split_counted(const Group& g, std::vector<Group>& next) {
  const std::uint32_t* bins = counts_.data() + g.slot;
  const std::size_t bins_n = std::size_t{1} << bits_after(g.depth);
  const int depth = g.depth + bits_after(g.depth);
  const int shift = 64 - depth;
  std::uint64_t total = 0;
  for (std::size_t b = 0; b < bins_n; ++b) total += bins[b];
  if (total != g.count) throw std::logic_error("RankSelect: the passes differ");

  std::size_t b = 0;
  std::uint64_t before = 0;  // values in the bins below b
  for (const std::size_t w : g.wanted) {
    const std::uint64_t r = ranks_[w] - g.below;  // 1 <= r <= count
    while (before + bins[b] < r) before += bins[b++];
    const std::uint64_t lo = g.lo | (static_cast<std::uint64_t>(b) << shift);
    if (depth == 64) {
      values_[w] = value_of(lo);  // every key bit is known
      continue;
    }
    if (next.empty() || next.back().lo != lo) {
      Group s;
      s.lo = lo;
      s.hi = lo | ((std::uint64_t{1} << shift) - 1);
      s.depth = depth;
      s.below = g.below + before;
      s.count = bins[b];
      next.push_back(std::move(s));
    }
    next.back().wanted.push_back(w);
  }
}

}  // namespace endow
