// First-order variance shares of a product of independent factors and of its Bernoulli
// mixture. With every mean non-zero, prod (1 + c_j) - 1 is formed as expm1(sum log1p(c_j)),
// which keeps its digits for tight factors where the product minus 1 would cancel. With a
// zero mean U has mean 0, its variance is the plain product of the second raw moments, and
// no first-order term but that of a factor whose partners all have non-zero means survives.
#include "moments/varshr.h"

#include <cmath>

namespace endow {

namespace {

bool positive_and_finite(double x) { return x > 0.0 && std::isfinite(x); }

}  // namespace

VarianceShares VARSHR(const std::array<MOMENTS, 4>& NMOM, double PO) {
  VarianceShares out;
  bool zero_mean = false;
  for (const MOMENTS& m : NMOM) zero_mean = zero_mean || m.MEAN == 0.0;

  // Var(U) and Var(E[U | X_i]), both over m^2 when no mean is zero, else over the scales.
  double var = 0.0;
  std::array<double, 4> part{};
  if (!zero_mean) {
    double s = 0.0;
    for (std::size_t i = 0; i < 4; ++i) {
      part[i] = NMOM[i].VAR / (NMOM[i].MEAN * NMOM[i].MEAN);
      s += std::log1p(part[i]);
    }
    var = std::expm1(s);
  } else {
    var = 1.0;
    for (const MOMENTS& m : NMOM) var *= m.MEAN * m.MEAN + m.VAR;
    for (std::size_t i = 0; i < 4; ++i) {
      part[i] = NMOM[i].VAR;
      for (std::size_t j = 0; j < 4; ++j) {
        if (j != i) part[i] *= NMOM[j].MEAN * NMOM[j].MEAN;
      }
    }
  }

  if (positive_and_finite(var)) {
    out.U_NONE = VarianceShares::None::kNot;
    double sum = 0.0;
    for (std::size_t i = 0; i < 4; ++i) {
      out.U_SHARE[i] = part[i] / var;
      sum += out.U_SHARE[i];
    }
    out.U_INTER = 1.0 - sum;
  }

  if (!(PO >= 0.0 && PO <= 1.0)) {
    out.E_NONE = VarianceShares::None::kNotAProbability;
    return out;
  }
  // Var(E) on the same footing as var: PO (1 - PO + r) over m^2, or PO E[U^2] with m = 0.
  const double evar = zero_mean ? PO * var : PO * ((1.0 - PO) + var);
  if (!positive_and_finite(evar) || !std::isfinite(var)) return out;
  out.E_NONE = VarianceShares::None::kNot;
  double sum = 0.0;
  for (std::size_t i = 0; i < 4; ++i) {
    out.E_SHARE[i] = PO * PO * part[i] / evar;
    sum += out.E_SHARE[i];
  }
  out.E_SHARE[4] = zero_mean ? 0.0 : PO * (1.0 - PO) / evar;
  sum += out.E_SHARE[4];
  out.E_INTER = 1.0 - sum;
  return out;
}

}  // namespace endow
