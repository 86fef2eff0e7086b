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

  static std::uint64_t mix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }

  std::uint64_t next() {
    state += kGamma;
    return mix(state);
  }

  // Uniform deviate in the open interval (0, 1): the top 53 bits and a half, times 2^-53.
  // For the top bits all ones that sum rounds up to 2^53; it is kept at the largest double
  // below 1 instead, so that neither 0 nor 1 ever comes out and the normal deviate is
  // always finite. Every other deviate is exactly the sum's.
  static double to_uniform(std::uint64_t bits) {
    const double u = (static_cast<double>(static_cast<std::int64_t>(bits >> 11)) + 0.5) * 0x1p-53;
    return u < 0x1.fffffffffffffp-1 ? u : 0x1.fffffffffffffp-1;
  }
  double uniform() { return to_uniform(next()); }

  // The deviate the generator of SEED gives at its (index + 1)-th call, without the calls
  // before it: the state is then SEED + (index + 1) times the increment.
  static double uniform_at(std::uint64_t SEED, std::uint64_t index) {
    return to_uniform(mix(SEED + (index + 1) * kGamma));
  }
};

}  // namespace endow
