// Wichura, AS 241 PPND16 (Applied Statistics 37, 1988): the inverse of the standard normal
// distribution function by three rational approximations of degree 7: in q = p - 1/2 for
// |q| <= 0.425, and in r = sqrt(-ln(min(p, 1 - p))) for r <= 5 and for r > 5. The
// coefficients are those of the published algorithm; ln is the simulation's own
// (fixed_math.h), so that the scalar and the vector forms give the same bits on any
// processor. PHIERF is the distribution function through std::erfc.
#include "simulation/normal.h"

#include "simulation/as241.h"
#include "simulation/fixed_math.h"
#include "simulation/loops.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace endow {

using namespace as241;

double PHIERF(double Z) { return 0.5 * std::erfc(-Z * 0.70710678118654752440); }

double PPND16(double P) {
  const double q = P - 0.5;
  if (std::fabs(q) <= kSplit1) {
    const double r = kConst1 - q * q;
    return q * horner7(kA, r) / horner7(kB, r);
  }
  if (std::isnan(P)) return P;
  double r = q < 0.0 ? P : 1.0 - P;
  if (r <= 0.0) {
    return q < 0.0 ? -std::numeric_limits<double>::infinity()
                   : std::numeric_limits<double>::infinity();
  }
  r = std::sqrt(-log_fixed(r));
  double z;
  if (r <= kSplit2) {
    r = r - kConst2;
    z = horner7(kC, r) / horner7(kD, r);
  } else {
    r = r - kSplit2;
    z = horner7(kE, r) / horner7(kF, r);
  }
  return q < 0.0 ? -z : z;
}

// The central range for every element (loops.h), then the tails gathered: their ln r in
// vectors, both rational approximations in vectors.
void PPND16(const double* u, double p0, double dp, double* z, std::size_t n) {
  constexpr std::size_t kChunk = 512;
  double p[kChunk], q[kChunk], r[kChunk], zt[kChunk];
  std::uint32_t tail[kChunk];
  for (std::size_t i0 = 0; i0 < n; i0 += kChunk) {
    const std::size_t m = std::min(kChunk, n - i0);
    loops::central(u + i0, p0, dp, z + i0, p, m);
    std::size_t t = 0;
    for (std::size_t i = 0; i < m; ++i) {
      tail[t] = static_cast<std::uint32_t>(i);
      t += !(std::fabs(p[i] - 0.5) <= kSplit1);
    }
    for (std::size_t j = 0; j < t; ++j) {
      const double P = p[tail[j]];
      q[j] = P - 0.5;
      r[j] = q[j] < 0.0 ? P : 1.0 - P;
    }
    log_fixed(r, zt, t);
    loops::tails(zt, q, zt, t);
    // p = 0, p = 1 or a NaN: the infinities or the NaN of PPND16.
    for (std::size_t j = 0; j < t; ++j) z[i0 + tail[j]] = r[j] > 0.0 ? zt[j] : PPND16(p[tail[j]]);
  }
}

}  // namespace endow
