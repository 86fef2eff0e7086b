// First-order shares of the variance of a region's endowment, by input.
//
// For U = c A F T G with independent factors, E[U | X_i] = c X_i prod_{j != i} m_j, so
// Var(E[U | X_i]) = prod_{j != i} m_j^2 v_i and, with c_j = v_j / m_j^2 the squared
// coefficients of variation, the share of X_i is
//     S_i = c_i / (prod_j (1 + c_j) - 1).
// The unconditional endowment E = B U, B Bernoulli(PO) independent of U, has
//     Var(E) = PO m^2 (1 - PO + r),  r = prod_j (1 + c_j) - 1,
// E[E | B] = B m gives the share of the occurrence (1 - PO) / (1 - PO + r), and each factor
// keeps PO^2 of its conditional part: PO c_i / (1 - PO + r). What the first-order shares do
// not explain is the interaction of the inputs, 1 - sum of the shares.
#pragma once

#include <array>

#include "moments/moments.h"

namespace endow {

struct VarianceShares {
  // Why a set of shares is not given.
  enum class None { kNot, kNoVariance, kNotAProbability };
  None U_NONE = None::kNoVariance;
  std::array<double, 4> U_SHARE{};  // A, F, T, G of the conditional endowment
  double U_INTER = 0;               // 1 - their sum
  None E_NONE = None::kNoVariance;
  std::array<double, 5> E_SHARE{};  // A, F, T, G and the occurrence
  double E_INTER = 0;
};

// NMOM of the factors A, F, T and G (the moments of each factor over its scale, which
// cancels in every share) and the probability of occurrence PO.
VarianceShares VARSHR(const std::array<MOMENTS, 4>& NMOM, double PO);

}  // namespace endow
