// SplitMix64 generator (Steele, Lea & Flood, "Fast splittable pseudorandom number
// generators", OOPSLA 2014): a 64-bit counter advanced by the golden-ratio increment and
// passed through a fixed mixing function. Its output depends on nothing but the seed, in
// integer arithmetic only, so the same seed gives the same numbers on every machine.
#pragma once

#include <cstdint>

namespace endow {

struct SplitMix64 {
  static constexpr std::uint64_t kGamma = 0x9E3779B97F4A7C15u;

  std::uint64_t state = 0;

  std::uint64_t next() {
    state += kGamma;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }

  // Uniform deviate in the open interval (0, 1): the top 53 bits and a half, times 2^-53.
  // Neither 0 nor 1 ever comes out, so its normal deviate is always finite.
  double uniform() { return (static_cast<double>(next() >> 11) + 0.5) * 0x1p-53; }
};

}  // namespace endow
