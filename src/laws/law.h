// A law fitted to the three points of a factor.
#pragma once

#include <cstdint>

namespace endow {

// LTYPE 0: normal, X = XMU + SIGMA * Z.
// LTYPE 1: lognormal with lower threshold, X = TAU + exp(XMU + SIGMA * Z).
// LTYPE -1: reflected lognormal with upper bound, X = TAU - exp(XMU + SIGMA * Z).
// LTYPE 2: no law fits; XMU, SIGMA and TAU are 0.
// Z is a standard normal variable. Callers use LTYPE 1 and -1 as the sign of the law.
struct LAW {
  int32_t LTYPE = 2;
  double XMU = 0, SIGMA = 0, TAU = 0;
};

}  // namespace endow
