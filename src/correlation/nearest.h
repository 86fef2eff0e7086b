// Correlation matrices of the totals under dependence.
//
// A matrix built from pairwise ratings need not be a correlation matrix of any set of
// variables (positive semi-definite). NEARCR replaces it by the nearest one in the
// Frobenius norm, by the alternating projections of Higham ("Computing the nearest
// correlation matrix - a problem from finance", IMA J. Numer. Anal. 22, 2002) with
// Dykstra's correction: alternately onto the positive semi-definite matrices and onto the
// matrices with a unit diagonal.
#pragma once

#include <cstddef>
#include <vector>

namespace endow {

// A symmetric n x n matrix, row by row.
struct Correlations {
  std::size_t n = 0;
  std::vector<double> c;  // c[i * n + j]
  double at(std::size_t i, std::size_t j) const { return c[i * n + j]; }
};

struct NearestCorrelation {
  Correlations C;         // positive semi-definite, unit diagonal
  bool changed = false;   // the given matrix was not positive semi-definite
  double largest = 0;     // the largest change of an entry
};

// The given matrix when it is positive semi-definite (its smallest eigenvalue not below
// -1e-12), else the nearest correlation matrix.
NearestCorrelation NEARCR(const Correlations& given);

// A factor L with L L^T = C (C positive semi-definite), row by row, from the eigen
// decomposition; rows are rescaled so that every diagonal entry of L L^T is exactly 1 up
// to rounding, which keeps each Z_i = sum_j L_ij e_j a standard normal deviate.
std::vector<double> correlation_factor(const Correlations& C);

}  // namespace endow
