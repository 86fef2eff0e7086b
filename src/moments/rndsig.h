// Rounding of a real value to a number of significant decimal digits.
#pragma once

#include <cstdint>

namespace endow {

// X rounded half up in magnitude at its N-th significant digit, the sign put back
// afterwards. 0 gives 0. X is returned unchanged when it is not finite, when N lies outside
// 1 to 9, or when the place value 10^M of the N-th digit is not a normal double.
double RNDSIG(double X, int32_t N);

}  // namespace endow
