// Exact order statistics of a long stream of values in bounded memory.
//
// The stream is passed over as often as needed; every pass must deliver the same values
// (in any order). A stream of at most `buffer` values is held whole in one pass and the
// wanted order statistics are selected with std::nth_element. A longer stream is narrowed
// down by radix selection on the values' 64-bit ordering keys: the first pass counts the
// values in 2^20 bins of the first 20 key bits, each later pass counts, within every bin
// that holds a wanted rank, the values in 2^16 bins of the next 16 bits, and as soon as such
// a bin holds no more values than fit the buffer, the next pass keeps them and selects
// within them. That takes two or three passes for a smooth law, at most five for any
// stream, and never more than `buffer` values (8 bytes each) plus 4 MiB of counts in the
// first pass or 256 KiB per wanted rank in a later one. The order of the values is total:
// NaNs sort below -infinity (negative sign bit) or above +infinity, and -0 below +0.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace endow {

// Unsigned 64-bit key in the total order of the values above: a negative value (sign bit
// set) has all bits flipped, any other only the sign bit.
inline std::uint64_t order_key(double v) {
  const auto b = std::bit_cast<std::uint64_t>(v);
  const auto negative = static_cast<std::uint64_t>(static_cast<std::int64_t>(b) >> 63);
  return b ^ (negative | (std::uint64_t{1} << 63));
}
inline double key_value(std::uint64_t k) {
  return std::bit_cast<double>((k >> 63) != 0 ? k & ~(std::uint64_t{1} << 63) : ~k);
}

// Puts the elements at the ascending positions `positions` of `keys` in place, each the one
// a full sort would put there (nth_element at the middle position, then on both sides).
void select_positions(std::span<std::uint64_t> keys, std::span<const std::uint64_t> positions);

class RankSelect {
 public:
  static constexpr std::size_t kBuffer = std::size_t{1} << 22;  // 4194304 values, 32 MiB

  // N values, 1 <= N <= 2^32 - 1; ranks from 1 (the smallest) to N, any order, repeats
  // allowed. Throws std::invalid_argument otherwise.
  RankSelect(std::uint64_t N, std::span<const std::uint64_t> ranks, std::size_t buffer = kBuffer);

  bool done() const { return groups_.empty(); }
  void begin_pass();
  // After begin_pass(): this pass keeps every group whole, so that it is the last.
  bool final_pass() const;
  void take(std::span<const double> values);
  // Throws std::logic_error when the pass did not deliver the N values of the first.
  void end_pass();
  int passes() const { return passes_; }

  // The ranks[i]-th smallest value, once done().
  double value(std::size_t i) const { return values_[i]; }

 private:
  // The values whose keys lie in [lo, hi], the keys sharing their first `depth` bits, and the
  // wanted ranks among them.
  struct Group {
    std::uint64_t lo = 0, hi = ~std::uint64_t{0};
    int depth = 0;
    std::uint64_t below = 0;  // values with a key below lo
    std::uint64_t count = 0;  // values with a key in [lo, hi]
    std::vector<std::size_t> wanted;  // indices into ranks_, by ascending rank
    bool collect = false;     // this pass keeps the values, else counts them in bins
    std::size_t slot = 0;     // start of its segment of buffer_ or its table in counts_
    std::size_t filled = 0;
  };

  void finish_collected(Group& g);
  void split_counted(const Group& g, std::vector<Group>& next);

  std::uint64_t n_;
  std::size_t buffer_limit_;
  std::vector<std::uint64_t> ranks_;
  std::vector<double> values_;
  std::vector<Group> groups_;     // disjoint, by ascending lo
  std::vector<std::uint64_t> lo_; // lo of each group, for the search
  std::vector<std::uint64_t> buffer_;
  std::vector<std::uint32_t> counts_;
  std::uint64_t taken_ = 0;
  int passes_ = 0;
};

}  // namespace endow
