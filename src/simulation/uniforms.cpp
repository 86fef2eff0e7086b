// The deviates are independent of each other given their index, so the loop runs in
// vectors: the mixing function is integer arithmetic only, and the conversion of the top
// 53 bits to a double is exact.
#include "simulation/uniforms.h"

#include "simulation/splitmix.h"
#include "simulation/vector.h"

namespace endow {

ENDOW_VECTOR_CLONES
void uniforms_at(std::uint64_t SEED, std::uint64_t first, std::uint64_t stride, double* u,
                 std::size_t n) {
  for (std::size_t j = 0; j < n; ++j) u[j] = SplitMix64::uniform_at(SEED, first + stride * j);
}

}  // namespace endow
