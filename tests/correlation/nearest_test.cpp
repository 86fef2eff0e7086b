// The nearest correlation matrix and the factor of a correlation matrix.
#include "correlation/nearest.h"

#include <gtest/gtest.h>

#include <cmath>

namespace endow {
namespace {

Correlations matrix(std::size_t n, std::vector<double> c) { return Correlations{n, std::move(c)}; }

// L L^T, to compare with the matrix it factors.
std::vector<double> product(const std::vector<double>& L, std::size_t n) {
  std::vector<double> p(n * n, 0.0);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      for (std::size_t k = 0; k < n; ++k) p[i * n + j] += L[i * n + k] * L[j * n + k];
    }
  }
  return p;
}

TEST(Nearcr, APositiveSemiDefiniteMatrixIsKept) {
  const Correlations c = matrix(3, {1, 0.5, 0.2, 0.5, 1, 0.3, 0.2, 0.3, 1});
  const NearestCorrelation r = NEARCR(c);
  EXPECT_FALSE(r.changed);
  EXPECT_EQ(r.C.c, c.c);
  EXPECT_EQ(r.largest, 0.0);
  // A singular one too: every pair fully correlated.
  EXPECT_FALSE(NEARCR(matrix(3, std::vector<double>(9, 1.0))).changed);
}

TEST(Nearcr, HighamsExample) {
  // Higham (2002), section 4: the nearest correlation matrix to
  // [1 1 0; 1 1 1; 0 1 1] has 0.7607 and 0.1573 off the diagonal.
  const NearestCorrelation r = NEARCR(matrix(3, {1, 1, 0, 1, 1, 1, 0, 1, 1}));
  ASSERT_TRUE(r.changed);
  EXPECT_NEAR(r.C.at(0, 1), 0.7607, 5e-5);
  EXPECT_NEAR(r.C.at(1, 2), 0.7607, 5e-5);
  EXPECT_NEAR(r.C.at(0, 2), 0.1573, 5e-5);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(r.C.at(i, i), 1.0);
  EXPECT_NEAR(r.largest, 1.0 - 0.7607, 5e-5);
  EXPECT_EQ(r.C.at(0, 1), r.C.at(1, 0));
}

TEST(CorrelationFactor, FactorsTheMatrix) {
  const Correlations cases[] = {
      matrix(3, {1, 0.5, 0.2, 0.5, 1, 0.3, 0.2, 0.3, 1}),
      matrix(2, {1, 1, 1, 1}),   // singular
      matrix(2, {1, 0, 0, 1}),
  };
  for (const Correlations& c : cases) {
    const std::vector<double> p = product(correlation_factor(c), c.n);
    for (std::size_t k = 0; k < p.size(); ++k) EXPECT_NEAR(p[k], c.c[k], 1e-12) << k;
  }
}

}  // namespace
}  // namespace endow
