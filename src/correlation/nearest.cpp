// Nearest correlation matrix by alternating projections with Dykstra's correction, and a
// square-root factor of a correlation matrix; Eigen's symmetric eigensolver does the
// spectral work.
#include "correlation/nearest.h"

#include <Eigen/Eigenvalues>
#include <algorithm>
#include <cmath>

namespace endow {

namespace {

using Matrix = Eigen::MatrixXd;

Matrix to_matrix(const Correlations& c) {
  Matrix m(c.n, c.n);
  for (std::size_t i = 0; i < c.n; ++i) {
    for (std::size_t j = 0; j < c.n; ++j) m(i, j) = c.at(i, j);
  }
  return m;
}

// The nearest positive semi-definite matrix: negative eigenvalues set to 0.
Matrix project_psd(const Matrix& a) {
  const Eigen::SelfAdjointEigenSolver<Matrix> es(a);
  const Eigen::VectorXd lambda = es.eigenvalues().cwiseMax(0.0);
  return es.eigenvectors() * lambda.asDiagonal() * es.eigenvectors().transpose();
}

constexpr double kTolerance = 1e-12;

}  // namespace

NearestCorrelation NEARCR(const Correlations& given) {
  NearestCorrelation out;
  out.C = given;
  if (given.n == 0) return out;
  const Matrix a = to_matrix(given);
  const Eigen::SelfAdjointEigenSolver<Matrix> es(a, Eigen::EigenvaluesOnly);
  if (es.eigenvalues().minCoeff() >= -kTolerance) return out;

  Matrix y = a, ds = Matrix::Zero(a.rows(), a.cols());
  for (int iter = 0; iter < 10000; ++iter) {
    const Matrix r = y - ds;
    const Matrix x = project_psd(r);
    ds = x - r;
    Matrix next = x;
    next.diagonal().setOnes();
    const double step = (next - y).norm();
    y = next;
    if (step <= 1e-13 * std::max(1.0, y.norm())) break;
  }
  // One last projection keeps it positive semi-definite (and exactly symmetric); the
  // diagonal is restored by a congruence with a positive diagonal, which keeps it so.
  y = project_psd(y);
  y = (0.5 * (y + y.transpose())).eval();
  for (Eigen::Index i = 0; i < y.rows(); ++i) {
    for (Eigen::Index j = 0; j < y.cols(); ++j) {
      if (i != j) y(i, j) = std::clamp(y(i, j) / std::sqrt(y(i, i) * y(j, j)), -1.0, 1.0);
    }
  }
  y.diagonal().setOnes();
  out.changed = true;
  for (std::size_t i = 0; i < given.n; ++i) {
    for (std::size_t j = 0; j < given.n; ++j) {
      out.C.c[i * given.n + j] = y(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(j));
      out.largest = std::max(out.largest, std::fabs(out.C.at(i, j) - given.at(i, j)));
    }
  }
  return out;
}

std::vector<double> correlation_factor(const Correlations& C) {
  const std::size_t n = C.n;
  std::vector<double> L(n * n, 0.0);
  if (n == 0) return L;
  const Eigen::SelfAdjointEigenSolver<Matrix> es(to_matrix(C));
  const Eigen::VectorXd root = es.eigenvalues().cwiseMax(0.0).cwiseSqrt();
  const Matrix f = es.eigenvectors() * root.asDiagonal();
  for (std::size_t i = 0; i < n; ++i) {
    const double norm = f.row(static_cast<Eigen::Index>(i)).norm();
    for (std::size_t j = 0; j < n; ++j) {
      L[i * n + j] = norm > 0.0 ? f(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(j)) / norm : 0.0;
    }
  }
  return L;
}

}  // namespace endow
