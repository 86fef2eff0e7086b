// The standard normal law to full double precision, for drawing normal deviates by
// inversion. The program's own approximations (CNORM, ZNORM) serve the analytic report and
// are far too coarse to sample with.
//
// PHIERF: the distribution function through the complementary error function,
//         Phi(z) = erfc(-z / sqrt 2) / 2, accurate in relative terms deep into the lower
//         tail (and, through Phi(-z), in the upper tail).
// PPND16: its inverse, Wichura's algorithm AS 241 (Applied Statistics 37, 1988, 477-484),
//         rational approximations in three ranges with a relative accuracy of about 1e-16.
#pragma once

#include <cstddef>

namespace endow {

// Probability that a standard normal variable is at most Z; Z may be infinite.
double PHIERF(double Z);

// Standard normal deviate with probability P below it, for 0 < P < 1. P <= 0 gives
// -infinity, P >= 1 gives +infinity, a NaN gives a NaN.
double PPND16(double P);

// z[i] = PPND16(p0 + u[i] * dp) for i < n, bit for bit: the central range in a loop that
// runs in vectors, the tails (about 15 % of uniform deviates) gathered and run in vectors
// too, and p = 0, p = 1 or a NaN by PPND16 itself.
void PPND16(const double* u, double p0, double dp, double* z, std::size_t n);

}  // namespace endow
