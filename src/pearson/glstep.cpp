// Nested Gauss-Legendre quadrature of the Pearson differential equation over one interval.
// The weights and nodes on [-1, 1] are held to the digits below on purpose: the tabulated
// curve, and with it every printed percentile, depends on them.
#include "pearson/glstep.h"

#include <algorithm>
#include <cmath>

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

// Density at v from density du at u: du * exp(-integral of EN/ED over [u, v]).
double inner(const PearsonCurve& C, int32_t n, double u, double du, double v) {
  const double hh = (v - u) * 0.5;
  const double mm = (v + u) * 0.5;
  double s = 0.0;
  for (int32_t k = 0; k < n; ++k) {
    const double y = GLNODE[n - 1][k] * hh + mm;
    double EN = 0.0;
    double ED = 0.0;
    PEARDE(C, y, EN, ED);
    s = GLWT[n - 1][k] * EN / ED + s;
  }
  return std::exp(-(s * hh)) * du;
}
}  // namespace

void GLSTEP(const PearsonCurve& C, double ZA, double DA, double PA, double ZB, double& DB,
            double& PB, int32_t NORD) {
  const int32_t n = std::clamp(NORD, NGLMIN, NGLMAX);
  double u = ZA;
  double du = DA;
  double sum = 0.0;
  const double h = (ZB - ZA) * 0.5;
  const double m = (ZB + ZA) * 0.5;
  for (int32_t j = 0; j < n; ++j) {
    const double t = GLNODE[n - 1][j] * h + m;
    const double dt = inner(C, n, u, du, t);
    sum = GLWT[n - 1][j] * dt + sum;
    u = t;
    du = dt;
  }
  PB = sum * h + PA;
  DB = inner(C, n, u, du, ZB);
}

}  // namespace endow
