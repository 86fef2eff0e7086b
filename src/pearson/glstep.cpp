// Nested Gauss-Legendre quadrature of the Pearson differential equation over one interval,
// and over a run of consecutive grid intervals.
// The weights and nodes on [-1, 1] are held to the digits below on purpose: the tabulated
// curve, and with it every printed percentile, depends on them.
//
// Scheduling. Within a step, the arguments of the exponentials (the ratios EN/ED at the
// nodes, summed and scaled by the half-width) depend only on the abscissae, never on a
// density; only the products of the exponentials with the density carried along form a
// chain. So the steps are done in blocks: first the exponents of every inner step of the
// block, then their exponentials, then the products and sums. Each value is formed from
// the same operands by the same operations in the same order as in the plain nested loops,
// so the results are those of GLSTEP step by step, bit for bit; the divisions and
// exponentials of neighbouring steps merely overlap instead of waiting for one another.
#include "pearson/glstep.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace endow {

namespace {
// Row n-1 holds the rule of order n, nodes ascending, unused entries 0.
constexpr double GLWT[5][5] = {
    {2.0, 0.0, 0.0, 0.0, 0.0},
    {1.0, 1.0, 0.0, 0.0, 0.0},
    {0.5555555555, 0.888888889, 0.5555555555, 0.0, 0.0},
    {0.347855, 0.652145, 0.652145, 0.347855, 0.0},
    {0.236927, 0.478629, 0.568889, 0.478629, 0.236927},
};
constexpr double GLNODE[5][5] = {
    {0.0, 0.0, 0.0, 0.0, 0.0},
    {-0.57735, 0.57735, 0.0, 0.0, 0.0},
    {-0.774597, 0.0, 0.774597, 0.0, 0.0},
    {-0.861136, -0.339981, 0.339981, 0.861136, 0.0},
    {-0.90618, -0.538469, 0.0, 0.538469, 0.90618},
};

// Steps per block: enough for the exponentials of neighbouring steps to overlap, little
// enough for the scratch to stay small.
constexpr int32_t kBlock = 16;

// Exponent of the inner step from u to v with the N-point rule: the density at v is the
// density at u times exp of it, -(integral of EN/ED over [u, v]).
template <int32_t N>
inline double inner_exponent(const PearsonCurve& C, double u, double v) {
  const double hh = (v - u) * 0.5;
  const double mm = (v + u) * 0.5;
  double s = 0.0;
  for (int32_t k = 0; k < N; ++k) {
    const double y = GLNODE[N - 1][k] * hh + mm;
    double EN = 0.0;
    double ED = 0.0;
    PEARDE(C, y, EN, ED);
    s = GLWT[N - 1][k] * EN / ED + s;
  }
  return -(s * hh);
}

// COUNT steps of the N-point rule along the abscissae Z[0], Z[STRIDE], Z[2 STRIDE], ...:
// from the density D[0] and probability P[0] at Z[0], writes D and P at each following
// abscissa (same stride).
template <int32_t N>
void steps(const PearsonCurve& C, const double* Z, std::ptrdiff_t STRIDE, int32_t COUNT,
           double* D, double* P) {
  // E[b][k]: exponent, then exponential, of inner step k of step b (k = N ends at ZB).
  std::array<std::array<double, N + 1>, kBlock> E;
  std::array<double, kBlock> H;  // outer half-width of step b
  double du = D[0];
  double PA = P[0];
  for (int32_t first = 0; first < COUNT; first += kBlock) {
    const int32_t nb = std::min(kBlock, COUNT - first);
    for (int32_t b = 0; b < nb; ++b) {
      const double ZA = Z[(first + b) * STRIDE];
      const double ZB = Z[(first + b + 1) * STRIDE];
      const double h = (ZB - ZA) * 0.5;
      const double m = (ZB + ZA) * 0.5;
      H[b] = h;
      double u = ZA;
      for (int32_t j = 0; j < N; ++j) {
        const double t = GLNODE[N - 1][j] * h + m;  // the j-th outer node
        E[b][j] = inner_exponent<N>(C, u, t);
        u = t;
      }
      E[b][N] = inner_exponent<N>(C, u, ZB);
    }
    for (int32_t b = 0; b < nb; ++b) {
      for (int32_t k = 0; k <= N; ++k) E[b][k] = std::exp(E[b][k]);
    }
    for (int32_t b = 0; b < nb; ++b) {
      double sum = 0.0;
      for (int32_t j = 0; j < N; ++j) {
        const double dt = E[b][j] * du;  // density at the j-th outer node
        sum = GLWT[N - 1][j] * dt + sum;
        du = dt;
      }
      const double PB = sum * H[b] + PA;
      const double DB = E[b][N] * du;
      const std::ptrdiff_t at = (first + b + 1) * STRIDE;
      D[at] = DB;
      P[at] = PB;
      du = DB;
      PA = PB;
    }
  }
}

void steps(int32_t NORD, const PearsonCurve& C, const double* Z, std::ptrdiff_t STRIDE,
           int32_t COUNT, double* D, double* P) {
  switch (std::clamp(NORD, NGLMIN, NGLMAX)) {
    case 1: steps<1>(C, Z, STRIDE, COUNT, D, P); break;
    case 2: steps<2>(C, Z, STRIDE, COUNT, D, P); break;
    case 3: steps<3>(C, Z, STRIDE, COUNT, D, P); break;
    case 4: steps<4>(C, Z, STRIDE, COUNT, D, P); break;
    default: steps<5>(C, Z, STRIDE, COUNT, D, P); break;
  }
}
}  // namespace

void GLSTEP(const PearsonCurve& C, double ZA, double DA, double PA, double ZB, double& DB,
            double& PB, int32_t NORD) {
  const double Z[2] = {ZA, ZB};
  double D[2] = {DA, 0.0};
  double P[2] = {PA, 0.0};
  steps(NORD, C, Z, 1, 1, D, P);
  DB = D[1];
  PB = P[1];
}

void GLSWEEP(const PearsonCurve& C, std::span<const double> ZG, std::span<double> DG,
             std::span<double> PG, int32_t FROM, int32_t TO, int32_t NORD) {
  const std::size_t n = std::min({ZG.size(), DG.size(), PG.size()});
  if (FROM < 0 || TO < 0 || static_cast<std::size_t>(FROM) >= n ||
      static_cast<std::size_t>(TO) >= n || FROM == TO) {
    return;
  }
  const std::ptrdiff_t stride = TO > FROM ? 1 : -1;
  const int32_t count = TO > FROM ? TO - FROM : FROM - TO;
  steps(NORD, C, ZG.data() + FROM, stride, count, DG.data() + FROM, PG.data() + FROM);
}

}  // namespace endow
