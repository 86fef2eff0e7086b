// The exact distribution function of a fitted law, conditioned on its truncation interval
// when it has one, straight from its definition with std::erfc: the reference that the
// simulated percentiles are checked against.
#pragma once

#include <cmath>

#include "simulation/draw.h"

namespace endow::testing {

inline double Phi(double z) { return 0.5 * std::erfc(-z / std::sqrt(2.0)); }

// P(X <= x) for the law of a factor divided by its scale.
inline double law_cdf(const LAW& l, double x) {
  switch (l.LTYPE) {
    case 0: return Phi((x - l.XMU) / l.SIGMA);
    case 1: return x <= l.TAU ? 0.0 : Phi((std::log(x - l.TAU) - l.XMU) / l.SIGMA);
    default: return x >= l.TAU ? 1.0 : 1.0 - Phi((std::log(l.TAU - x) - l.XMU) / l.SIGMA);
  }
}

// The same for the factor as drawn: truncated to [XLO, XHI] when ITRC is 1 and the law is
// lognormal.
inline double factor_cdf(const SIMFAC& f, double x) {
  if (f.ITRC != 1 || f.law.LTYPE == 0) return law_cdf(f.law, x);
  if (x <= f.XLO) return 0.0;
  if (x >= f.XHI) return 1.0;
  const double lo = law_cdf(f.law, f.XLO);
  return (law_cdf(f.law, x) - lo) / (law_cdf(f.law, f.XHI) - lo);
}

// A sample quantile at level p from N trials is the k-th smallest value, k = ceil(N p); the
// law's probability below it is distributed as Beta(k, N + 1 - k): mean k / (N + 1), standard
// deviation about sqrt(p (1 - p) / N). The bound is five of those, and one trial more.
inline double binomial_center(double p, double N) { return std::ceil(N * p) / (N + 1.0); }
inline double binomial_bound(double p, double N) {
  return 5.0 * std::sqrt(p * (1.0 - p) / N) + 1.0 / N;
}

}  // namespace endow::testing
