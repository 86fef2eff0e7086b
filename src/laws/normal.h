// Standard normal distribution function and its inverse, as fixed approximations.
//
// CNORM: Abramowitz & Stegun 26.2.17 (polynomial in t = 1/(1 + p|z|), |error| < 7.5e-8).
// ZNORM: Abramowitz & Stegun 26.2.23 (rational approximation in t = sqrt(ln(1/q^2)),
//        |error| < 4.5e-4).
// The printed numbers of the whole program depend on these approximations, so they are
// never replaced by exact library functions.
#pragma once

namespace endow {

// Probability that a standard normal variable is at most Z.
double CNORM(double Z);

// Standard normal deviate z with CNORM(z) ~ P, for 0 < P < 1.
// P <= 0 gives -infinity and P >= 1 gives +infinity.
double ZNORM(double P);

}  // namespace endow
