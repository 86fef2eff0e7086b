// Wichura, AS 241 PPND16 (Applied Statistics 37, 1988): the inverse of the standard normal
// distribution function by three rational approximations of degree 7: in q = p - 1/2 for
// |q| <= 0.425, and in r = sqrt(-ln(min(p, 1 - p))) for r <= 5 and for r > 5. The
// coefficients are those of the published algorithm; ln is the simulation's own
// (fixed_math.h), so that the scalar and the vector forms give the same bits on any
// processor. PHIERF is the distribution function through std::erfc.
#include "simulation/normal.h"

#include "simulation/fixed_math.h"
#include "simulation/vector.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace endow {

namespace {

constexpr double kSplit1 = 0.425;
constexpr double kSplit2 = 5.0;
constexpr double kConst1 = 0.180625;
constexpr double kConst2 = 1.6;

// |q| <= 0.425
constexpr double kA[8] = {3.3871328727963666080e0, 1.3314166789178437745e+2,
                          1.9715909503065514427e+3, 1.3731693765509461125e+4,
                          4.5921953931549871457e+4, 6.7265770927008700853e+4,
                          3.3430575583588128105e+4, 2.5090809287301226727e+3};
constexpr double kB[8] = {1.0,
                          4.2313330701600911252e+1, 6.8718700749205790830e+2,
                          5.3941960214247511077e+3, 2.1213794301586595867e+4,
                          3.9307895800092710610e+4, 2.8729085735721942674e+4,
                          5.2264952788528545610e+3};
// r <= 5: p not close to 0, 1/2 or 1
constexpr double kC[8] = {1.42343711074968357734e0, 4.63033784615654529590e0,
                          5.76949722146069140550e0, 3.64784832476320460504e0,
                          1.27045825245236838258e0, 2.41780725177450611770e-1,
                          2.27238449892691845833e-2, 7.74545014278341407640e-4};
constexpr double kD[8] = {1.0,
                          2.05319162663775882187e0, 1.67638483018380384940e0,
                          6.89767334985100004550e-1, 1.48103976427480074590e-1,
                          1.51986665636164571966e-2, 5.47593808499534494600e-4,
                          1.05075007164441684324e-9};
// r > 5: p near 0 or 1
constexpr double kE[8] = {6.65790464350110377720e0, 5.46378491116411436990e0,
                          1.78482653991729133580e0, 2.96560571828504891230e-1,
                          2.65321895265761230930e-2, 1.24266094738807843860e-3,
                          2.71155556874348757815e-5, 2.01033439929228813265e-7};
constexpr double kF[8] = {1.0,
                          5.99832206555887937690e-1, 1.36929880922735805310e-1,
                          1.48753612908506148525e-2, 7.86869131145613259100e-4,
                          1.84631831751005468180e-5, 1.42151175831644588870e-7,
                          2.04426310338993978564e-15};

// (((((((c7 r + c6) r + c5) r + c4) r + c3) r + c2) r + c1) r + c0), written out so that
// the numerator and the denominator are evaluated side by side.
inline double horner7(const double (&c)[8], double r) {
  return ((((((c[7] * r + c[6]) * r + c[5]) * r + c[4]) * r + c[3]) * r + c[2]) * r + c[1]) * r +
         c[0];
}

// The central range for every element, whatever its range: z[i] = q A(r) / B(r) with
// q = p - 1/2, r = 0.180625 - q^2, as PPND16 evaluates it; p kept for the tails.
ENDOW_VECTOR_CLONES
void central(const double* u, double p0, double dp, double* z, double* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const double P = p0 + u[i] * dp;
    const double q = P - 0.5;
    const double r = kConst1 - q * q;
    p[i] = P;
    z[i] = q * horner7(kA, r) / horner7(kB, r);
  }
}

// The tails, from ln r with r = min(p, 1 - p) and q = p - 1/2: s = sqrt(-ln r), both
// rational approximations, the one for the range of s, with the sign of q, as PPND16
// evaluates them.
ENDOW_VECTOR_CLONES
void tails(const double* lr, const double* q, double* z, std::size_t n) {
  for (std::size_t j = 0; j < n; ++j) {
    const double r = std::sqrt(-lr[j]);
    const double a = r - kConst2;
    const double b = r - kSplit2;
    const double near = horner7(kC, a) / horner7(kD, a);
    const double far = horner7(kE, b) / horner7(kF, b);
    const double v = r <= kSplit2 ? near : far;
    z[j] = q[j] < 0.0 ? -v : v;
  }
}

}  // namespace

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

void PPND16(const double* u, double p0, double dp, double* z, std::size_t n) {
  constexpr std::size_t kChunk = 512;
  double p[kChunk], q[kChunk], r[kChunk], zt[kChunk];
  std::uint32_t tail[kChunk];
  for (std::size_t i0 = 0; i0 < n; i0 += kChunk) {
    const std::size_t m = std::min(kChunk, n - i0);
    central(u + i0, p0, dp, z + i0, p, m);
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
    tails(zt, q, zt, t);
    // p = 0, p = 1 or a NaN: the infinities or the NaN of PPND16.
    for (std::size_t j = 0; j < t; ++j) z[i0 + tail[j]] = r[j] > 0.0 ? zt[j] : PPND16(p[tail[j]]);
  }
}

}  // namespace endow
