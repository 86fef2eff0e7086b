// Rounding to N significant digits: K = floor(log10|X|) gives the decade, S = 10^(K-N+1)
// the place value of the N-th digit, and the magnitude is rounded half up to a whole
// number of S.
#include "moments/rndsig.h"

#include <cmath>
#include <limits>

namespace endow {

double RNDSIG(double X, int32_t N) {
  if (X == 0.0) return 0.0;
  if (!std::isfinite(X) || N < 1 || N > 9) return X;
  const double ax = std::fabs(X);
  // |X| is finite and non-zero, so its common logarithm lies within about +-324.
  const int32_t K = static_cast<int32_t>(std::floor(std::log10(ax)));
  const int32_t M = K - N + 1;
  const double S = std::pow(10.0, static_cast<double>(M));
  if (!(S >= std::numeric_limits<double>::min()) || !std::isfinite(S)) return X;
  const double q = ax / S + 0.5;
  // q is below 10^N + 1 for N <= 9 and so fits a 32-bit integer; checked all the same.
  if (!(q < 2147483648.0)) return X;
  const double r = static_cast<double>(static_cast<int32_t>(q)) * S;
  return X < 0.0 ? -r : r;
}

}  // namespace endow
