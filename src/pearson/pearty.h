// Pearson type of a distribution from its shape statistics BETA1 = mu3^2/mu2^3 and
// BETA2 = mu4/mu2^2: a fixed sequence of tests with one tolerance, the first test that
// holds deciding. The uniform, exponential and normal laws are recognised first, then the
// symmetric types and the type III line, then the remaining types by Pearson's criterion
// kappa = BETA1 (BETA2 + 3)^2 / (4 (4 BETA2 - 3 BETA1) (2 BETA2 - 3 BETA1 - 6)).
#pragma once

#include <cstdint>
#include <string_view>

namespace endow {

struct PearsonType {
  double DENOM = 0;   // 10 BETA2 - 12 BETA1 - 18, the denominator of the curve coefficients
  double KAPPA = 0;   // kappa when the tests reach it, else 0
  int32_t ITYPE = 0;  // Pearson type number (8 normal); -1 impossible moments, 0 unclassified
  std::string_view TYPNAM = "          ";  // 10-character name; views a constant table
};

// Classifies (BETA1, BETA2); every |x| < TOL test is strict. Never fails.
PearsonType PEARTY(double BETA1, double BETA2, double TOL);

}  // namespace endow
