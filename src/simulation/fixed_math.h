// The exponential and the natural logarithm of the simulation, in vectors, with one fixed
// sequence of IEEE operations (+, -, *, / and bit moves; no fused multiply-add, no table,
// no approximate reciprocal). Every target the dispatcher can pick, from the baseline to
// 512-bit vectors, and the one-value forms give the same bits for the same argument, so
// that a sample does not depend on the processor it is drawn on.
//
// exp_fixed: Cody and Waite's reduction x = k ln 2 + r, |r| <= ln 2 / 2, with ln 2 split
//            in two, and exp(r) by the rational form of the Remez polynomial of degree 5 in
//            r^2 that the freely distributable libm of 1993 uses; error below 1 ulp.
// log_fixed: x = 2^k (1 + f), sqrt(2)/2 <= 1 + f < sqrt(2), s = f / (2 + f), and
//            log(1 + f) = f - f^2/2 + s (f^2/2 + R(s^2)) with the same libm's Remez
//            polynomial R of degree 7; error below 1 ulp.
#pragma once

#include <cstddef>

namespace endow {

// y[i] = exp(x[i]) for i < n; y may be x. exp(-inf) = 0, exp(+inf) = +inf, a NaN stays.
void exp_fixed(const double* x, double* y, std::size_t n);
double exp_fixed(double x);

// y[i] = log(x[i]) for i < n; y may be x. log(0) = -inf, log(+inf) = +inf, a negative
// argument or a NaN gives a NaN.
void log_fixed(const double* x, double* y, std::size_t n);
double log_fixed(double x);

}  // namespace endow
