// The uniform deviates of a SplitMix64 stream at evenly spaced indices, many at a time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace endow {

// u[j] = SplitMix64::uniform_at(SEED, first + stride j) for j < n: the same bits as one
// call for each, in integer vector loops.
void uniforms_at(std::uint64_t SEED, std::uint64_t first, std::uint64_t stride, double* u,
                 std::size_t n);

}  // namespace endow
